// Cuts the background strips off a turned camera page.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

// Reduction of a camera image so its shorter side is about `target` pixels: 1 for
// small images, the quotient up to 20, and 10 beyond that.
int32_t CameraScaleRatio(int32_t width, int32_t height, int32_t target);

// Finds the level of the page in the middle of a reduced copy of src (8- or 24-bit by
// InImage.BitsPerPixel), cuts away the outer rows and columns that hold nothing near it
// and copies the rest into dst (room for the whole input), its size in *pOutWidth and
// *pOutHeight. Returns 0; -4001 out of memory; -4002 another depth; -4003 a null dst;
// a failure of the reduction. dst is untouched on failure.
int32_t CDFCFillEdge(const uint8_t* src, int32_t width, int32_t height, uint16_t resolution, uint8_t* dst,
                     uint32_t* pOutWidth, uint32_t* pOutHeight, NIDATA* pNi);
