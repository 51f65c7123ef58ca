// Output planes taken through the toolkit's tracked memory.
#include "imagelib/orientation/resolution_planes.h"

#include <cstring>

#include "imagelib/orientation/resolution_analysis.h"
#include "imagelib/toolkit/tracked_memory.h"

// The product is formed in 64 bits: a page of 46340 x 46340 passes, 46341 x 46341 does not.
bool ArPlaneSizeUsable(int32_t w, int32_t h)
{
    return w > 0 && h > 0 && int64_t(w) * h <= INT32_MAX;
}

ZRResult ArOutputPlane(uint8_t** slot, int64_t size, uint8_t fill, ZROwnerTag tag, uint8_t** plane)
{
    if (!slot || size <= 0 || size > INT32_MAX) return ZR_ERR_PARAM;
    // A block already in *slot is neither resized nor filled again, so the caller makes sure it
    // holds size bytes.
    if (!*slot) {
        auto* block = static_cast<uint8_t*>(ZR_ALLOC(kArPool, nullptr, uint32_t(size), kZrZeroFill, tag));
        if (!block) return ZR_ERR_NOMEM;
        if (fill) std::memset(block, fill, size_t(size));
        *slot = block;
    }
    *plane = *slot;
    return ZR_SUCCESS;
}
