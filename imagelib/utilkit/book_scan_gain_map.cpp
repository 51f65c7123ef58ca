// The gain map of a book scan's work image: regions of paper between edges, each lifted
// to its own paper level, and edge pixels given the gains of the paper beside them.
#include <cstring>
#include <initializer_list>

#include "imagelib/interface/services/allocator.h"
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
    for (uint64_t p = 0; p < n && !rc; ++p) {
        if (mask[p] & (kBarrier | kVisited)) continue;
        int32_t hist[256] = {};
        uint64_t size = 0;
        if (!FillRegion(uint32_t(p), w, mask, image, stack, region, &size, hist)) {
            bscLogNoMemory(__LINE__);
            rc = -4001;
        } else if (size < least) {
            for (uint64_t i = 0; i < size; ++i) mask[region[i]] |= kBarrier;  // too small to judge
        } else if (const int level = PaperLevel(hist); level > kDarkPaper) {
            for (uint64_t i = 0; i < size; ++i)
                gain[region[i]] = int32_t(int64_t(level) * kUnity / (image[region[i]] + 1));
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

// Sums of the unflagged pixels' gains and their count over any rectangle.
struct PaperSums {
    int64_t* sum = nullptr;
    int64_t* count = nullptr;
    int32_t stride = 0;
    bool Build(const uint8_t* mask, const int32_t* gain, int32_t w, int32_t h)
    {
        stride = w + 1;
        const uint64_t cells = uint64_t(w + 1) * uint64_t(h + 1);
        sum = static_cast<int64_t*>(bscAllocate(cells, sizeof(int64_t), true));
        count = static_cast<int64_t*>(bscAllocate(cells, sizeof(int64_t), true));
        if (!sum || !count) return false;
        for (int32_t y = 0; y < h; ++y) {
            int64_t rowSum = 0, rowCount = 0;
            for (int32_t x = 0; x < w; ++x) {
                const int64_t p = int64_t(y) * w + x;
                if (!(mask[p] & kBarrier)) rowSum += gain[p], ++rowCount;
                const int64_t at = int64_t(y + 1) * stride + x + 1;
                sum[at] = sum[at - stride] + rowSum;
                count[at] = count[at - stride] + rowCount;
            }
        }
        return true;
    }
    // Mean over columns x0..x1 and rows y0..y1 (inclusive); the window holds at least one.
    int32_t Mean(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
    {
        auto box = [&](const int64_t* t) {
            return t[int64_t(y1 + 1) * stride + x1 + 1] - t[int64_t(y0) * stride + x1 + 1] -
                   t[int64_t(y1 + 1) * stride + x0] + t[int64_t(y0) * stride + x0];
        };
        return int32_t(box(sum) / box(count));
    }
    ~PaperSums()
    {
        FreeMemory(sum);
        FreeMemory(count);
    }
};

// Flagged pixels take the gains of the nearest paper before and after them along the
// binding line's direction, each as the mean of a 17 x 17 window reaching away from them.
int FillFlagged(int32_t w, int32_t h, const uint8_t* mask, bool steep, int32_t* gain)
{
    PaperSums sums;
    if (!sums.Build(mask, gain, w, h)) {
        bscLogNoMemory(__LINE__);
        return -4001;
    }
    // Along = the direction of the search; across = the other one.
    const int32_t alongSize = steep ? h : w, acrossSize = steep ? w : h;
    const int64_t alongStep = steep ? w : 1, acrossStep = steep ? 1 : w;
    int32_t* next = static_cast<int32_t*>(bscAllocate(uint64_t(alongSize), sizeof(int32_t)));
    if (!next) {
        bscLogNoMemory(__LINE__);
        return -4001;
    }
    auto mean = [&](int32_t along0, int32_t along1, int32_t across) {
        const int32_t a0 = across - 8 < 0 ? 0 : across - 8, a1 = across + 8 >= acrossSize ? acrossSize - 1 : across + 8;
        return steep ? sums.Mean(a0, along0, a1, along1) : sums.Mean(along0, a0, along1, a1);
    };
    for (int32_t c = 0; c < acrossSize; ++c) {
        const uint8_t* m = mask + c * acrossStep;
        int32_t* g = gain + c * acrossStep;
        for (int32_t i = alongSize - 1, after = -1; i >= 0; --i) {
            next[i] = after;
            if (!(m[i * alongStep] & kBarrier)) after = i;
        }
        for (int32_t i = 0, before = -1; i < alongSize; ++i) {
            if (!(m[i * alongStep] & kBarrier)) {
                before = i;
                continue;
            }
            const int32_t after = next[i];
            int32_t value = kUnity;
            if (before >= 0 && after >= 0) {
                const int64_t d1 = i - before, d2 = after - i;
                const int64_t mb = mean(before - 16 < 0 ? 0 : before - 16, before, c);
                const int64_t ma = mean(after, after + 16 >= alongSize ? alongSize - 1 : after + 16, c);
                value = int32_t((d2 * mb + d1 * ma) / (d1 + d2));
            } else if (before >= 0) {
                value = mean(before - 16 < 0 ? 0 : before - 16, before, c);
            } else if (after >= 0) {
                value = mean(after, after + 16 >= alongSize ? alongSize - 1 : after + 16, c);
            }
            g[i * alongStep] = value;
        }
    }
    FreeMemory(next);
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
