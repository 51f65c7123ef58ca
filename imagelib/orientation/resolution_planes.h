// The output planes of the resolution analysis's pixel maps.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// The block of *slot, or a new one of size bytes (pool 2, zero fill, under tag) stored
// there and filled with fill. -4 for a NULL slot or a size of 0 or less, -2 without
// memory.
ZRResult ArOutputPlane(uint8_t** slot, int64_t size, uint8_t fill, ZROwnerTag tag, uint8_t** plane);

// True for a page of positive size whose byte count fits the tracked allocator.
bool ArPlaneSizeUsable(int32_t w, int32_t h);
