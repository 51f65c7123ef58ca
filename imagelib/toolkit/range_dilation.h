// Dilation of the pixels whose value lies inside, or outside, [low, high] with a square
// kernel (entries other than 0 belong to it). Only marks are written, so passes can
// accumulate in one output plane. The border gets fixed small windows instead of the
// kernel; with n > 3 the rows and columns just inside it get no mark. Planes narrower or
// lower than 2 pixels get the kernel rule only.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// *output NULL: a zero-filled W x H block under ownerTag is stored there. 0, -2, or -4 for
// a null source, slot or kernel, a size or n of 0 or less.
ZRResult zrDilateOutOfRange(int32_t pool, const uint8_t* source, uint8_t** output, int32_t w, int32_t h,
                            int32_t low, int32_t high, const int32_t* kernel, int32_t n, ZROwnerTag ownerTag);
ZRResult zrDilateInRange(int32_t pool, const uint8_t* source, uint8_t** output, int32_t w, int32_t h,
                         int32_t low, int32_t high, int32_t mark, const int32_t* kernel, int32_t n,
                         ZROwnerTag ownerTag);
