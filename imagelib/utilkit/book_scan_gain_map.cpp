// The gain map of a book scan's work image: regions of paper between edges, each lifted
// to its own paper level, and edge pixels given the gains of the paper beside them.
#include <cstring>
#include <initializer_list>

#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/book_scan_job.h"
#include "imagelib/utilkit/book_scan_shadow.h"
#include "imagelib/utilkit/kit_histograms.h"

namespace {

constexpr uint8_t kBarrier = 0x80;
constexpr uint8_t kVisited = 0x40;
constexpr int32_t kUnity = 1024;
constexpr int32_t kDarkPaper = 64;  // regions no brighter than this keep their shade

// A fill stack that grows: a pixel can be pushed once by each of its neighbours.
struct PixelStack {
    uint32_t* data = nullptr;
    uint64_t size = 0, room = 0;
    bool Push(uint32_t v)
    {
        if (size == room) {
            const uint64_t grown = room ? room * 2 : 4096;
            void* block = grown <= kAllocMaxSize / sizeof(uint32_t)
                              ? AllocateMemory(data, grown * sizeof(uint32_t), 0)
                              : nullptr;
            if (!block) return false;
            data = static_cast<uint32_t*>(block), room = grown;
        }
        data[size++] = v;
        return true;
    }
    ~PixelStack() { FreeMemory(data); }
};

// The paper level of a region: the first peak above the main one that is at least half
// its height, else the main peak.
int PaperLevel(int32_t* hist)
{
    ikSmoothHistogram(hist, 10);
    int32_t peaks[128], count = 0, main = 0;
    ikHistogramPeaks(hist, peaks, &count, &main);
    for (int i = 0; i < count; ++i)
        if (peaks[i] > main && 2 * int64_t(hist[peaks[i]]) > hist[main]) return peaks[i];
    return main;
}

// Fills the region of start; its pixels are listed in region. false when memory runs out.
bool FillRegion(uint32_t start, int32_t w, uint8_t* mask, const uint8_t* image, PixelStack& stack,
                uint32_t* region, uint64_t* regionSize, int32_t* hist)
{
    stack.size = 0;
    if (!stack.Push(start)) return false;
    uint64_t n = 0;
    while (stack.size) {
        const uint32_t q = stack.data[--stack.size];
        if (mask[q] & (kBarrier | kVisited)) continue;
        mask[q] |= kVisited;
        ++hist[image[q]];
        region[n++] = q;
        // The frame is a barrier, so every neighbour of a free pixel is inside the image.
        for (const uint32_t next : {q - uint32_t(w), q + uint32_t(w), q - 1, q + 1})
            if (!(mask[next] & (kBarrier | kVisited)) && !stack.Push(next)) return false;
    }
    *regionSize = n;
    return true;
}

int EstimateRegions(const uint8_t* image, int32_t w, int32_t h, uint8_t* mask, int32_t* gain)
{
    const uint64_t n = uint64_t(w) * uint64_t(h), least = n / 64;
    uint32_t* region = static_cast<uint32_t*>(bscAllocate(n, sizeof(uint32_t)));
    PixelStack stack;
    if (!region) {
        bscLogNoMemory(__LINE__);
        return -4001;
    }
    int rc = 0;
    int32_t hist[256] = {};
    for (uint64_t p = 0; p < n && !rc; ++p) {
        if (mask[p] & (kBarrier | kVisited)) continue;
        uint64_t size = 0;
        if (!FillRegion(uint32_t(p), w, mask, image, stack, region, &size, hist)) {
            bscLogNoMemory(__LINE__);
            rc = -4001;
        } else if (size < least) {
            // Too small to judge; most regions are, so only their own bins are cleared.
            for (uint64_t i = 0; i < size; ++i) mask[region[i]] |= kBarrier, hist[image[region[i]]] = 0;
        } else {
            if (const int level = PaperLevel(hist); level > kDarkPaper)
                for (uint64_t i = 0; i < size; ++i)
                    gain[region[i]] = int32_t(int64_t(level) * kUnity / (image[region[i]] + 1));
            std::memset(hist, 0, sizeof(hist));
        }
    }
    FreeMemory(region);
    return rc;
}

// Walks the frame and the line, one pixel per column (flat line) or row (steep line).
template <class Visit>
void ForFrameAndLine(int32_t w, int32_t h, const BSCLine& l, Visit visit)
{
    for (int32_t x = 0; x < w; ++x) visit(x, 0), visit(x, h - 1);
    for (int32_t y = 0; y < h; ++y) visit(0, y), visit(w - 1, y);
    if (l.steep && l.a) {
        for (int32_t y = 0; y < h; ++y) {
            const int64_t x = (-int64_t(l.c) - int64_t(l.b) * y) / l.a;
            if (x >= 0 && x < w) visit(int32_t(x), y);
        }
    } else if (!l.steep && l.b) {
        for (int32_t x = 0; x < w; ++x) {
            const int64_t y = (-int64_t(l.a) * x - l.c) / l.b;
            if (y >= 0 && y < h) visit(x, int32_t(y));
        }
    }
}

// Mean gain of the unflagged pixels of a window (columns x0..x1, rows y0..y1, inclusive);
// the window holds at least one.
int32_t PaperMean(const uint8_t* mask, const int32_t* gain, int32_t w, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int64_t sum = 0, count = 0;
    for (int32_t y = y0; y <= y1; ++y) {
        const uint8_t* m = mask + int64_t(y) * w;
        const int32_t* g = gain + int64_t(y) * w;
        for (int32_t x = x0; x <= x1; ++x)
            if (!(m[x] & kBarrier)) sum += g[x], ++count;
    }
    return int32_t(sum / count);
}

// The nearest paper pixel met so far along each line of the search, and its window's
// mean once asked for.
struct PaperSeen {
    int32_t* at = nullptr;
    int32_t* mean = nullptr;
    bool Reset(int32_t lines)
    {
        if (!at) at = static_cast<int32_t*>(bscAllocate(uint64_t(lines), sizeof(int32_t)));
        if (!mean) mean = static_cast<int32_t*>(bscAllocate(uint64_t(lines), sizeof(int32_t)));
        for (int32_t i = 0; at && mean && i < lines; ++i) at[i] = -1, mean[i] = -1;
        return at && mean;
    }
    ~PaperSeen()
    {
        FreeMemory(at);
        FreeMemory(mean);
    }
};

// Flagged pixels take the gains of the nearest paper before and after them along the
// binding line's direction, each as the mean of a 17 x 17 window reaching away from them.
// Two passes in memory order (forward for the paper before, backward for the paper
// after); the forward pass parks its mean in the gain and its distance in dist.
int FillFlagged(int32_t w, int32_t h, const uint8_t* mask, bool steep, int32_t* gain)
{
    PaperSeen seen;
    const int32_t alongSize = steep ? h : w, lines = steep ? w : h;
    int32_t* dist = static_cast<int32_t*>(bscAllocate(uint64_t(w) * uint64_t(h), sizeof(int32_t)));
    const bool ready = dist && seen.Reset(lines);
    if (!ready) {
        FreeMemory(dist);
        bscLogNoMemory(__LINE__);
        return -4001;
    }
    // Window mean of paper found at along position r of line c, reaching 16 back or on.
    auto windowMean = [&](int32_t line, int32_t r, bool back) {
        const int32_t a0 = back ? (r - 16 < 0 ? 0 : r - 16) : r;
        const int32_t a1 = back ? r : (r + 16 >= alongSize ? alongSize - 1 : r + 16);
        const int32_t c0 = line - 8 < 0 ? 0 : line - 8, c1 = line + 8 >= lines ? lines - 1 : line + 8;
        return steep ? PaperMean(mask, gain, w, c0, a0, c1, a1) : PaperMean(mask, gain, w, a0, c0, a1, c1);
    };
    auto visit = [&](int64_t p, int32_t x, int32_t y, bool back) {
        const int32_t along = steep ? y : x, line = steep ? x : y;
        if (!(mask[p] & kBarrier)) {
            seen.at[line] = along, seen.mean[line] = -1;
            return;
        }
        const int32_t r = seen.at[line];
        if (r >= 0 && seen.mean[line] < 0) seen.mean[line] = windowMean(line, r, !back);
        const int32_t m = r >= 0 ? seen.mean[line] : -1, d = r >= 0 ? (back ? r - along : along - r) : 0;
        if (!back) {
            gain[p] = m, dist[p] = d;
            return;
        }
        const int64_t mb = gain[p], d1 = dist[p];
        if (mb >= 0 && m >= 0)
            gain[p] = int32_t((int64_t(d) * mb + d1 * m) / (d1 + d));
        else
            gain[p] = mb >= 0 ? int32_t(mb) : m >= 0 ? m : kUnity;
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) visit(int64_t(y) * w + x, x, y, false);
    seen.Reset(lines);
    for (int32_t y = h - 1; y >= 0; --y)
        for (int32_t x = w - 1; x >= 0; --x) visit(int64_t(y) * w + x, x, y, true);
    FreeMemory(dist);
    return 0;
}

}  // namespace

void bscDrawLineMask(uint8_t* mask, int32_t width, int32_t height, const BSCLine* line, uint8_t bit,
                     int32_t set)
{
    ForFrameAndLine(width, height, *line, [&](int32_t x, int32_t y) {
        uint8_t& m = mask[int64_t(y) * width + x];
        m = set ? uint8_t(m | bit) : uint8_t(m & ~bit);
    });
}

int32_t bscShadowGainMap(const uint8_t* image, int32_t w, int32_t h, uint8_t* mask, const BSCLine* line,
                         int32_t** gainOut)
{
    const uint64_t n = uint64_t(w) * uint64_t(h);
    if (!*gainOut) *gainOut = static_cast<int32_t*>(bscAllocate(n, sizeof(int32_t)));
    int32_t* gain = *gainOut;
    if (!gain) {
        bscLogNoMemory(__LINE__);
        return -4001;
    }
    for (uint64_t i = 0; i < n; ++i) gain[i] = kUnity;
    bscDrawLineMask(mask, w, h, line, kBarrier, 1);
    if (const int rc = EstimateRegions(image, w, h, mask, gain)) return rc;
    bscDrawLineMask(mask, w, h, line, kBarrier, 0);
    ForFrameAndLine(w, h, *line, [&](int32_t x, int32_t y) { gain[int64_t(y) * w + x] = kUnity; });
    return FillFlagged(w, h, mask, line->steep, gain);
}
