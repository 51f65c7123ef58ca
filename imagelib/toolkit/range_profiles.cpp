/*
 * Counts, per column and per row, how many pixels of a plane fall in a value range. The call
 * validates its arguments, creates the requested profiles that the caller did not supply, clears
 * the requested ones and then makes a single pass over the plane. The allocation and release
 * helpers choose between plain and tracked memory by the owner tag, so both must be given the same
 * tag for a block.
 */
#include "imagelib/toolkit/range_profiles.h"

#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

int32_t* NewProfile(int32_t pool, int32_t entries, ZROwnerTag tag)
{
    // The caller limits entries to INT32_MAX / 4, so the byte count fits in 32 bits.
    const uint32_t bytes = uint32_t(entries) * sizeof(int32_t);
    void* p = tag == ZR_OWNER_UNTRACKED ? AllocateMemory(nullptr, bytes, kAllocZeroFill)
                                        : ZR_ALLOC(pool, nullptr, bytes, kZrZeroFill, tag);
    return static_cast<int32_t*>(p);
}

// Clearing the slot keeps the caller from seeing a pointer to the released block.
void DropProfile(int32_t pool, int32_t** slot, ZROwnerTag tag)
{
    if (tag == ZR_OWNER_UNTRACKED)
        FreeMemory(*slot);
    else
        TrackedFree(pool, *slot);
    *slot = nullptr;
}

}  // namespace

ZRResult zrRangeProfiles(int32_t pool, const uint8_t* plane, int32_t width, int32_t height, int32_t** columns,
                         int32_t** rows, int32_t low, int32_t high, int32_t which, ZROwnerTag ownerTag)
{
    const bool wantColumns = (which & kZrColumnProfile) != 0, wantRows = (which & kZrRowProfile) != 0;
    if ((!wantColumns && !wantRows) || (wantColumns && !columns) || (wantRows && !rows) || high < 0 ||
        low > high || low > 255 || !plane || width <= 0 || height <= 0 || width > INT32_MAX / 4 ||
        height > INT32_MAX / 4)
        return ZR_ERR_PARAM;
    // Remembers whether the column block came from this call, so that a failed row allocation
    // releases only that block and not one supplied by the caller.
    bool madeColumns = false;
    if (wantColumns && !*columns) {
        if (!(*columns = NewProfile(pool, width, ownerTag))) return ZR_ERR_NOMEM;
        madeColumns = true;
    }
    if (wantRows && !*rows && !(*rows = NewProfile(pool, height, ownerTag))) {
        if (madeColumns) DropProfile(pool, columns, ownerTag);
        return ZR_ERR_NOMEM;
    }
    // Clamping lets one comparison pair serve open ranges too: low = -5 with high = 300 becomes 0
    // to 255 and counts every pixel.
    const int32_t from = low < 0 ? 0 : low;
    const int32_t to = high > 255 ? 255 : high;
    // A block supplied by the caller may still hold old counts, so it is cleared as well.
    if (wantColumns) std::memset(*columns, 0, size_t(width) * sizeof(int32_t));
    if (wantRows) std::memset(*rows, 0, size_t(height) * sizeof(int32_t));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = plane + int64_t(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            if (row[x] < from || row[x] > to) continue;
            if (wantColumns) ++(*columns)[x];
            if (wantRows) ++(*rows)[y];
        }
    }
    return ZR_SUCCESS;
}
