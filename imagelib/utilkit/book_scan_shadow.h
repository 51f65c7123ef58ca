// Shadow removal of book scans: a gain per pixel (1/1024, 1024 = unchanged) that lifts
// each area's paper to its own paper level, carried over text from the paper around it.
#pragma once

#include <cstdint>

#include "imagelib/utilkit/kit_geometry.h"

// Estimates the gain map of a work image; the region mask gains bits 0x40 and 0x80.
// *gain is allocated when empty. 0 or -4001.
int32_t bscShadowGainMap(const uint8_t* image, int32_t width, int32_t height, uint8_t* regionMask,
                         const BSCLine* line, int32_t** gain);

// Sets (set != 0) or clears bit on the one-pixel frame and along the line.
void bscDrawLineMask(uint8_t* mask, int32_t width, int32_t height, const BSCLine* line, uint8_t bit,
                     int32_t set);

// Multiplies the gains in; colour pixels that would overflow are scaled down as a whole
// so their hue stays. Other modes are left alone. Always 0.
int32_t bscApplyGain(uint8_t* image, int32_t width, int32_t height, int32_t mode, const int32_t* gain);

// The work-size map brought to width x height (bilinear, weights in 1/128, 64-bit sums).
// A new block, or NULL when memory runs out.
int32_t* bscEnlargeGainMap(const int32_t* gain, int32_t workWidth, int32_t workHeight,
                           int32_t width, int32_t height);

// Smooths the map along the binding line (17 taps, the 8 pixels at each end kept).
// 0 or -4001.
int32_t bscSmoothGainAlongLine(int32_t* gain, int32_t width, int32_t height, bool steep);
