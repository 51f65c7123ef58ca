// The output plane of the marking operators (range dilations, edge operators): the
// caller's block, or a new zero-filled W x H block under the caller's tag.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// -4 for a null slot or source, a size of 0 or less, or one above what a block can hold;
// -2 when the new block cannot be had; else 0 with *slot ready.
ZRResult zrMarkingOutput(int32_t pool, const uint8_t* source, uint8_t** slot, int32_t w, int32_t h,
                         ZROwnerTag tag);
