// One pass over the raster with a ring of three bordered rows (above, own, below); every
// foreground pixel runs the event-table row of its neighbourhood.
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/contour_chains.h"
#include "imagelib/toolkit/contour_event_table.h"
#include "imagelib/toolkit/contours.h"

namespace {

// Pixel x of a row with one zero byte of border on each side; x may be -1 or one past
// the row.
inline uint32_t Pixel(const uint8_t* bordered, int32_t x)
{
    // The border byte shifts the bits by 8, highest bit first: x = -1 gives p = 7, the last bit of
    // the leading border, and x = 0 gives p = 8, the top bit of byte 1.
    const int32_t p = x + 8;
    return (bordered[p >> 3] >> (7 - (p & 7))) & 1u;
}

inline uint32_t Triple(const uint8_t* bordered, int32_t x)
{
    return Pixel(bordered, x - 1) << 2 | Pixel(bordered, x) << 1 | Pixel(bordered, x + 1);
}

ZRResult RunEvents(ZRContourSet* set, const int32_t* codes, int32_t x, int32_t y)
{
    // The previous code is kept because some events depend on it: an add-left right after a hole
    // is opened, a second add-left in a row, and a hole right after an outer contour.
    int32_t before = -1;
    for (int32_t i = 0; i < 8 && codes[i] != kZrEndOfEvents; before = codes[i++]) {
        ZRResult r = ZR_SUCCESS;
        switch (codes[i]) {
        case kZrAddLeft:
            if (before == kZrOpenHole) zrContourPullForward(set);
            // The second of two add-lefts goes to the next chain in the ring, without changing
            // which is current.
            if (ZRChain* c = before == kZrAddLeft && set->pCurrent ? set->pCurrent->pNext : set->pCurrent)
                r = zrChainAddPoint(c, x - 1, y);
            break;
        case kZrAddUpLeft:
        case kZrAddUp:
        case kZrAddUpRight:
            if (!set->pCurrent) break;
            set->pCurrent = set->pCurrent->pPrev;
            // Codes 1, 2 and 3 less kZrAddUp give x offsets of -1, 0 and 1.
            r = zrChainAddPoint(set->pCurrent, x + codes[i] - kZrAddUp, y - 1);
            break;
        case kZrOpenOuter:
            r = zrContourOpen(set, false, false);
            break;
        case kZrOpenHole:
            r = zrContourOpen(set, true, before == kZrOpenOuter);
            break;
        case kZrJoin:
            r = zrContourJoin(set, x, y);
            // A join with fewer than two open chains is passed over, and the scan goes on.
            if (r == ZR_ERR_EMPTY) r = ZR_SUCCESS;
            break;
        default:
            break;
        }
        if (r != ZR_SUCCESS) return r;
    }
    return ZR_SUCCESS;
}

void FreeKind(ZRContourKind* k)
{
    zrFreeContourArray(k->pArray, k->iCount);
    *k = ZRContourKind{};
}

// Passes ownership of the array to the caller, to be freed with zrFreeContourArray. Without an
// array pointer the contours are freed here, and the count and index stay unwritten.
void HandOut(ZRContourKind* k, ZRContour** array, int32_t* count, int32_t* largest)
{
    if (!array) {
        FreeKind(k);
        return;
    }
    *array = k->pArray;
    if (count) *count = k->iCount;
    if (largest) *largest = k->iLargest;
}

}  // namespace

ZRResult zrContourScanRow(ZRContourSet* set, const uint8_t* above, const uint8_t* row, const uint8_t* below,
                          int32_t bytesPerRow, int32_t y)
{
    if (bytesPerRow < 1) return ZR_ERR_EMPTY;
    const int32_t width = bytesPerRow * 8;
    for (int32_t x = 0; x < width; ++x) {
        if (!Pixel(row, x)) continue;
        // Nine bits, with 16 set for the pixel itself: a lone pixel gives 16, and one with only
        // its upper right neighbour set gives 64 + 16 = 80.
        const uint32_t n = Triple(above, x) << 6 | Triple(row, x) << 3 | Triple(below, x);
        ZRResult r = RunEvents(set, zrContourEventRow(n), x, y);
        if (r != ZR_SUCCESS) return r;
    }
    return ZR_SUCCESS;
}

ZRResult zrExtractContours(const uint8_t* raster, int32_t bytesPerRow, int32_t rows, ZRContour** outer,
                           int32_t* outerCount, int32_t* largestOuter, ZRContour** holes,
                           int32_t* holeCount, int32_t* largestHole)
{
    if (!raster && rows > 0 && bytesPerRow > 0) return ZR_ERR_PARAM;
    ZRContourSet set{};
    const size_t slot = size_t(bytesPerRow > 0 ? bytesPerRow : 0) + 2;
    auto* ring = static_cast<uint8_t*>(AllocateMemory(nullptr, 3 * slot, kAllocZeroFill));
    ZRResult r = ring ? zrContourOpenArrays(&set) : ZR_ERR_NOMEM;
    auto slotRow = [&](int32_t i) { return ring + size_t(i % 3) * slot; };
    auto load = [&](int32_t i, int32_t imageRow) {
        if (imageRow < rows)
            std::memcpy(slotRow(i) + 1, raster + size_t(imageRow) * size_t(bytesPerRow), slot - 2);
        else
            std::memset(slotRow(i), 0, slot);
    };
    if (r == ZR_SUCCESS && rows > 0 && bytesPerRow > 0) {
        // Slot i % 3 holds image row i - 1, and slot 0 starts as the zero row above the image.
        // Each turn loads the row below over the one no longer needed: at i = 1, row 2 replaces
        // that zero row in slot 0.
        load(1, 0);
        for (int32_t i = 0; i < rows && r == ZR_SUCCESS; ++i) {
            load(i + 2, i + 1);
            r = zrContourScanRow(&set, slotRow(i), slotRow(i + 1), slotRow(i + 2), bytesPerRow, i);
        }
    }
    FreeMemory(ring);
    // Chains still open after the last row are dropped, not turned into contours; after a failure
    // this also frees those a join had taken out of the ring.
    zrContourDropChains(&set);
    if (r != ZR_SUCCESS) {
        FreeKind(&set.outer);
        FreeKind(&set.hole);
        return r;
    }
    HandOut(&set.outer, outer, outerCount, largestOuter);
    HandOut(&set.hole, holes, holeCount, largestHole);
    return ZR_SUCCESS;
}

void zrFreeContourArray(ZRContour* contours, int32_t count)
{
    if (!contours) return;
    // Each contour owns its two coordinate blocks, so count must be the one handed out with the
    // array.
    for (int32_t i = 0; i < count; ++i) {
        FreeMemory(contours[i].ipX);
        FreeMemory(contours[i].ipY);
    }
    FreeMemory(contours);
}
