// A page given by its four corners in a 24-bit photo, pulled onto an upright rectangle.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

constexpr int32_t kWarpWidth = 1172, kWarpHeight = 1046;

// Samples the quadrilateral (x, y of the top-left, top-right, bottom-left and
// bottom-right corners) bilinearly onto kWarpWidth x kWarpHeight pixels of 3 bytes.
// *pDst NULL: the output is allocated here (zero-filled) and the caller owns it.
// Output pixels whose samples fall outside the source are left as they were.
// Returns 0; -4001 out of memory; -4002 unless InImage.BitsPerPixel is 24.
int32_t CDFCWarpQuad(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, uint16_t resolution, int32_t xTL,
                     int32_t xTR, int32_t xBL, int32_t xBR, int32_t yTL, int32_t yTR, int32_t yBL, int32_t yBR,
                     uint8_t** pDst, int32_t* pOutWidth, int32_t* pOutHeight, const NIDATA* pNi);
