/*
 * Sizes and fills the working buffers for a set of character regions, then turns one region at a
 * time into plane 0. PrepareChineseBuffers measures the regions' turned bounds first, because the
 * plane side and table lengths follow from them, and then converts the page to one byte a pixel
 * where needed. RotateChineseRegion relies on those sizes and skips a region that does not fit.
 * Both use the same 10-bit turn, so measured and drawn boxes agree. ReleaseChineseBuffers undoes
 * the preparation, also after a partial failure.
 */
#include "imagelib/orientation/cjk_region_prepare.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagelib/helpers/image_sampling.h"
#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/orientation/cjk_region_kernels.h"

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr int64_t kTraceableSide = 256;  // stroke points are bytes

struct Fixed {
    int64_t c, s;  // 10-bit cosine and sine
};

// The casts cut toward zero: 45 degrees gives 724 for both, and 0 degrees gives 1024 and 0.
Fixed Fixed10(double degrees)
{
    const double a = degrees * kDegree;
    return {int64_t(1024 * std::cos(a)), int64_t(1024 * std::sin(a))};
}

// The turned box in 10-bit fixed point: the first points of least and greatest u and v.
struct TurnedBox {
    // The extremes start inverted so that the first point added sets all four.
    int64_t uMin = INT64_MAX, uMax = INT64_MIN, vMin = INT64_MAX, vMax = INT64_MIN;

    void Add(const Fixed& f, int64_t X, int64_t Y)
    {
        const int64_t u = f.c * X - f.s * Y, v = f.s * X + f.c * Y;
        if (v < vMin) vMin = v;
        if (v > vMax) vMax = v;
        if (u < uMin) uMin = u;
        if (u > uMax) uMax = u;
    }
    bool Empty() const { return uMin > uMax; }
    // The shift rounds down for negative coordinates too, so a box that turns past the origin
    // keeps its outer pixel on the low side.
    int64_t Left() const { return uMin >> 10; }
    int64_t Right() const { return uMax >> 10; }
    int64_t Top() const { return vMin >> 10; }
    int64_t Bottom() const { return vMax >> 10; }
    // One pixel of margin on each side, plus one.
    int64_t W() const { return Right() - Left() + 3; }
    // Rows 10 to 20 give 13: eleven rows counted inclusively, plus one margin row at each end.
    int64_t H() const { return Bottom() - Top() + 3; }
};

struct Bounds {
    int64_t l, r, t, b;
};

Bounds RegionBounds(const AOCharRegion& g, int32_t offX, int32_t offY)
{
    // Widening before the addition keeps a large bound plus its offset from overflowing 32 bits.
    return {int64_t(g.left) + offX, int64_t(g.right) + offX, int64_t(g.top) + offY, int64_t(g.bottom) + offY};
}

// Regions more elongated than 4:1 either way are no single character.
bool Elongated(const Bounds& k)
{
    const int64_t bw = k.r - k.l, bh = k.b - k.t;
    if (bw < 0 || bh < 0) return true;
    // At 40 x 10 both sides are 100 and the region passes; 41 x 10 gives 102 against about 101.2
    // and is refused. A zero extent in one direction alone is refused, while a single pixel (0 x
    // 0) passes.
    return 2.0 * double(bw + bh) > 5.0 * std::sqrt(double(bw) * double(bh));
}

// The turned box of the region's bounds holds the turned box of its points.
TurnedBox BoundsBox(const Fixed& f, const Bounds& k)
{
    TurnedBox box;
    // The turn is linear, so the extremes of the rectangle fall on its corners and four points are
    // enough.
    for (int64_t X : {k.l, k.r})
        for (int64_t Y : {k.t, k.b}) box.Add(f, X, Y);
    return box;
}

// The 2 covers the paper rows and columns that tracing reads past the region, so the largest
// region side is 254.
bool Traceable(int64_t w, int64_t h) { return w + 2 <= kTraceableSide && h + 2 <= kTraceableSide; }

// Largest turned extent among the regions that can be analysed; 0 when there is none.
int64_t LargestTurnedExtent(const AOCharRegionList& regions, int32_t offX, int32_t offY, const Fixed& f)
{
    int64_t extent = 0;
    for (int32_t n = 0; n < regions.count; ++n) {
        const Bounds k = RegionBounds(regions.regions[n], offX, offY);
        if (Elongated(k)) continue;
        const TurnedBox box = BoundsBox(f, k);
        // Oversized regions are left out here, so they do not enlarge the buffers;
        // RotateChineseRegion refuses them later.
        if (Traceable(box.W(), box.H())) extent = std::max({extent, box.W(), box.H()});
    }
    return extent;
}

// Step tables as long as one and a half times the regions' page extent.
int64_t PageTableLength(const AOCharRegionList& regions, int32_t offX, int32_t offY, int32_t width, int32_t height)
{
    // The minima start at the page size and the maxima at 0, so that the regions' bounds pull them
    // apart.
    int64_t minX = width, maxX = 0, minY = height, maxY = 0;
    for (int32_t n = 0; n < regions.count; ++n) {
        const Bounds k = RegionBounds(regions.regions[n], offX, offY);
        minX = std::min(minX, k.l);
        maxX = std::max(maxX, k.r);
        minY = std::min(minY, k.t);
        maxY = std::max(maxY, k.b);
    }
    const int64_t xs = std::max<int64_t>(maxX - minX, 0), ys = std::max<int64_t>(maxY - minY, 0);
    // A turned box is at most about 1.42 times its longer side, which the factor of one and a half
    // covers. Extents of 200 and 100 give 300.
    return std::max(xs + (xs >> 1), ys + (ys >> 1));
}

}  // namespace

void ReleaseChineseBuffers(AOChineseBuffers* b)
{
    // The working image is freed only when it was made here; otherwise it is the caller's page.
    if (b->ownWorking) {
        uint8_t* working = const_cast<uint8_t*>(b->working);
        FreeByteVector(&working);
    }
    b->working = nullptr;
    b->ownWorking = false;
    FreeByteVector(&b->work);
    b->work = nullptr;
    FreeULongVector(&b->tables);
    b->tables = nullptr;
    FreeLongMatrix(&b->products);
    b->products = nullptr;
    AOFreeStrokeWork(&b->strokes);
}

int32_t PrepareChineseBuffers(const uint8_t* page, int32_t width, int32_t height, int32_t bytesPerLine,
                              int32_t pixelKind, int32_t offsetX, int32_t offsetY, double degrees,
                              const AOCharRegionList& regions, AOChineseBuffers* b)
{
    *b = {};
    b->offsetX = offsetX;
    b->offsetY = offsetY;
    b->degrees = degrees;
    const Fixed f = Fixed10(degrees);
    const int64_t extent = LargestTurnedExtent(regions, offsetX, offsetY, f);
    // The 2 leaves room for the paper border after the largest region; the floor of 3 keeps the
    // planes non-empty when no region qualifies.
    b->side = std::max<int64_t>(extent + 2, 3);
    b->tableLength = std::max(PageTableLength(regions, offsetX, offsetY, width, height), extent) + 1;

    // One allocation holds the sine steps, the cosine steps and height + 1 row starts. The size is
    // checked in 64 bits before it is narrowed for the allocator.
    const int64_t entries = 2 * b->tableLength + int64_t(height) + 1;
    if (entries > UINT32_MAX || !AllocULongVector(uint32_t(entries), &b->tables)) return kAOPrepTables;
    if (!AllocLongMatrix(129, 256, &b->products)) {
        ReleaseChineseBuffers(b);
        return kAOPrepProducts;
    }
    uint64_t ow = 0, oh = 0;
    uint8_t* working = nullptr;
    // Kinds 1 and 4 are converted to a new image of one byte a pixel; other kinds are read in
    // place from the caller's page, which must outlive these buffers.
    if (pixelKind == 1) {
        if (!BWImageToByteMask(page, &working, uint64_t(width), uint64_t(height), uint64_t(bytesPerLine), &ow, &oh, 1)) {
            ReleaseChineseBuffers(b);
            return kAOPrepBitImage;
        }
    } else if (pixelKind == 4) {
        if (!RGBImageToLuma(page, &working, uint64_t(width), uint64_t(height), &ow, &oh, 1)) {
            ReleaseChineseBuffers(b);
            return kAOPrepColourImage;
        }
    }
    b->ownWorking = working != nullptr;
    b->working = working ? working : page;
    b->workWidth = working ? int64_t(ow) : width;
    b->workHeight = working ? int64_t(oh) : height;

    // The extent stops at 254, so side is at most 256 and the twelve planes take at most 786432
    // bytes.
    const int64_t workBytes = 12 * b->side * b->side;
    if (workBytes > UINT32_MAX || !AllocByteVector(uint32_t(workBytes), &b->work)) {
        ReleaseChineseBuffers(b);
        return kAOPrepWork;
    }
    std::memset(b->work, 255, size_t(workBytes));
    if (!AOAllocStrokeWork(&b->strokes)) {
        ReleaseChineseBuffers(b);
        return kAOPrepStrokes;
    }

    const double a = degrees * kDegree;
    int64_t* t = reinterpret_cast<int64_t*>(b->tables);
    // Signed, so that every angle turns the same way as the 10-bit box does.
    FillStepTable(t, b->tableLength, int64_t(128 * std::sin(a)));
    FillStepTable(t + b->tableLength, b->tableLength, int64_t(128 * std::cos(a)));
    // Row starts step by the working image's width, which the conversion reports, because the
    // kernel reads that image and not the original rows.
    FillStepTable(t + 2 * b->tableLength, int64_t(height) + 1, b->workWidth);
    FillProductTable(b->products, 129, 256);
    return 0;
}

int32_t RotateChineseRegion(const AOChineseBuffers& b, const AOCharRegionList& regions, int32_t n, int32_t* w,
                            int32_t* h)
{
    const AOCharRegion& g = regions.regions[n];
    const int32_t more = n + 1 < regions.count ? 1 : 0;
    const Bounds k = RegionBounds(g, b.offsetX, b.offsetY);
    if (Elongated(k)) return -1;
    const Fixed f = Fixed10(b.degrees);
    TurnedBox box;
    int threshold = 128;
    // Without a turn the bounds are exact, so the points are not needed and the threshold stays
    // 128.
    if (b.degrees == 0) {
        box.Add(f, k.l, k.t);
        box.Add(f, k.r, k.b);
    } else {
        if (!g.points || g.count <= 0) return -1;
        int m = 0;
        for (int32_t i = 0; i < g.count; ++i) {
            const int64_t X = int64_t(g.points[2 * i]) + b.offsetX, Y = int64_t(g.points[2 * i + 1]) + b.offsetY;
            // Points off the page still widen the box, but no pixel is read for them.
            if (X >= 0 && X < b.workWidth && Y >= 0 && Y < b.workHeight) m = std::max<int>(m, b.working[Y * b.workWidth + X]);
            box.Add(f, X, Y);
        }
        // The threshold follows the brightest pixel under the region's own points, at a quarter of
        // its value plus 96: 200 gives 146 and 64 gives 112. A maximum of 0 keeps 128.
        if (m > 0) threshold = (m + 384) >> 2;
    }
    // The buffers were sized from the turned bounds, but this box may come from the points, so its
    // size is checked again before anything is written.
    const int64_t ww = box.W(), hh = box.H();
    // The plane, the step tables and a stroke's byte points must all hold the region.
    if (!Traceable(ww, hh) || ww + 2 > b.side || hh + 2 > b.side || ww > b.tableLength || hh > b.tableLength)
        return -1;

    const int64_t left = box.Left() - 1, top = box.Top() - 1;
    // Turning the box corner back gives the source pixel where sampling starts. At 0 degrees this
    // is simply left and top.
    const int64_t column0 = (f.c * left + f.s * top) >> 10, row0 = (f.c * top - f.s * left) >> 10;
    uint8_t* plane = b.Plane(0);
    // Tracing reads two rows and columns past the region: keep them paper, not the last region.
    for (int64_t r = 0; r < hh + 2; ++r) std::memset(plane + r * b.side + (r < hh ? ww : 0), 255, size_t(r < hh ? 2 : ww + 2));
    // The reported w and h leave out the two paper rows and columns, which the caller adds itself
    // for the stroke pass.
    RotateRegionBinary(b.SinSteps(), b.CosSteps(), b.RowStarts(), b.products, b.working, plane, b.workWidth,
                       b.workHeight, b.side, row0, column0, 0, int(ww - 1), 0, int(hh - 1), threshold);
    *w = int32_t(ww);
    *h = int32_t(hh);
    return more;
}
