/*
 * Readies a w by h output plane: a block already in the slot is kept with its contents, and only
 * an empty slot receives a new one.
 */
#include "imagelib/toolkit/plane_output.h"

#include "imagelib/toolkit/tracked_memory.h"

ZRResult zrMarkingOutput(int32_t pool, const uint8_t* source, uint8_t** slot, int32_t w, int32_t h,
                         ZROwnerTag tag)
{
    // The 64-bit test keeps the 32-bit product below from overflowing.
    if (!slot || !source || w <= 0 || h <= 0 || int64_t(w) * h > INT32_MAX) return ZR_ERR_PARAM;
    if (*slot) return ZR_SUCCESS;
    *slot = static_cast<uint8_t*>(ZR_ALLOC(pool, nullptr, uint32_t(w) * uint32_t(h), kZrZeroFill, tag));
    return *slot ? ZR_SUCCESS : ZR_ERR_NOMEM;
}
