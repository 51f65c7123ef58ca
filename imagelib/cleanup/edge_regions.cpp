// Region growing, filtering and merging over the thinned edges of an edge image.
#include "imagelib/cleanup/edge_regions.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "imagelib/cleanup/cleanup_log.h"
#include "imagelib/cleanup/gray_morphology.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/call_scope.h"

namespace {

// Finds compact clusters of pixels in an edge image and hands them back as rectangles. FindRegions
// thins the edges into a work image, GrowRegions collects its non-zero pixels into point lists
// with boxes, and the list is then filtered, merged and filtered again by box size.
// comGetROIFromEdge_C1M checks the arguments, converts inch limits to pixels, and afterwards
// copies edge pixels and fills the caller's rectangles. The region list is unordered: removal
// moves the last record into the gap, so the loops that remove run from the end to the start.
constexpr uint32_t kLogRegions = 0x80000007;

struct Region {
    // Parallel arrays: xs[i] and ys[i] are one point, so both must grow together.
    std::vector<int> xs, ys;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;  // max one past the last column and row
    int BoxWidth() const { return maxX - minX; }
    int BoxHeight() const { return maxY - minY; }
    int64_t Points() const { return int64_t(xs.size()); }
};

using RegionList = std::vector<Region>;

// A removed record is replaced by the last one.
void RemoveRegion(RegionList& regions, size_t i)
{
    // The test avoids moving the last record onto itself. In a backward loop the record moved into
    // slot i has already been visited, so none is skipped.
    if (i + 1 != regions.size()) regions[i] = std::move(regions.back());
    regions.pop_back();
}

// Rounds to the nearest pixel for lengths of zero or more: 0.25 inch at 50 dpi is 12.5 and becomes
// 13.
int ToPixels(float inches, int resolution) { return int(inches * float(resolution) + 0.5f); }

bool AnyPointWithin(const Region& r, int x, int y, int distance)
{
    // Distance is the larger of the column and row differences, so diagonal neighbours are 1
    // apart. The search starts with the newest points, which in a row-by-row scan lie nearest to
    // the current pixel.
    for (size_t i = r.xs.size(); i-- > 0;)
        if (std::abs(r.xs[i] - x) <= distance && std::abs(r.ys[i] - y) <= distance) return true;
    return false;
}

void GrowRegions(const uint8_t* work, int width, int height, int bytesPerLine, RegionList& regions)
{
    regions.reserve(512);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!work[int64_t(y) * bytesPerLine + x]) continue;
            Region* taker = nullptr;
            // The newest region that touches the pixel takes it and the search ends. A pixel that
            // touches two regions joins just one of them; the two stay separate until MergeNear.
            for (size_t i = regions.size(); i-- > 0 && !taker;) {
                Region& r = regions[i];
                // The box test spares most point searches. As maxX and maxY are already one past
                // the box, x == maxX is the adjoining column, while the low side needs the
                // explicit - 1.
                if (r.minX - 1 <= x && x <= r.maxX && r.minY - 1 <= y && y <= r.maxY && AnyPointWithin(r, x, y, 1))
                    taker = &r;
            }
            if (!taker) {
                // push_back may move the records, so the pointer is taken afterwards and is used
                // for this pixel only.
                regions.push_back(Region{{}, {}, x, x + 1, y, y + 1});
                taker = &regions.back();
            }
            taker->xs.push_back(x);
            taker->ys.push_back(y);
            if (x < taker->minX) taker->minX = x;
            else if (x >= taker->maxX) taker->maxX = x + 1;
            if (y < taker->minY) taker->minY = y;
            else if (y >= taker->maxY) taker->maxY = y + 1;
        }
    }
}

void DropLargeOrSparse(RegionList& regions, int largest, int smallestDensity)
{
    for (size_t i = regions.size(); i-- > 0;) {
        const Region& r = regions[i];
        const bool large = r.BoxHeight() >= largest || r.BoxWidth() >= largest;
        // Density is points per box pixel in 1/1024: 25 points in a 10 x 10 box give 256. A box is
        // at least 1 x 1, so the divisions are defined, and Points() makes the product 64-bit.
        if (large || r.Points() * 1024 / r.BoxWidth() / r.BoxHeight() < smallestDensity) RemoveRegion(regions, i);
    }
}

bool InRange(int v, int lo, int hi) { return lo <= v && v < hi; }

bool Near(const Region& k, const Region& q, int d)
{
    // Asks on each axis whether one of k's bounds falls within q's span widened by d. It only
    // looks at boxes, so PointsClose must still confirm the match.
    return (InRange(k.minX, q.minX - d, q.maxX + d) || InRange(k.maxX, q.minX - d, q.maxX + d)) &&
           (InRange(k.minY, q.minY - d, q.maxY + d) || InRange(k.maxY, q.minY - d, q.maxY + d));
}

bool PointsClose(const Region& k, const Region& q, int d)
{
    for (size_t i = 0; i < k.xs.size(); ++i)
        if (AnyPointWithin(q, k.xs[i], k.ys[i], d)) return true;
    return false;
}

void MergeNear(RegionList& regions, int d)
{
    // Each region is folded into the first match at a lower index, and the grown region is
    // compared again when k reaches it. Going downward lets a chain of near regions collapse in
    // one pass.
    for (size_t k = regions.size(); k-- > 1;) {
        for (size_t q = k; q-- > 0;) {
            if (!Near(regions[k], regions[q], d) || !PointsClose(regions[k], regions[q], d)) continue;
            Region& into = regions[q];
            const Region& from = regions[k];
            into.xs.insert(into.xs.end(), from.xs.begin(), from.xs.end());
            into.ys.insert(into.ys.end(), from.ys.begin(), from.ys.end());
            into.minX = std::min(into.minX, from.minX);
            into.maxX = std::max(into.maxX, from.maxX);
            into.minY = std::min(into.minY, from.minY);
            into.maxY = std::max(into.maxY, from.maxY);
            // This comes last because it overwrites or destroys the record that from refers to.
            // Index q is below k, so the merged region stays in place.
            RemoveRegion(regions, k);
            break;
        }
    }
}

// Keeps the regions within the size and area limits, their rectangles listed from the
// end of the region list to its start.
std::vector<ComRect> KeptRectangles(RegionList& regions, int smallest, int largest, int64_t largestArea)
{
    std::vector<ComRect> kept;
    for (size_t i = regions.size(); i-- > 0;) {
        const Region& r = regions[i];
        const int w = r.BoxWidth(), h = r.BoxHeight();
        // Lower limits are inclusive and upper ones exclusive. The area is computed in 64 bits
        // because the product of two sides can exceed an int.
        if (smallest <= w && w < largest && smallest <= h && h < largest && int64_t(w) * h < largestArea)
            kept.push_back({r.minX, r.minY, w, h});
        else
            RemoveRegion(regions, i);
    }
    return kept;
}

ComRect WithMargin(const ComRect& r, int m, int width, int height)
{
    ComRect out{r.x - m, r.y - m, r.width + 2 * m, r.height + 2 * m};
    // The width must shrink before x is reset, or the right edge would move. For x 5, width 20 and
    // margin 10, the box starts at -5 with width 40 and becomes 0 with width 35, still ending at
    // 35.
    if (out.x < 0) out.width += out.x, out.x = 0;
    if (out.y < 0) out.height += out.y, out.y = 0;
    if (out.x + out.width > width) out.width = width - out.x;
    if (out.y + out.height > height) out.height = height - out.y;
    return out;
}

void DumpWork(const uint8_t* work, int bytesPerLine, int height, int resolution)
{
    // The counter is shared by all calls and is atomic, so parallel calls draw different numbers;
    // names repeat after 10000 dumps.
    static std::atomic<int> dumps{0};
    char name[48];
    std::snprintf(name, sizeof name, "KZCOM_%04d_GetROI_pEdge.tif", dumps++ % 10000);
    MDBG_IMG(10, work, bytesPerLine, height, bytesPerLine, 2, uint32_t(resolution), uint32_t(resolution), name);
}

// The limits in pixels.
struct RegionLimits {
    int mergeDistance, smallest, largest;
    int64_t area;
    int density;
};

// The work image (edges less their closed and eroded copy) and the kept rectangles.
int FindRegions(const uint8_t* edge, int width, int height, int bytesPerLine, const RegionLimits& limits,
                int resolution, std::vector<ComRect>* kept)
{
    std::vector<uint8_t> work(size_t(height) * size_t(bytesPerLine), 0);
    // Each step runs only if the one before it returned kComDone, and the first other code goes
    // back to the caller. The buffer uses the source's row length, so one offset addresses both
    // images.
    int r = comClose3x3_C1M(edge, work.data(), nullptr, width, height, bytesPerLine, bytesPerLine, 0, 4);
    if (r == kComDone)
        r = comErode3x3_C1M(work.data(), work.data(), nullptr, width, height, bytesPerLine, bytesPerLine, 0, 2);
    if (r == kComDone)
        r = comSub3x3_M(edge, work.data(), nullptr, work.data(), 1, width, height, bytesPerLine, bytesPerLine, 0,
                        bytesPerLine);
    if (r != kComDone) return r;
    DumpWork(work.data(), bytesPerLine, height, resolution);
    RegionList regions;
    GrowRegions(work.data(), width, height, bytesPerLine, regions);
    // Large pieces go before merging so that they cannot absorb small neighbours. Merging can
    // enlarge boxes, which is why KeptRectangles tests the size again; density is not tested a
    // second time.
    DropLargeOrSparse(regions, limits.largest, limits.density);
    MergeNear(regions, limits.mergeDistance);
    *kept = KeptRectangles(regions, limits.smallest, limits.largest, limits.area);
    return kComDone;
}

}  // namespace

int comGetROIFromEdge_C1M(int* count, ComRect** rects, int largestCount, const uint8_t* edge,
                          uint8_t* copyDestination, unsigned width, float mergeDistance, float margin,
                          float smallestSize, float largestSize, float largestArea, int height,
                          int bytesPerLine, int destinationBytesPerLine, int resolution, int smallestDensity)
{
    MDBG(kLogRegions, "", "", "[%s:%d] %s In\n", VELTRO_HERE);
    // Cleared before the checks, so a refused or failed call leaves a count of 0.
    if (count) *count = 0;
    // A width that does not fit an int becomes 0 and is refused by the test below.
    const int w = width > unsigned(INT_MAX) ? 0 : int(width);
    // A caller's rectangle array is written only up to the capacity it states.
    const bool callerArray = rects && *rects;
    if (w <= 0 || !edge || bytesPerLine < w || height <= 0 || resolution < 50 ||
        (callerArray && largestCount <= 0) ||
        (copyDestination && destinationBytesPerLine > 0 && destinationBytesPerLine < w))
        return kComBadParameters;
    // The area limit scales with the square of the resolution: 0.5 square inch at 200 dpi is 20000
    // pixels.
    const RegionLimits limits{ToPixels(mergeDistance, resolution), ToPixels(smallestSize, resolution),
                              ToPixels(largestSize, resolution),
                              int64_t(largestArea * float(resolution) * float(resolution) + 0.5f), smallestDensity};
    std::vector<ComRect> kept;
    int r;
    try {
        r = FindRegions(edge, w, height, bytesPerLine, limits, resolution, &kept);
    } catch (const std::bad_alloc&) {
        NoteFailedAllocation();  // the call answers out of memory if it gives up
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", VELTRO_HERE,
             static_cast<unsigned>(int64_t(height) * bytesPerLine));
        return kComNoMemory;
    }
    if (r != kComDone) return r;

    // The copy uses the rectangles without margin and covers all that were kept, even those beyond
    // largestCount. Destination bytes outside them are left as they were.
    if (copyDestination && destinationBytesPerLine > 0)
        for (const ComRect& k : kept)
            for (int y = k.y; y < k.y + k.height; ++y)
                std::memcpy(copyDestination + int64_t(y) * destinationBytesPerLine + k.x,
                            edge + int64_t(y) * bytesPerLine + k.x, size_t(k.width));

    // When nothing was kept, *rects stays as it was and the count remains 0.
    if (rects && count && !kept.empty()) {
        int n = int(kept.size());
        // With 12 rectangles kept and a limit of 5, the first 5 in list order are returned. An
        // array allocated here has exactly n entries.
        if (largestCount > 0 && largestCount < n) n = largestCount;
        if (!*rects) {
            *rects = static_cast<ComRect*>(AllocateMemory(nullptr, sizeof(ComRect) * size_t(n), kAllocZeroFill));
            if (!*rects) {
                MDBG(kLogExport, "", "", "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", VELTRO_HERE,
                     static_cast<unsigned>(sizeof(ComRect) * size_t(n)));
                return kComNoMemory;
            }
        }
        const int m = ToPixels(margin, resolution);
        for (int i = 0; i < n; ++i) (*rects)[i] = WithMargin(kept[size_t(i)], m, w, height);
        *count = n;
    }
    MDBG(kLogRegions, "", "", "[%s:%d] %s Out\n", VELTRO_HERE);
    return kComDone;
}
