// Turning a camera image by a skew angle and reducing colour to gray.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

// Turns src (srcWidth x srcHeight) by angle radians into the output rectangle
// [left, right) x [top, bottom) of turned coordinates, each shifted by (shiftX, shiftY)
// first; 11-bit fixed-point bilinear sampling. Kind 3 or 4 (or ScanMode 8 and 16) is the
// colour path, any other kind 8-bit gray. Output pixels whose base sample falls outside
// the source, or on its last row or column, are left as the caller put them. An
// OutMode of 0 takes the ScanMode. Returns 0.
int32_t CDFCDeskewOnly(const uint8_t* src, uint64_t srcWidth, uint64_t srcHeight, int32_t left,
                       int32_t top, int32_t right, double angle, int32_t bottom, uint8_t* dst,
                       int32_t kind, int32_t shiftX, int32_t shiftY, NIDATA* pNi);

// Gray copy of a 24-bit image of InImage.Pixel x InImage.Line: the channel
// OutImage.Gray.ColorFilter names, or the weights w0..w2; 8-bit input is copied through
// (nothing with a null dst). Sets OutImage.ImageWidth and ImageHeight. Returns 0, or
// -4003 for weights that sum to 0.
int32_t CDFCColor2Gray(uint8_t* dst, const uint8_t* src, int32_t w0, int32_t w1, int32_t w2, NIDATA* pNi);
