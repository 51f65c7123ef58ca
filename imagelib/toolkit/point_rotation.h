// Turning integer points about the origin into double points.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// x' = x cos a - y sin a, y' = x sin a + y cos a. A NULL *output receives a zero-filled
// block of count points under tag; a given block is reused as it is. -4 for a NULL
// output slot, NULL points or a negative count, -5 for none, -2 without memory.
ZRResult zrRotatePoints(int32_t pool, const ZRPoint* points, int32_t count, ZRPointD** output,
                        ZROwnerTag tag, double degrees);
