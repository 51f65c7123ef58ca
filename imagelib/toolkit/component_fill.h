// Component fill of an 8-connected component of an 8-bit image: every member reached is
// painted with a fill value that is not a member, so the image is its own visited map.
// The fill works with runs along rows and two caller-kept frontier lists (ZRBufs of ZRPoint,
// storage kind 1 or 2), which it leaves empty and possibly larger.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// Members: pixels with a bit of mask set. -11 when fill shares a bit with the mask or a
// list's kind is not 1 or 2; -24 when the start pixel is not a member; -4 for a null argument or
// a start pixel outside the image; -2 when a list cannot grow.
ZRResult zrFillMaskedComponent(int32_t pool, ZRImage* image, int32_t x, int32_t y, int32_t mask,
                               int32_t fill, ZRComponent* component, ZRBuf* listA, ZRBuf* listB);

// Members: pixels equal to the start pixel's value. -24 when it already holds the fill.
ZRResult zrFillValueComponent(int32_t pool, ZRImage* image, int32_t x, int32_t y, int32_t fill,
                              ZRComponent* component, ZRBuf* listA, ZRBuf* listB);
