// Luminance, backing and colour edges of the 100-dpi sample image.
//
// Method: per row, the change down the page V(y,x) = P(y-1,x) - P(y+1,x) is summed over
// three neighbouring columns and graded against low, middle and high thresholds from the
// backing's luminance difference; the across change H(y,x) = P(y,x+1) - P(y,x-1) is
// kept for three rows in a ring and graded the same way in the main band. Rows 0 and
// height - 1 get no luminance edges. Works for maps of 3 × 3 pixels and more; smaller
// maps only get the tests that fit.
#include "imagelib/cropdeskew/edge_map.h"

#include <algorithm>
#include <cstdlib>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

namespace {

// Truncation of a + 0.5 towards zero.
inline int32_t Rnd(float a) { return int32_t(a + 0.5f); }

// Thresholds in 16 bits: the sums they are compared with stay within ±765, so a limit
// beyond the 16-bit range compares the same.
struct Thresholds {
    int16_t low, middle, high;
};

int16_t Limit16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

Thresholds Grade(int32_t diff, float factor)
{
    return {Limit16(diff > 4 ? Rnd(float(diff - 4) * factor) : 0), Limit16(Rnd(float(diff + 1) * factor)),
            Limit16(Rnd(float(diff + 6) * factor))};
}

bool BadImage(const void* image, int32_t width, int32_t height, int32_t step)
{
    return !image || width <= 0 || height <= 0 || step <= 0;
}

int WrongParameters()
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
    return kCdcWrongParameters;
}

// Views of the source and the map with their strides.
struct Planes {
    const uint8_t* src;
    int32_t srcStep;
    uint8_t* map;
    int32_t mapStep;
    int32_t width, height;

    const uint8_t* row(int32_t y) const { return src + int64_t(y) * srcStep; }
    uint8_t* out(int32_t y) const { return map + int64_t(y) * mapStep; }
};

// The column bands: side bands [2, s) and [e, width - 2), main band [s, e).
struct Bands {
    int32_t s, e;
};

void FillAcross(const uint8_t* row, int16_t* h, int32_t from, int32_t to)
{
    for (int32_t x = from; x < to; ++x) h[x] = int16_t(row[x + 1] - row[x - 1]);
}

// Strong edges of the four frame columns, from the vertical changes of the row.
void FrameColumns(const int16_t* v, int32_t w, int32_t th, uint8_t* out)
{
    if (w < 3) return;
    if (std::abs(2 * v[0] + v[1]) > th) out[0] |= kEdgeStrong;
    if (std::abs(v[0] + v[1] + v[2]) > th) out[1] |= kEdgeStrong;
    if (std::abs(v[w - 3] + v[w - 2] + v[w - 1]) > th) out[w - 2] |= kEdgeStrong;
    if (std::abs(v[w - 2] + 2 * v[w - 1]) > th) out[w - 1] |= kEdgeStrong;
}

// Grade of a summed change: strong above the high threshold, weak above the middle one
// (or above the low one with a wide sum above the middle one), else nothing. Written
// without branches so the row loops vectorise.
inline uint8_t GradeSum(int16_t s, int16_t wide, const Thresholds& t)
{
    const bool strong = s > t.high;
    const bool weak = (s > t.low) & !strong & ((s > t.middle) | (wide > t.middle));
    return uint8_t((strong ? kEdgeStrong : 0) | (weak ? kEdgeWeak : 0));
}

// |a + b + c| of three 16-bit values kept in 16 bits (the sums stay within ±765).
inline int16_t AbsSum16(int16_t a, int16_t b, int16_t c)
{
    const int16_t s = int16_t(a + b + c);
    return int16_t(s < 0 ? -s : s);
}

// Work rows of the luminance pass: V of the row, the column sums of three rows, the
// vertical grades, and the ring of three H rows.
struct LumaWork {
    int16_t* v;
    int16_t* colSum;
    uint8_t* grade;
    int16_t* ring[3];

    static uint64_t bytes(int32_t w) { return uint64_t(w) * (5 * sizeof(int16_t) + 1); }
    explicit LumaWork(void* block, int32_t w)
    {
        auto* p = static_cast<int16_t*>(block);
        v = p;
        colSum = p + w;
        ring[0] = p + 2 * w;
        ring[1] = p + 3 * w;
        ring[2] = p + 4 * w;
        grade = reinterpret_cast<uint8_t*>(p + 5 * w);
    }
};

void LuminanceEdges(const Planes& p, const Bands& b, int32_t doDetectHorizontal, int32_t lumDiff,
                    int32_t lumVDiff, LumaWork& k)
{
    const int32_t w = p.width;
    const Thresholds tv = Grade(lumDiff, 1.8f);
    const Thresholds tu = Grade(lumVDiff, 2.6f);
    const bool across = doDetectHorizontal && b.s < b.e;
    if (w > 4) {
        FillAcross(p.row(0), k.ring[0], 2, w - 2);
        if (p.height > 1) FillAcross(p.row(1), k.ring[1], 2, w - 2);
    }
    for (int32_t y = 1; y + 1 < p.height; ++y) {
        const uint8_t* up = p.row(y - 1);
        const uint8_t* mid = p.row(y);
        const uint8_t* down = p.row(y + 1);
        int16_t* v = k.v;
        for (int32_t x = 0; x < w; ++x) v[x] = int16_t(up[x] - down[x]);
        uint8_t* out = p.out(y);
        FrameColumns(v, w, tv.high, out);
        for (int32_t x = 2; x < w - 2; ++x)
            k.grade[x] = GradeSum(AbsSum16(v[x - 1], v[x], v[x + 1]), AbsSum16(v[x - 2], v[x], v[x + 2]), tv);
        if (across) {
            const int16_t* hUp = k.ring[(y - 1) % 3];
            const int16_t* hMid = k.ring[y % 3];
            int16_t* hDown = k.ring[(y + 1) % 3];
            FillAcross(down, hDown, b.s, b.e);
            int16_t* c = k.colSum;
            for (int32_t x = b.s - 2; x < b.e + 2; ++x) c[x] = int16_t(up[x] + mid[x] + down[x]);
            for (int32_t x = b.s; x < b.e; ++x) {
                const uint8_t h = GradeSum(AbsSum16(hUp[x], hMid[x], hDown[x]), AbsSum16(c[x + 2], int16_t(-c[x - 2]), 0), tu);
                k.grade[x] = k.grade[x] ? k.grade[x] : h;
            }
        }
        for (int32_t x = 2; x < w - 2; ++x) out[x] |= k.grade[x];
    }
}

// Against a line-pair backing every pixel pair down the page is compared with both
// background lines.
void LinePairBacking(const Planes& p, int32_t lumDiff, const int32_t* lineBg, const int32_t* lineComBg)
{
    const int32_t t2 = 2 * std::min(lumDiff + 4, 84);
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* a = p.row(y == 0 ? 0 : y - 1);
        const uint8_t* c = p.row(y == 0 ? std::min(1, p.height - 1) : y);
        uint8_t* out = p.out(y);
        for (int32_t x = 0; x < p.width; ++x) {
            const int32_t sum = int32_t(a[x]) + int32_t(c[x]);
            if (std::abs(sum - 2 * lineBg[x]) > t2 && std::abs(sum - 2 * lineComBg[x]) > t2) out[x] |= kEdgeBacking;
        }
    }
}

// Sum of a block of rows [y0, y1] and columns [x0, x1].
int32_t BlockSum(const Planes& p, int32_t y0, int32_t y1, int32_t x0, int32_t x1)
{
    int32_t sum = 0;
    for (int32_t y = y0; y <= y1; ++y) {
        const uint8_t* row = p.row(y);
        for (int32_t x = x0; x <= x1; ++x) sum += row[x];
    }
    return sum;
}

struct FlatBacking {
    int32_t value, left, right;
    int32_t t6, tb;
};

// The main-band test counts the pixels that differ from the backing in the 3 × 3
// block; `diff` holds three rows of 0/1 values, `count` their column sums.
void FlatBackingRow(const Planes& p, const Bands& b, const FlatBacking& k, int32_t y, uint8_t* const diff[3],
                    uint8_t* count)
{
    const int32_t w = p.width;
    uint8_t* out = p.out(y);
    const int32_t leftEnd = std::min(b.s, w - 1);
    for (int32_t x = 0; x < leftEnd; ++x)
        if (std::abs(6 * k.left - BlockSum(p, y - 1, y + 1, x, x + 1)) > k.t6) out[x] |= kEdgeBacking;
    for (int32_t x = std::max(b.e, 1); x < w; ++x)
        if (std::abs(6 * k.right - BlockSum(p, y - 1, y + 1, x - 1, x)) > k.t6) out[x] |= kEdgeBacking;
    if (b.s >= b.e) return;
    const uint8_t* down = p.row(y + 1);
    uint8_t* dDown = diff[(y + 1) % 3];
    for (int32_t x = b.s - 1; x <= b.e; ++x) dDown[x] = std::abs(k.value - int32_t(down[x])) > k.tb;
    const uint8_t* dUp = diff[(y - 1) % 3];
    const uint8_t* dMid = diff[y % 3];
    for (int32_t x = b.s - 1; x <= b.e; ++x) count[x] = uint8_t(dUp[x] + dMid[x] + dDown[x]);
    for (int32_t x = b.s; x < b.e; ++x) {
        const int32_t n = count[x - 1] + count[x] + count[x + 1] - dMid[x];
        const bool hit = dMid[x] && n >= 4 && !(out[x] & 0xF0);
        out[x] |= hit ? kEdgeBacking : 0;
    }
}

void FlatBackingEdges(const Planes& p, const Bands& b, const FlatBacking& k, uint8_t* const diff[3], uint8_t* count)
{
    if (p.height < 2) return;
    const int32_t last = p.height - 1;
    if (b.s < b.e)
        for (int32_t r = 0; r < 2; ++r)
            for (int32_t x = b.s - 1; x <= b.e; ++x) diff[r][x] = std::abs(k.value - int32_t(p.row(r)[x])) > k.tb;
    for (int32_t x = b.s; x < b.e; ++x) {
        if (std::abs(6 * k.value - BlockSum(p, 0, 1, x - 1, x + 1)) > k.t6) p.out(0)[x] |= kEdgeBacking;
    }
    for (int32_t y = 1; y < last; ++y) FlatBackingRow(p, b, k, y, diff, count);
    for (int32_t x = b.s; x < b.e; ++x) {
        if (std::abs(6 * k.value - BlockSum(p, last - 1, last, x - 1, x + 1)) > k.t6) p.out(last)[x] |= kEdgeBacking;
    }
}

}  // namespace

int cdcGetDocEdges(int32_t doUseBackgroundLum, int32_t doDetectHorizontal, int32_t isBgUniform, int32_t sideRange,
                   const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep, uint8_t* map,
                   int32_t width, int32_t height, int32_t mapStep, int32_t isBgValid, int32_t backgroundVal,
                   int32_t lumDiff, int32_t lumVDiff, int32_t backgroundValL, int32_t backgroundValR,
                   int32_t isLinePair, const int32_t* lineBg, const int32_t* lineComBg)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s srcImage=%p\n", static_cast<const void*>(src));
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s dstImage=%p\n", static_cast<void*>(map));
    const bool backing = isBgValid && doUseBackgroundLum;
    // The source is read with the map's size, so it must be at least that large.
    if (BadImage(src, srcWidth, srcHeight, srcStep) || BadImage(map, width, height, mapStep) ||
        srcWidth < width || srcHeight < height || srcStep < width || mapStep < width ||
        (backing && isLinePair && (!lineBg || !lineComBg)))
        return WrongParameters();

    const uint64_t size = LumaWork::bytes(width);
    auto* work = static_cast<int16_t*>(cdcAllocateRetry(nullptr, size));
    if (!work) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
        return kCdcNoMemory;
    }
    const Planes p{src, srcStep, map, mapStep, width, height};
    Bands b;
    b.s = isBgUniform ? 2 : std::max(sideRange, 2);
    b.s = std::min(b.s, width);
    b.e = width - b.s;  // at most width - 2, so the main band keeps off the frame columns
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s Edge detection.\n");
    LumaWork luma(work, width);
    LuminanceEdges(p, b, doDetectHorizontal, lumDiff, lumVDiff, luma);
    if (backing) {
        CDC_LOG(kCdcLogDetail, "[%s:%d] %s Find the edge points of the borders of the image.\n");
        if (isLinePair) {
            LinePairBacking(p, lumDiff, lineBg, lineComBg);
        } else {
            const bool dark = backgroundVal <= 96;
            const FlatBacking k{backgroundVal, backgroundValL, backgroundValR,
                                6 * std::min(lumDiff + (dark ? 30 : 16), 84), std::min(lumDiff + (dark ? 24 : 12), 84)};
            // The luminance rows are free again: three difference rows and their sums.
            uint8_t* diff[3] = {luma.grade, reinterpret_cast<uint8_t*>(luma.ring[0]),
                                reinterpret_cast<uint8_t*>(luma.ring[1])};
            FlatBackingEdges(p, b, k, diff, reinterpret_cast<uint8_t*>(luma.colSum));
        }
    }
    cdcFree(work, "pLinePtV");
    CDC_LOG(kCdcLogCall, "[%s:%d] %s MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

int cdcGetDocEdgesV(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep, uint8_t* map,
                    int32_t width, int32_t height, int32_t mapStep, int32_t isBgValid, int32_t backgroundVal,
                    int32_t lumDiff, int32_t isLinePair)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    if (BadImage(src, srcWidth, srcHeight, srcStep) || BadImage(map, width, height, mapStep) ||
        srcWidth < width || srcHeight < height || srcStep < width || mapStep < width)
        return WrongParameters();
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s Edge detection on V direction.\n");
    const Thresholds t = Grade(lumDiff, 0.9f);
    const bool bright = !isLinePair && isBgValid;
    const int32_t brightLimit = std::max(78, backgroundVal + lumDiff + 26);
    const Planes p{src, srcStep, map, mapStep, width, height};
    for (int32_t y = 1; y + 1 < height; ++y) {
        const uint8_t* up = p.row(y - 1);
        const uint8_t* mid = p.row(y);
        const uint8_t* down = p.row(y + 1);
        uint8_t* out = p.out(y);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t d = std::abs(int32_t(up[x]) - int32_t(down[x]));
            if (d > t.low) {
                if (d > t.high)
                    out[x] |= kEdgeStrong;
                else if (d > t.middle)
                    out[x] |= kEdgeWeak;
            }
            if (bright && mid[x] > brightLimit) out[x] |= kEdgeBacking;
        }
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

int cdcGetDocEdgesChrominance(const uint8_t* chr, int32_t width, int32_t height, int32_t chrStep, uint8_t* map,
                              int32_t mapWidth, int32_t mapHeight, int32_t mapStep, int32_t chrDiff)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    if (BadImage(chr, width, height, chrStep) || BadImage(map, mapWidth, mapHeight, mapStep)) return WrongParameters();
    // Only where both images have pixels.
    const int32_t w = std::min({width, mapWidth, chrStep, mapStep});
    const int32_t h = std::min(height, mapHeight);
    auto row = [&](int32_t y) { return chr + int64_t(std::clamp(y, 0, h - 1)) * chrStep; };
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* up = row(y - 1);
        const uint8_t* mid = row(y);
        const uint8_t* down = row(y + 1);
        uint8_t* out = map + int64_t(y) * mapStep;
        auto above = [&](const uint8_t* r, int32_t x) { return r[x] > chrDiff ? 1 : 0; };
        for (int32_t x = 0; x < w; ++x) {
            if (mid[x] <= chrDiff || (out[x] & kEdgeColour)) continue;
            int32_t n = (up[x] > chrDiff || down[x] > chrDiff) ? 1 : 0;
            if (x > 0) n += above(up, x - 1) + above(mid, x - 1) + above(down, x - 1);
            if (x + 1 < w) n += above(up, x + 1) + above(mid, x + 1) + above(down, x + 1);
            const int32_t need = (x == 0 || x + 1 == w) ? 2 : 3;
            if (n >= need) out[x] |= kEdgeColour;
        }
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}
