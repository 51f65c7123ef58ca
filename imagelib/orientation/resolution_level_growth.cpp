// Growth of chosen gray levels into their near neighbours, and the white profiles of a
// window.
#include <cstdlib>
#include <cstring>

#include "imagelib/orientation/resolution_analysis.h"
#include "imagelib/orientation/resolution_planes.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

constexpr int32_t kGrowPasses = 10;

bool TouchesLevel(const uint8_t* p, int32_t w, int32_t level)
{
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && p[int64_t(dy) * w + dx] == level) return true;
    return false;
}

// A pixel already at the level is left out, otherwise it would be reported as a change in each
// pass. Level 200 takes in touching pixels from 184 to 216.
bool Grows(const uint8_t* p, int32_t w, int32_t level)
{
    const int32_t d = std::abs(*p - level);
    return d > 0 && d <= 16 && TouchesLevel(p, w, level);
}

// One pass from source into destination; true when a pixel changed.
bool GrowPass(const uint8_t* source, uint8_t* destination, int32_t w, int32_t h, int32_t mode, int32_t a,
              int32_t b)
{
    // Border pixels are not tested, so they reach the destination through this copy.
    std::memcpy(destination, source, size_t(int64_t(w) * h));
    if (mode != 1 && mode != 2) return false;
    bool changed = false;
    for (int32_t y = 1; y < h - 1; ++y) {
        for (int32_t x = 1; x < w - 1; ++x) {
            const int64_t i = int64_t(y) * w + x;
            // Neighbours are read from source, so a level spreads by one pixel per pass, whatever
            // the scan order. Where both levels fit, a wins.
            if (Grows(source + i, w, a)) {
                destination[i] = uint8_t(a);
                changed = true;
            } else if (mode == 2 && Grows(source + i, w, b)) {
                destination[i] = uint8_t(b);
                changed = true;
            }
        }
    }
    return changed;
}

// A block already in the slot is kept, so its size is the caller's duty; a new one is allocated
// under the caller's tag.
template <class T>
ZRResult ProfileBlock(T** slot, int64_t bytes, ZROwnerTag tag)
{
    if (*slot) return ZR_SUCCESS;
    *slot = static_cast<T*>(ZR_ALLOC(kArPool, nullptr, uint32_t(bytes), kZrZeroFill, tag));
    return *slot ? ZR_SUCCESS : ZR_ERR_NOMEM;
}

}  // namespace

ZRResult ArGrowLevels(const uint8_t* page, int32_t w, int32_t h, uint8_t** slot, int32_t mode, int32_t levelA,
                      int32_t levelB, ZROwnerTag tag)
{
    if (mode == 0) return ZR_ERR_EMPTY;
    if (!page || !ArPlaneSizeUsable(w, h)) return ZR_ERR_PARAM;
    // The work plane gets its own tag, so the release at the end leaves an output allocated under
    // the caller's tag alone.
    const ZROwnerTag ownTag = ZR_OWN_TAG();
    uint8_t* out = nullptr;
    ZRResult r = ArOutputPlane(slot, int64_t(w) * h, 0, tag, &out);
    if (r != ZR_SUCCESS) return r;
    auto* work = static_cast<uint8_t*>(ZR_ALLOC(kArPool, nullptr, uint32_t(int64_t(w) * h), 0, ownTag));
    if (!work) return ZR_ERR_NOMEM;
    std::memcpy(out, page, size_t(int64_t(w) * h));
    // The two planes swap roles in each pass; latest is the index of the one written last. After
    // an odd number of passes, say 3, the result lies in work and is copied to out.
    uint8_t* planes[2] = {out, work};
    int32_t latest = 0;
    for (int32_t pass = 0; pass < kGrowPasses; ++pass) {
        const bool changed = GrowPass(planes[latest], planes[1 - latest], w, h, mode, levelA, levelB);
        latest = 1 - latest;
        if (!changed) break;
    }
    if (latest == 1) std::memcpy(out, work, size_t(int64_t(w) * h));
    return FreeOwnerBlocks(kArPool, ZR_SUCCESS, ownTag);
}

ZRResult ArWhiteProfiles(const uint8_t* page, int32_t rowDistance, int32_t, int32_t x, int32_t y, int32_t w,
                         int32_t h, uint16_t** columns, int32_t columnCapacity, uint16_t** rows,
                         int32_t rowCapacity, uint8_t** shear, ZROwnerTag tag)
{
    if (!page || !columns || !rows || !shear || x < 0 || y < 0 || w <= 0 || h <= 0 ||
        int64_t(columnCapacity) < 2 * int64_t(w) || int64_t(rowCapacity) < 2 * int64_t(h) ||
        int64_t(4) * w * h > INT32_MAX)
        return ZR_ERR_PARAM;
    ZRResult r = ProfileBlock(columns, 4 * int64_t(w), tag);
    if (r == ZR_SUCCESS) r = ProfileBlock(rows, 4 * int64_t(h), tag);
    if (r == ZR_SUCCESS) r = ProfileBlock(shear, 4 * int64_t(w) * h, tag);
    if (r != ZR_SUCCESS) return r;
    // Reused blocks still hold earlier counts, so they are cleared before the counting.
    std::memset(*columns, 0, sizeof(uint16_t) * size_t(w));
    std::memset(*rows, 0, sizeof(uint16_t) * size_t(h));
    std::memset(*shear, 0, size_t(4 * int64_t(w) * h));
    // One corner for both: the counts and the sheared copy cover the same window.
    const uint8_t* window = page + x + int64_t(rowDistance) * y;
    for (int32_t j = 0; j < h; ++j) {
        const uint8_t* row = window + int64_t(rowDistance) * j;
        for (int32_t i = 0; i < w; ++i) {
            if (row[i] != 255) continue;
            ++(*columns)[i];
            ++(*rows)[j];
        }
        // The copy has rows of 2 * w bytes and moves one pixel to the right for each 16 rows: with
        // w = 100, row 40 starts at 40 * 200 + 2 = 8002.
        std::memcpy(*shear + int64_t(j) * 2 * w + j / 16, row, size_t(w));
    }
    return ZR_SUCCESS;
}
