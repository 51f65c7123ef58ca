/*
 * Runs the orientation search over one page: it allocates the working buffers, splits the page
 * into windows and tries window after window until one decides the angle. The attempts widen step
 * by step, from each window's own gray band to the other polarity and, if the mode asks for it, to
 * a sweep of fixed bands. Votes gather in one histogram shared by all attempts, and that histogram
 * gives the answer when no window decided. The context only points to locals and buffers of the
 * call, so nothing may keep it afterwards.
 */
#include "imagelib/orientation/orientation_main.h"

#include <initializer_list>

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/orientation/pick_angle.h"
#include "imagelib/orientation/region_recognition.h"

namespace {

constexpr uint32_t kLog = 0x80000001;
constexpr const char* kSource = "AOPreprocess";
// Capacities count elements, not bytes: points take 8 bytes each. The 4000-byte buffers in Run
// hold 1000 int32, one per contour, and must grow along with kContourCapacity.
constexpr int32_t kPointCapacity = 1440000, kContourCapacity = 1000, kProfileLength = 1200;

// Edges are inclusive. An empty or reversed axis becomes the full page axis first; after that an
// edge off the page moves to its own page border, not to the nearest one. On a page 1000 wide,
// 1200..1500 becomes 0..999 and -50..300 becomes 0..300.
AORect SearchArea(uint32_t mode, AORect a, int32_t width, int32_t height)
{
    if (!(mode & kAOSearchArea)) return {0, 0, width - 1, height - 1};
    if (a.left >= a.right) a.left = 0, a.right = width - 1;
    if (a.top >= a.bottom) a.top = 0, a.bottom = height - 1;
    if (a.left < 0 || a.left >= width) a.left = 0;
    if (a.right < 0 || a.right >= width) a.right = width - 1;
    if (a.top < 0 || a.top >= height) a.top = 0;
    if (a.bottom < 0 || a.bottom >= height) a.bottom = height - 1;
    return a;
}

// Unlike the search area, an axis with equal edges is kept, and the edges are not compared with
// the page size.
AORect ExclusionArea(uint32_t mode, AORect a)
{
    if (!(mode & kAOExclusionArea)) return {0, 0, 0, 0};
    if (a.left > a.right) a.left = a.right = 0;
    if (a.top > a.bottom) a.top = a.bottom = 0;
    return a;
}

// Every buffer of one call; all released together whatever the outcome.
struct Buffers {
    void* block[14] = {};
    int used = 0;
    // Run makes 13 requests for the 14 slots and the index is not checked, so more buffers need a
    // larger array.
    void* Get(uint64_t bytes, uint64_t flags = kAllocZeroFill) { return block[used++] = AllocateMemory(nullptr, bytes, flags); }
    ~Buffers()
    {
        for (int i = 0; i < used; ++i) FreeMemory(block[i]);
    }
};

// The line is a fixed number chosen by the caller for the log; the result is the same for each
// failure.
long Fail(int line)
{
    MDBG(kLog, "", "", "[%s:%d] Allocate memory failed.\n", kSource, line);
    return -4001;
}

// Runs every window with the context's band source; true when one decided.
bool Pass(AORegionContext& ctx, int32_t count, uint8_t polarity, int32_t low = 0, int32_t high = 0, bool ownBand = true)
{
    ctx.polarity = polarity;
    for (int32_t i = 0; i < count; ++i) {
        ctx.current = i;
        ctx.bandLow = ownBand ? ctx.windows[i].bandLow : low;
        ctx.bandHigh = ownBand ? ctx.windows[i].bandHigh : high;
        if (AORecognizeRegion(ctx) == 0) return true;
    }
    return false;
}

// The window list is passed by reference because it does not belong to buf: AOP_Main frees it,
// also when Run fails after the split.
long Run(AORegionContext& ctx, uint32_t mode, Buffers& buf, AORegion*& windows, int32_t& count)
{
    const AOPage& page = ctx.page;
    auto* bitmap = static_cast<uint8_t*>(buf.Get(360000));
    auto* visited = static_cast<uint8_t*>(buf.Get(360000));
    // Tracing writes every point before it is read: no need to clear 11 MB per call.
    void* points = buf.Get(uint64_t(kPointCapacity) * 8, 0);
    void* outer = buf.Get(kContourCapacity * sizeof(AOContour));
    void* inner = buf.Get(kContourCapacity * sizeof(AOContour));
    auto* projection = static_cast<int32_t*>(buf.Get(4000));
    auto* profile = static_cast<int32_t*>(buf.Get(kProfileLength * 4));
    if (!bitmap || !visited || !points || !outer || !inner || !projection || !profile) return Fail(2657);
    ctx.lists->points = {points, 0, kPointCapacity};
    ctx.lists->outer = {outer, 0, kContourCapacity};
    ctx.lists->inner = {inner, 0, kContourCapacity};

    const bool tiles = mode & (kAOExhaustive | kAOBandSweep);
    const long split = (tiles ? AOTileRegions : AOAreaRegions)(page.width, page.height, ctx.resolution, ctx.search,
                                                                ctx.exclusion, &ctx.scale, &windows, &count);
    if (split != 0) return Fail(tiles ? 2672 : 2681);

    ctx.db = CPRTemplateDb(0);
    ctx.glyphs = static_cast<AOGlyph*>(buf.Get(kContourCapacity * sizeof(AOGlyph)));
    for (int i : {0, 1}) ctx.work[i] = static_cast<int32_t*>(buf.Get(78408));
    for (int i : {2, 3}) ctx.work[i] = static_cast<int32_t*>(buf.Get(4000));
    if (!ctx.db || !ctx.glyphs || !ctx.work[0] || !ctx.work[1] || !ctx.work[2] || !ctx.work[3]) return Fail(2696);
    ctx.shapes = static_cast<AOShapeCandidate*>(buf.Get(kContourCapacity * sizeof(AOShapeCandidate)));
    if (!ctx.shapes) return Fail(2721);

    AOResetModels();
    ctx.bitmap = bitmap;
    ctx.visited = visited;
    ctx.projection = projection;
    ctx.profile = profile;
    ctx.profileLength = kProfileLength;
    ctx.windows = windows;

    bool decided = false;
    // Histograms are made only as far as needed, since a decision ends the loop. The later passes
    // run only if no window decided, so by then each window has its histogram and band.
    // AORegionHistogram adds to the counts and must not run twice on a window.
    for (int32_t i = 0; i < count && !decided; ++i) {
        AORegionHistogram(page, ctx.scale, windows[i]);
        ctx.current = i;
        ctx.bandLow = windows[i].bandLow;
        ctx.bandHigh = windows[i].bandHigh;
        ctx.polarity = 0;
        decided = AORecognizeRegion(ctx) == 0;
    }
    decided = decided || Pass(ctx, count, 1);
    // Kind 1 pages have only the grays 0 and 255 and skip the sweep.
    if ((mode & kAOBandSweep) && page.kind != 1) {
        // The limits are exclusive: 51 bands grow from grays 0..5 up to 0..255.
        for (int32_t high = 6; high <= 256 && !decided; high += 5) decided = Pass(ctx, count, 0, -1, high, false);
        // The same from the light end: 51 bands from grays 250..255 down to 0..255.
        for (int32_t low = 249; low >= -1 && !decided; low -= 5) decided = Pass(ctx, count, 0, low, 256, false);
    }
    if (!decided) MDBG(kLog, "", "", "[%s:%d] All process done. #NEIFJSOFKUEJFHDL\n", kSource, 2878);
    // Set through the context, unlike the local flag; when it is set, the degree already written
    // is left alone.
    if (*ctx.decided == 0) {
        int32_t angle = -1;
        AOPickAngle(ctx.histogram, &angle);
        *ctx.degree = angle;
    }
    return 0;
}

}  // namespace

long AOP_Main(const void* pSrc, int32_t width, int32_t height, int32_t resolution, int32_t kind,
              int32_t bytesPerLine, int32_t, uint32_t mode, AORect search, AORect exclusion, double* degree)
{
    int32_t histogram[360] = {};
    int32_t decided = 0;
    *degree = 0;
    MDBG(kLog, "", "", "[%s:%d] AOP Start.\n", kSource, 2558);
    MDBG(kLog, "", "", "[%s:%d] AOP mode: %d\n", kSource, 2559, int(mode));

    AOContourLists lists{};
    AORegionContext ctx{};
    ctx.page = {static_cast<const uint8_t*>(pSrc), width, height, kind, bytesPerLine};
    ctx.resolution = resolution;
    ctx.search = SearchArea(mode, search, width, height);
    ctx.exclusion = ExclusionArea(mode, exclusion);
    // 1 and 15 mm in page pixels, yet held against bitmap pixels: where windows sample every
    // s-th pixel (600 dpi and up) only glyphs of s to 15 s mm count, so small print there
    // leaves the matcher and the line direction without glyphs.
    ctx.minGlyph = int32_t(resolution / 25.4);
    // Both limits round down: 300 dpi gives 11 and 177.
    ctx.maxGlyph = int32_t(resolution * 15 / 25.4);
    ctx.threshold = (mode & kAOExhaustive) ? 10000000 : 60;
    ctx.lists = &lists;
    ctx.histogram = histogram;
    ctx.degree = degree;
    ctx.decided = &decided;

    AORegion* windows = nullptr;
    int32_t count = 0;
    long result;
    {
        // The inner scope releases the buffers as soon as Run is done, on success and failure
        // alike.
        Buffers buffers;
        result = Run(ctx, mode, buffers, windows, count);
    }
    FreeMemory(windows);
    // Drops any degree written before the failure, so -4001 comes with 0.
    if (result != 0) *degree = 0;
    MDBG(kLog, "", "", "[%s:%d] AODegree = %f\n", kSource, 2951, *degree);
    MDBG(kLog, "", "", "[%s:%d] AOP End.\n\n", kSource, 2952);
    return result;
}
