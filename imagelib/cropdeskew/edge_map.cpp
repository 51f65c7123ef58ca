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

struct Thresholds {
    int32_t low, middle, high;
};

Thresholds Grade(int32_t diff, float factor)
{
    return {diff > 4 ? Rnd(float(diff - 4) * factor) : 0, Rnd(float(diff + 1) * factor),
            Rnd(float(diff + 6) * factor)};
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

void FillAcross(const uint8_t* row, int32_t* h, int32_t from, int32_t to)
{
    for (int32_t x = from; x < to; ++x) h[x] = int32_t(row[x + 1]) - int32_t(row[x - 1]);
}

// Strong edges of the four frame columns, from the vertical changes of the row.
void FrameColumns(const int32_t* v, int32_t w, int32_t th, uint8_t* out)
{
    if (w < 3) return;
    if (std::abs(2 * v[0] + v[1]) > th) out[0] |= kEdgeStrong;
    if (std::abs(v[0] + v[1] + v[2]) > th) out[1] |= kEdgeStrong;
    if (std::abs(v[w - 3] + v[w - 2] + v[w - 1]) > th) out[w - 2] |= kEdgeStrong;
    if (std::abs(v[w - 2] + 2 * v[w - 1]) > th) out[w - 1] |= kEdgeStrong;
}

void LuminanceEdges(const Planes& p, const Bands& b, int32_t doDetectHorizontal, int32_t lumDiff,
                    int32_t lumVDiff, int32_t* work)
{
    const int32_t w = p.width;
    const Thresholds tv = Grade(lumDiff, 1.8f);
    const Thresholds tu = Grade(lumVDiff, 2.6f);
    int32_t* v = work;
    int32_t* ring[3] = {work + w, work + 2 * w, work + 3 * w};
    const bool across = doDetectHorizontal && b.s < b.e;
    if (w > 4) {
        FillAcross(p.row(0), ring[0], 2, w - 2);
        if (p.height > 1) FillAcross(p.row(1), ring[1], 2, w - 2);
    }
    for (int32_t y = 1; y + 1 < p.height; ++y) {
        const uint8_t* up = p.row(y - 1);
        const uint8_t* down = p.row(y + 1);
        for (int32_t x = 0; x < w; ++x) v[x] = int32_t(up[x]) - int32_t(down[x]);
        const int32_t* hUp = ring[(y - 1) % 3];
        const int32_t* hMid = ring[y % 3];
        int32_t* hDown = ring[(y + 1) % 3];
        if (across) FillAcross(down, hDown, b.s, b.e);
        uint8_t* out = p.out(y);
        FrameColumns(v, w, tv.high, out);
        for (int32_t x = 2; x < w - 2; ++x) {
            const int32_t s = std::abs(v[x - 1] + v[x] + v[x + 1]);
            uint8_t flag = 0;
            if (s > tv.low) {
                if (s > tv.high)
                    flag = kEdgeStrong;
                else if (s > tv.middle || std::abs(v[x - 2] + v[x] + v[x + 2]) > tv.middle)
                    flag = kEdgeWeak;
            }
            if (!flag && across && x >= b.s && x < b.e) {
                const int32_t r = std::abs(hUp[x] + hMid[x] + hDown[x]);
                if (r > tu.low) {
                    if (r > tu.high) {
                        flag = kEdgeStrong;
                    } else if (r > tu.middle) {
                        flag = kEdgeWeak;
                    } else {
                        const uint8_t* mid = p.row(y);
                        const int32_t right = up[x + 2] + mid[x + 2] + down[x + 2];
                        const int32_t left = up[x - 2] + mid[x - 2] + down[x - 2];
                        if (std::abs(right - left) > tu.middle) flag = kEdgeWeak;
                    }
                }
            }
            out[x] |= flag;
        }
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

bool Differs(const uint8_t* row, int32_t x, int32_t value, int32_t tb) { return std::abs(value - row[x]) > tb; }

void FlatBackingRow(const Planes& p, const Bands& b, const FlatBacking& k, int32_t y)
{
    const int32_t w = p.width;
    uint8_t* out = p.out(y);
    const int32_t leftEnd = std::min(b.s, w - 1);
    for (int32_t x = 0; x < leftEnd; ++x)
        if (std::abs(6 * k.left - BlockSum(p, y - 1, y + 1, x, x + 1)) > k.t6) out[x] |= kEdgeBacking;
    for (int32_t x = std::max(b.e, 1); x < w; ++x)
        if (std::abs(6 * k.right - BlockSum(p, y - 1, y + 1, x - 1, x)) > k.t6) out[x] |= kEdgeBacking;
    const uint8_t* up = p.row(y - 1);
    const uint8_t* mid = p.row(y);
    const uint8_t* down = p.row(y + 1);
    for (int32_t x = b.s; x < b.e; ++x) {
        if ((out[x] & 0xF0) || !Differs(mid, x, k.value, k.tb)) continue;
        const int32_t n = Differs(up, x - 1, k.value, k.tb) + Differs(up, x, k.value, k.tb) +
                          Differs(up, x + 1, k.value, k.tb) + Differs(mid, x - 1, k.value, k.tb) +
                          Differs(mid, x + 1, k.value, k.tb) + Differs(down, x - 1, k.value, k.tb) +
                          Differs(down, x, k.value, k.tb) + Differs(down, x + 1, k.value, k.tb);
        if (n >= 4) out[x] |= kEdgeBacking;
    }
}

void FlatBackingEdges(const Planes& p, const Bands& b, const FlatBacking& k)
{
    if (p.height < 2) return;
    const int32_t last = p.height - 1;
    for (int32_t x = b.s; x < b.e; ++x) {
        if (std::abs(6 * k.value - BlockSum(p, 0, 1, x - 1, x + 1)) > k.t6) p.out(0)[x] |= kEdgeBacking;
    }
    for (int32_t y = 1; y < last; ++y) FlatBackingRow(p, b, k, y);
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

    const uint64_t size = uint64_t(width) * 4 * sizeof(int32_t);
    auto* work = static_cast<int32_t*>(cdcAllocateRetry(nullptr, size));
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
    LuminanceEdges(p, b, doDetectHorizontal, lumDiff, lumVDiff, work);
    if (backing) {
        CDC_LOG(kCdcLogDetail, "[%s:%d] %s Find the edge points of the borders of the image.\n");
        if (isLinePair) {
            LinePairBacking(p, lumDiff, lineBg, lineComBg);
        } else {
            const bool dark = backgroundVal <= 96;
            const FlatBacking k{backgroundVal, backgroundValL, backgroundValR,
                                6 * std::min(lumDiff + (dark ? 30 : 16), 84), std::min(lumDiff + (dark ? 24 : 12), 84)};
            FlatBackingEdges(p, b, k);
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
