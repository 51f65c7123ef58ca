// Main flow of punch-hole removal: work images, edge mask, edge-band contours,
// detection, scale-back and repair.
#include "imagelib/cleanup/punch_hole_removal.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "imagelib/cleanup/punch_hole_detection.h"
#include "imagelib/cleanup/punch_hole_edges.h"
#include "imagelib/cleanup/punch_hole_repair.h"
#include "imagelib/cleanup/punch_hole_shapes.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/utilkit/contour_tracing.h"
#include "imagelib/utilkit/kit_geometry_ops.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

// Runs punch-hole removal from the page to the repaired copy. Detect shrinks the page to a 200-dpi
// gray image, marks edges, traces contours, keeps those in the edge bands and hands them to the
// hole search; Run then copies the page, scales the found boxes back to page pixels and has them
// painted over. Both entry points validate through AcceptedBpp first, since Detect divides by the
// resolution and relies on the checked sizes. RunBuffers owns the working memory and releases it
// on every exit.
constexpr const char* kModule = "PHRMain";
constexpr int kBandWidth = 150;  // work pixels (0.75 inch) along each edge

// The first argument must be a string literal, because it is joined to the prefix; kModule and
// __LINE__ must follow it to fill the prefix's two placeholders.
#define PHR_LOG(...) MDBG(kLogExport, "", "", "[%s:%d] " __VA_ARGS__)

// Buffers of one run, released together whatever path the run takes.
struct RunBuffers {
    uint8_t* gray = nullptr;
    uint8_t* mask = nullptr;
    int32_t* edgeRows = nullptr;
    int32_t* offsets = nullptr;
    PHRCircleTemplate* table = nullptr;
    PHRHoleLists* lists = nullptr;
    SCContourSet set{};
    // Set only after scInitContourSet has succeeded, so that the destructor does not free a set
    // that was never set up.
    bool setReady = false;

    ~RunBuffers()
    {
        for (void* b : {static_cast<void*>(gray), static_cast<void*>(mask), static_cast<void*>(edgeRows),
                        static_cast<void*>(offsets), static_cast<void*>(table), static_cast<void*>(lists)})
            FreeMemory(b);
        if (setReady) scFreeContourSet(&set);
    }
};

template <typename T>
T* Take(uint64_t count, bool zero)
{
    // A count of zero still asks for one element, so a null result can be read as lack of memory.
    // No constructor runs: the contents are zero bytes or undefined.
    return static_cast<T*>(AllocateMemory(nullptr, (count ? count : 1) * sizeof(T), zero ? kAllocZeroFill : 0));
}

// Keeps the contours that lie wholly within the edge bands and look like hole outlines.
void KeepEdgeContours(SCContourSet& set, int w, int h)
{
    for (uint8_t kind : {kSCOuter, kSCInner}) {
        SCContour* list = kind == kSCOuter ? set.outer : set.inner;
        // A reference into the set, so the loop condition sees the count that scRemoveContour
        // leaves behind. The index moves on only when a contour is kept; after a removal the same
        // slot is examined again.
        int64_t& count = kind == kSCOuter ? set.outerCount : set.innerCount;
        for (int64_t i = 0; i < count;) {
            const SCContour& c = list[i];
            // True when the contour's box reaches into the page's inner rectangle on both axes.
            // With w = 1600, a box at mid-height spanning x 100 to 160 is central and goes, while
            // one spanning 100 to 150 stays.
            const bool central = c.minX < w - kBandWidth && c.maxX > kBandWidth && c.minY < h - kBandWidth &&
                                 c.maxY > kBandWidth;
            if (central || phrRejectContour(c)) scRemoveContour(kind, 0, &list[i], &set);
            else ++i;
        }
    }
}

void ScaleBack(PHRHoleLists& l, int resolution, int background)
{
    // The margin is 1.2 mm on a light background and 0.5 mm on a dark one, but at least 3 pixels.
    // At 300 dpi that gives 14 and 5 pixels.
    int pad = int(resolution * (background > 100 ? 1.2 : 0.5) / 25.4);
    if (pad <= 2) pad = 3;
    // Scale factor with 10 fractional bits. At 300 dpi it is 1536, so a left edge of 100 becomes
    // 150, and 136 after a margin of 14. Edges may end up off the page here; the repair clips its
    // regions.
    const int64_t f = int64_t(resolution) * 1024 / 200;
    auto box = [&](int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
        left = int32_t((left * f) >> 10) - pad;
        top = int32_t((top * f) >> 10) - pad;
        right = int32_t((right * f) >> 10) + pad;
        bottom = int32_t((bottom * f) >> 10) + pad;
    };
    for (PHRHole* list : {l.circles, l.squares, l.ellipses}) {
        const int n = list == l.circles ? l.circleCount : (list == l.squares ? l.squareCount : l.ellipseCount);
        for (int i = 0; i < n; ++i) box(list[i].left, list[i].top, list[i].right, list[i].bottom);
    }
    for (int i = 0; i < l.doubleCount; ++i) {
        PHRDoubleHole& p = l.doubles[i];
        box(p.left1, p.top1, p.right1, p.bottom1);
        box(p.left2, p.top2, p.right2, p.bottom2);
    }
}

// Work images, edge mask, edge-band contours and detection: the lists in work pixels.
int Detect(RunBuffers& run, const uint8_t* src, int width, int height, int resolution, int mode, int background,
           int sensitivity, PHRHoleLists& l, int64_t* spent)
{
    PHR_LOG("Preprocess start.\n", kModule, __LINE__);
    // Both sizes round down: 2550 pixels at 300 dpi become 1700.
    const int w = int(int64_t(width) * 200 / resolution), h = int(int64_t(height) * 200 / resolution);
    const uint64_t work = uint64_t(w > 0 ? w : 0) * uint64_t(h > 0 ? h : 0);
    run.gray = Take<uint8_t>(work, false);
    run.mask = Take<uint8_t>(work, true);
    if (!run.gray || !run.mask) return -4001;
    // Sampling straight to gray gives the gray of the sampled colour pixel, without the
    // colour work image.
    if (ikResizeNearest(src, width, height, mode, w, h, kKitGray, &run.gray)) return -4001;  // the mode was checked
    if (!phrMarkEdges(run.gray, w, h, background, run.mask)) return -4001;
    PHR_LOG("Preprocess end\n", kModule, __LINE__);

    // The early return comes before setReady is raised, so a failed set is not freed.
    if (const int64_t r = scInitContourSet(&run.set, int64_t(work), 1024, 1024)) return int(r);
    run.setReady = true;
    const SCContourFilter filter{70, 600, 20, 120, 20, 120, 20, 120, 20, 120, 0, h, 0, w,
                                 kBandWidth, h - kBandWidth, kBandWidth, w - kBandWidth};
    // A full record array (-1) keeps the contours found so far; lost memory loses the rest.
    if (scFindContoursFiltered(run.mask, w, h, 0, &run.set, filter) == -4001) return -4001;
    KeepEdgeContours(run.set, w, h);

    PHR_LOG("Create buffer start.\n", kModule, __LINE__);
    run.offsets = Take<int32_t>(kPhrTemplateEntries, false);
    // One more than the largest diameter, so that a diameter serves directly as the index.
    run.table = Take<PHRCircleTemplate>(kPhrMaxDiameter + 1, false);
    run.edgeRows = Take<int32_t>((uint64_t(w) + 1) * uint64_t(h), false);
    if (!run.offsets || !run.table || !run.edgeRows) return -4001;
    // The templates hold offsets for rows of w pixels and the row table is built from this mask,
    // so both must be filled before phrHoleDetect reads them.
    phrBuildTemplates(run.table, run.offsets, w);
    phrCountEdgeRows(run.mask, w, h, run.edgeRows);
    PHR_LOG("Create buffer end.\n", kModule, __LINE__);

    PHR_LOG("Hole detection start.\n", kModule, __LINE__);
    const int s = sensitivity < 0 ? 0 : (sensitivity > 100 ? 100 : sensitivity);
    const PHRBand band{kBandWidth, h - kBandWidth, kBandWidth, w - kBandWidth};
    if (const int r = phrHoleDetect(run.gray, run.mask, run.edgeRows, w, h, background, s, band, &run.set, run.table,
                                    &l, spent))
        return r;
    if (l.squareCount) PHR_LOG("Detected %d SquareHole.\n", kModule, __LINE__, l.squareCount);
    if (l.circleCount) PHR_LOG("Detected %d CircleHole.\n", kModule, __LINE__, l.circleCount);
    if (l.ellipseCount) PHR_LOG("Detected %d EllipseHole.\n", kModule, __LINE__, l.ellipseCount);
    if (l.doubleCount) PHR_LOG("Detected %d DoublePunchHole.\n", kModule, __LINE__, l.doubleCount);
    PHR_LOG("Hole detection end.\n", kModule, __LINE__);
    return 0;
}

int Run(RunBuffers& run, const uint8_t* src, int width, int height, int resolution, int mode, int bpp,
        int background, int sensitivity, uint8_t** dst)
{
    // Zero-filled so that all four hole counts start at 0.
    run.lists = Take<PHRHoleLists>(1, true);
    if (!run.lists) return -4001;
    PHRHoleLists& l = *run.lists;
    int64_t spent = 0;
    if (const int r = Detect(run, src, width, height, resolution, mode, background, sensitivity, l, &spent)) return r;

    PHR_LOG("Hole repair start.\n", kModule, __LINE__);
    const uint64_t pageBytes = uint64_t(width) * uint64_t(height) * uint64_t(bpp);
    uint8_t* made = nullptr;
    // The page is allocated only after detection has succeeded, so a failed search leaves *dst as
    // the caller set it. The pointer made remembers whether the page belongs to this call.
    if (!*dst) *dst = made = static_cast<uint8_t*>(AllocateMemory(nullptr, pageBytes ? pageBytes : 1, 0));
    if (!*dst) return -4001;
    // Source and destination may be the same page, which needs no copy; memmove also copes with a
    // partial overlap.
    if (*dst != src) std::memmove(*dst, src, pageBytes);
    // Must run exactly once and before the repair: it overwrites the work-pixel boxes with the
    // page-pixel boxes that phrHoleRepair expects.
    ScaleBack(l, resolution, background);
    if (const int r = phrHoleRepair(*dst, width, height, resolution, mode, l)) {
        // Only a page allocated here is freed. A page supplied by the caller stays, holding the
        // copied source.
        if (made) {  // the caller gets no half-made page
            FreeMemory(made);
            *dst = nullptr;
        }
        return r;
    }
    PHR_LOG("Hole repair end.\n", kModule, __LINE__);
    return 0;
}

// Bytes per pixel of a page the engine takes, 0 for one it refuses (or with no answer
// to write to).
int AcceptedBpp(const uint8_t* src, int width, int height, uint16_t resolution, uint8_t colourMode, bool answer)
{
    const int bpp = colourMode == 2 ? 1 : colourMode == 4 ? 3 : (colourMode == 8 || colourMode == 16) ? 4 : 0;
    if (!bpp) {
        PHR_LOG("Error! Bad value of source image color mode.\n", kModule, __LINE__);
        return 0;
    }
    // The lower bound on the resolution also keeps zero out of the divisions below.
    if (resolution < kPhrLeastResolution || resolution > kPhrMostResolution || width <= 0 || height <= 0 || !src ||
        !answer) {
        PHR_LOG("Error! Bad value of image size or resolution.\n", kModule, __LINE__);
        return 0;
    }
    // The page is worked at 200 dpi, and the circle templates address that image with
    // 32-bit offsets of up to a diameter of rows: an empty or a far too wide working image
    // cannot be searched.
    const int64_t workWidth = int64_t(width) * 200 / resolution, workHeight = int64_t(height) * 200 / resolution;
    // With 91 rows per template, the widest work image accepted is 23598721 pixels, as 23598721 ×
    // 91 = 2147483611 still fits in 32 bits.
    if (workWidth <= 0 || workHeight <= 0 || workWidth * (kPhrMaxDiameter + 1) > INT32_MAX) {
        PHR_LOG("Error! Bad value of image size or resolution.\n", kModule, __LINE__);
        return 0;
    }
    return bpp;
}

}  // namespace

int phrPunchHoleRemoval(const uint8_t* src, int width, int height, uint16_t resolution,
                        uint8_t colourMode, uint8_t backgroundR, uint8_t backgroundG,
                        uint8_t backgroundB, int sensitivity, uint8_t** dst)
{
    PHR_LOG("Punch Hole Removel start.\n", kModule, __LINE__);
    PHR_LOG("ImageWidth = %d\n", kModule, __LINE__, width);
    PHR_LOG("ImageHeight = %d\n", kModule, __LINE__, height);
    PHR_LOG("Resolution = %d\n", kModule, __LINE__, int(resolution));
    PHR_LOG("SrcColorMode = %d\n", kModule, __LINE__, int(colourMode));
    PHR_LOG("BGColorR = %d\n", kModule, __LINE__, int(backgroundR));
    PHR_LOG("BGColorG = %d\n", kModule, __LINE__, int(backgroundG));
    PHR_LOG("BGColorB = %d\n", kModule, __LINE__, int(backgroundB));
    PHR_LOG("SensitiveLevel = %d\n", kModule, __LINE__, sensitivity);
    const int bpp = AcceptedBpp(src, width, height, resolution, colourMode, dst != nullptr);
    if (!bpp) return -4003;
    const int background = ikLuminance(backgroundR, backgroundG, backgroundB);
    int result;
    {
        // The inner scope releases the working memory before the closing log lines.
        RunBuffers run;
        result = Run(run, src, width, height, resolution, colourMode, bpp, background, sensitivity, dst);
    }
    if (result == -4001) PHR_LOG("Error! Allocate memory fail.\n", kModule, __LINE__);
    PHR_LOG("Punch Hole Removal End.\n", kModule, __LINE__);
    return result;
}

int phrFindPunchHoles(const uint8_t* src, int width, int height, uint16_t resolution, uint8_t colourMode,
                      uint8_t background, int sensitivity, PHRHoleLists* lists, int64_t* work)
{
    // Unlike phrPunchHoleRemoval, this entry takes the background as a ready gray level, and the
    // boxes it returns are neither scaled nor padded.
    if (!AcceptedBpp(src, width, height, resolution, colourMode, lists && work)) return -4003;
    RunBuffers run;
    return Detect(run, src, width, height, resolution, colourMode, background, sensitivity, *lists, work);
}

int phrRejectContour(const SCContour& c)
{
    // A side ratio of exactly 4 passes: 80 by 20 stays, 81 by 20 is rejected.
    if (c.width > 4 * c.height || c.height > 4 * c.width) return 1;
    int64_t turns = 0;
    // Counts points that lie within 2 pixels, on both axes, of the point four steps earlier. A
    // smooth outline has moved on by then, whereas the tip of a thin stroke has doubled back.
    for (int64_t i = 4; i < c.count; ++i)
        turns += std::llabs(int64_t(c.points[i - 4].x) - c.points[i].x) <= 2 &&
                 std::llabs(int64_t(c.points[i - 4].y) - c.points[i].y) <= 2;
    // The limit is 1024/11000, about 9.3 percent of the points. Of 100 points, 9 turns pass (99000
    // against 102400) and 10 are rejected (110000).
    return turns * 11000 > c.count * 1024 ? 1 : 0;
}

int phrIsStraightContour(const SCContour& c)
{
    int64_t straight = 0;
    // Looks at three successive points: they count when they share a column or a row and the outer
    // two are 2 pixels apart. A corner in the middle breaks the run, so a contour of 100 points
    // needs 51 such triples.
    for (int64_t i = 2; i < c.count; ++i) {
        const SCPoint &a = c.points[i - 2], &b = c.points[i - 1], &p = c.points[i];
        straight += (a.x == b.x && b.x == p.x && std::llabs(int64_t(p.y) - a.y) == 2) ||
                    (a.y == b.y && b.y == p.y && std::llabs(int64_t(p.x) - a.x) == 2);
    }
    return straight * 2048 > c.count * 1024 ? 1 : 0;
}
