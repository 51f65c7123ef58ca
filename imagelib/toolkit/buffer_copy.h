// Copies into new or grown blocks.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// Mode 1: a new block of length bytes; mode 2: *destination grown to it. Zero-filled,
// through AllocateMemory for tag 2 and TrackedAlloc (pool, tag) otherwise; then the bytes
// are copied. -4 for another mode, -2 when the block cannot be had (the destination then
// keeps its old block).
ZRResult zrCopyToBuffer(int32_t pool, const void* source, uint32_t length, void** destination,
                        int32_t mode, ZROwnerTag tag);

// The destination takes the source's size, resolutions and depth, and its pixel block is
// re-taken at rows x bytes per line (kind 1 tracked under its tag, otherwise plainly) and
// filled from the source. -2 when the block cannot be had.
ZRResult zrImageCopy(int32_t pool, const ZRImage* source, ZRImage* destination);
ZRResult zrImageCopy2(int32_t pool, const ZRImage* source, ZRImage* destination);
