/*
 * Cuts a page into square windows and puts them in the order in which they are to be tried. Split
 * lays the window centres on a grid, edge to edge or at half a side's pitch, and OrderAndFinish
 * then reorders them and derives each rectangle and status from its centre. The band and histogram
 * fields of the records are not filled here.
 */
#include "imagelib/orientation/region_windows.h"

#include <utility>

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"

namespace {

bool Misses(const AORect& w, const AORect& a)
{
    // Bounds are inclusive, so rectangles that share a single column or row do not miss each
    // other.
    return w.left > a.right || w.right < a.left || w.top > a.bottom || w.bottom < a.top;
}
bool Inside(const AORect& w, const AORect& a)
{
    return w.left >= a.left && w.right <= a.right && w.top >= a.top && w.bottom <= a.bottom;
}

int32_t StatusOf(const AORect& w, const AORect& search, const AORect& exclusion)
{
    if (Inside(w, search) && Misses(w, exclusion)) return 0;
    // A window inside the search area that only partly overlaps the exclusion fails both tests and
    // gets 1.
    if (Misses(w, search) || Inside(w, exclusion)) return 2;
    return 1;
}

// Orders the centres by the nine aim points and fills the rectangles and status.
void OrderAndFinish(AORegion* list, int32_t count, int32_t width, int32_t height, int32_t half, int32_t side,
                    const AORect& search, const AORect& exclusion)
{
    // Widened because squared distances pass 32 bits already at an offset of 50,000 pixels.
    const int64_t w = width, h = height;
    const int64_t aims[9][2] = {{w >> 1, h >> 1},         {w >> 1, h / 6},         {w >> 1, 5 * h / 6},
                                {w / 6, h >> 1},          {5 * w / 6, h >> 1},     {w / 6, h / 6},
                                {5 * w / 6, 5 * h / 6},   {5 * w / 6, h / 6},      {w / 6, 5 * h / 6}};
    // Each step moves the nearest remaining centre to position i, and after nine windows the aim
    // points start over. On equal distances the earlier entry wins.
    for (int32_t i = 0; i < count; ++i) {
        const int64_t ax = aims[i % 9][0], ay = aims[i % 9][1];
        int32_t best = i;
        int64_t bestD = -1;
        for (int32_t j = i; j < count; ++j) {
            const int64_t dx = list[j].centreX - ax, dy = list[j].centreY - ay;
            const int64_t d = dx * dx + dy * dy;
            if (bestD < 0 || d < bestD) {
                bestD = d;
                best = j;
            }
        }
        // Only these three fields are filled so far, so swapping them is enough; the rest is
        // computed once the centre is in its final place.
        std::swap(list[i].centreX, list[best].centreX);
        std::swap(list[i].centreY, list[best].centreY);
        std::swap(list[i].overlapKind, list[best].overlapKind);
        AORegion& r = list[i];
        r.left = r.centreX - half;
        r.top = r.centreY - half;
        r.right = r.left + side - 1;
        r.bottom = r.top + side - 1;
        r.status = StatusOf({r.left, r.top, r.right, r.bottom}, search, exclusion);
    }
}

long Split(bool tiles, int32_t width, int32_t height, int32_t resolution, AORect search, AORect exclusion,
           int32_t* scale, AORegion** list, int32_t* count)
{
    *list = nullptr;
    *count = 0;
    // Integer division: 599 dpi still gives scale 1 with windows of 600 pixels, while 600 dpi
    // gives scale 2 with windows of 1200.
    const int32_t s = resolution > 300 ? resolution / 300 : 1;
    const int32_t side = 600 * s, half = 300 * s;
    *scale = s;
    if (width <= 0 || height <= 0) return -4001;
    // Rounded up, so the last windows may reach past the page. A width of 1700 at scale 1 gives 3
    // columns, or 5 when half-overlapping, with centres at 300, 600, 900, 1200 and 1500.
    const int64_t cols = (int64_t(width) + side - 1) / side, rows = (int64_t(height) + side - 1) / side;
    const int64_t n = tiles ? (2 * cols - 1) * (2 * rows - 1) : cols * rows;
    *list = static_cast<AORegion*>(AllocateMemory(nullptr, uint64_t(n) * sizeof(AORegion), 0x40));
    if (!*list) {
        MDBG(0x80000001, "", "", "[%s:%d] Error! Allocate memory failed.\n", "AOPreprocess", tiles ? 780 : 661);
        return -4001;
    }
    const int32_t pitch = tiles ? half : side;
    int32_t k = 0, row = 0;
    for (int64_t y = half; y < rows * side; y += pitch, ++row) {
        int32_t col = 0;
        for (int64_t x = half; x < cols * side; x += pitch, ++col) {
            AORegion& r = (*list)[k++];
            r.centreX = int32_t(x);
            r.centreY = int32_t(y);
            // An odd column or row is centred on a seam of the even ones, which is what the glyph
            // ownership test relies on.
            r.overlapKind = tiles ? (col & 1) + 2 * (row & 1) : 0;
        }
    }
    *count = k;
    OrderAndFinish(*list, k, width, height, half, side, search, exclusion);
    return 0;
}

}  // namespace

long AOTileRegions(int32_t width, int32_t height, int32_t resolution, AORect search, AORect exclusion,
                   int32_t* scale, AORegion** list, int32_t* count)
{
    return Split(true, width, height, resolution, search, exclusion, scale, list, count);
}

long AOAreaRegions(int32_t width, int32_t height, int32_t resolution, AORect search, AORect exclusion,
                   int32_t* scale, AORegion** list, int32_t* count)
{
    return Split(false, width, height, resolution, search, exclusion, scale, list, count);
}
