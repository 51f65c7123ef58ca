/*
 * Turns a page window into a black-and-white bitmap in two steps. The first samples a gray
 * histogram and derives from it the band of grays that counts as ink; the second samples the
 * window again and writes mark or fill for each pixel. Both share the per-kind pixel readers and
 * the clamping to the page. The second step relies on the histogram of the first, even when it is
 * given another band.
 */
#include "imagelib/orientation/region_binarize.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Gray of pixel x of a row of a page of one kind; the row from RowOf<Kind>.
template <int Kind>
const uint8_t* RowOf(const AOPage& p, int32_t y)
{
    if (Kind == 1) return p.pixels + int64_t(y) * p.bytesPerLine;
    constexpr int bytes = Kind == 2 ? 1 : Kind == 4 ? 3 : 4;
    // Only kind 1 uses bytesPerLine; the other kinds have rows packed at width times pixel size.
    // Kind 16 skips the first byte of each 4-byte pixel.
    return p.pixels + int64_t(y) * p.width * bytes + (Kind == 16 ? 1 : 0);
}

template <int Kind>
int32_t GrayOf(const uint8_t* row, int32_t x)
{
    // The highest bit is the leftmost pixel: x = 10 is bit 5 of byte 1.
    if (Kind == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
    if (Kind == 2) return row[x];
    const uint8_t* px = row + int64_t(x) * (Kind == 4 ? 3 : 4);
    // The weights add up to 32, so the shift by 5 keeps full white at 255.
    return (10 * px[0] + 19 * px[1] + 3 * px[2]) >> 5;
}

// Calls f(kind constant) for a known kind; false for any other.
template <typename F>
bool WithKind(int32_t kind, F&& f)
{
    // Passing the kind as a type makes it a template argument inside f, so pixel loops are built
    // per kind instead of testing it at each pixel.
    switch (kind) {
    case 1: f(std::integral_constant<int, 1>{}); return true;
    case 2: f(std::integral_constant<int, 2>{}); return true;
    case 4: f(std::integral_constant<int, 4>{}); return true;
    case 8: f(std::integral_constant<int, 8>{}); return true;
    case 16: f(std::integral_constant<int, 16>{}); return true;
    default: return false;
    }
}

}  // namespace

int32_t AOGrayAt(const AOPage& p, int32_t x, int32_t y)
{
    int32_t g = 0;
    WithKind(p.kind, [&](auto k) { g = GrayOf<k.value>(RowOf<k.value>(p, y), x); });
    return g;
}

namespace {

// A window wholly off the page comes out with its far edge before its near one, so the sampling
// loops run zero times.
AORect Clamped(const AORegion& w, const AOPage& p)
{
    return {std::max(w.left, 0), std::max(w.top, 0), std::min(w.right, p.width - 1), std::min(w.bottom, p.height - 1)};
}

// Ten iterations of the mean-of-means threshold; the counts of the last iteration.
int32_t MeanThreshold(const int32_t* h, int64_t& dark, int64_t& light)
{
    // Equal counts at grays 20 and 200 settle at 110. A side without pixels has mean 0: a window
    // all at gray 50 gives 25, and its pixels then count as light.
    int32_t t = 128;
    for (int it = 0; it < 10; ++it) {
        int64_t n0 = 0, s0 = 0, n1 = 0, s1 = 0;
        for (int i = 0; i < 256; ++i) (i < t ? (n0 += h[i], s0 += int64_t(i) * h[i]) : (n1 += h[i], s1 += int64_t(i) * h[i]));
        dark = n0;
        light = n1;
        t = int32_t(((n0 ? s0 / n0 : 0) + (n1 ? s1 / n1 : 0)) >> 1);
    }
    return t;
}

// Walks down from the peak to an empty bin, to the last bin before a rise, or to a plateau below
// half the peak's height. The early return and the stop at 2 keep h[c - 2] within the array;
// RightFoot does the same towards 255.
int32_t LeftFoot(const int32_t* h, int32_t peak)
{
    if (peak < 2) return 0;
    for (int32_t c = peak;; --c) {
        const int32_t b = h[c - 1];
        if (b == 0) return c - 1;
        if (b > h[c]) return c;
        if (h[c] < (h[peak] >> 1) && b == h[c] && b <= h[c - 2]) return c;
        if (c == 2) return 0;
    }
}

int32_t RightFoot(const int32_t* h, int32_t peak)
{
    if (peak > 253) return 255;
    for (int32_t c = peak;; ++c) {
        const int32_t b = h[c + 1];
        if (b == 0) return c + 1;
        if (b > h[c]) return c;
        if (h[c] < (h[peak] >> 1) && b == h[c] && b <= h[c + 2]) return c;
        if (c == 253) return 255;
    }
}

// One gray row read without gaps: grays strictly between low and high become the mark,
// as one unsigned range test the compiler runs many pixels at a time.
void MarkGrayBand(const uint8_t* gray, uint8_t* out, int32_t n, int32_t low, int32_t high, uint8_t mark,
                  uint8_t fill)
{
    const int32_t first = std::max(low + 1, 0), last = std::min(high - 1, 255);
    if (first > last) {
        std::memset(out, fill, size_t(std::max(n, 0)));
        return;
    }
    const uint8_t base = uint8_t(first), span = uint8_t(last - first);
    // Grays below the band wrap round to large values: with grays 100..150, 99 becomes 255 and 151
    // becomes 51, both above the span of 50.
    for (int32_t x = 0; x < n; ++x) out[x] = uint8_t(gray[x] - base) <= span ? mark : fill;
}

}  // namespace

// Each pass reads a copy, so no bin sees its neighbour's new value. Division rounds down, which
// clears sparse grays: a lone count of 1 is gone after one pass.
void AOSmoothHistogram(int32_t* h)
{
    int32_t prev[256];
    for (int pass = 0; pass < 20; ++pass) {
        std::memcpy(prev, h, sizeof prev);
        for (int i = 1; i < 255; ++i) h[i] = (prev[i - 1] + 2 * prev[i] + prev[i + 1]) >> 2;
        h[0] = (2 * prev[0] + prev[1]) / 3;
        h[255] = (2 * prev[255] + prev[254]) / 3;
    }
}

// Equal neighbours form a plateau, and its middle is the reported position: a top over grays
// 10..14 gives 12. The first of equally high peaks wins, and a flat histogram gives 127 as both
// peak and valley. Valleys come out in rising order, on which AOPeakBounds relies. The result can
// be -1.
int32_t AOHistogramPeaks(const int32_t* h, int32_t* valleys, int32_t* valleyCount)
{
    enum { None, Rising, Falling } walk = None;
    int32_t b = 0, best = -1, vc = 0;
    auto peak = [&](int32_t at) {
        if (best < 0 || h[at] > h[best]) best = at;
    };
    for (int32_t i = 0; i < 254; ++i) {
        if (h[i] < h[i + 1]) {
            if (walk != Rising) valleys[vc++] = (b + i) >> 1;
            walk = Rising;
            b = i + 1;
        } else if (h[i] > h[i + 1]) {
            if (walk != Falling) peak((b + i) >> 1);
            walk = Falling;
            b = i + 1;
        }
    }
    const int32_t end = (b + 255) >> 1;
    if (h[254] > h[255]) {
        if (walk != Rising) valleys[vc++] = end;
    } else if (walk != Falling) {
        peak(end);
        if (h[254] == h[255] && walk != Rising) valleys[vc++] = end;
    }
    *valleyCount = vc;
    return best;
}

// A foot on an empty bin stands. Any other is moved halfway to the nearest valley on its side, or
// to the end of the scale if there is none: foot 90 and valley 70 give 80.
void AOPeakBounds(const int32_t* h, int32_t peak, const int32_t* valleys, int32_t valleyCount, int32_t* left,
                  int32_t* right)
{
    int32_t l = LeftFoot(h, peak), r = RightFoot(h, peak);
    int32_t lower = 0, upper = 255;
    for (int32_t i = 0; i < valleyCount; ++i) {
        if (valleys[i] < peak) lower = valleys[i];
        if (valleys[i] > peak && upper == 255) upper = valleys[i];
    }
    if (h[l] != 0) l = (l + lower) >> 1;
    if (h[r] != 0) r = (r + upper) >> 1;
    *left = l, *right = r;
}

// Adds to the window's histogram, so the counts must start at zero. An unknown kind returns -1 and
// leaves the window unchanged.
int AORegionHistogram(const AOPage& p, int32_t s, AORegion& w)
{
    if (p.kind != 1 && p.kind != 2 && p.kind != 4 && p.kind != 8 && p.kind != 16) return -1;
    const AORect c = Clamped(w, p);
    // Gray and colour pages are sampled at every third bitmap pixel each way, about a ninth of the
    // pixels.
    const int32_t step = p.kind == 1 ? s : 3 * s;
    WithKind(p.kind, [&](auto k) {
        for (int32_t y = c.top; y <= c.bottom; y += step) {
            const uint8_t* row = RowOf<k.value>(p, y);
            for (int32_t x = c.left; x <= c.right; x += step) ++w.histogram[GrayOf<k.value>(row, x)];
        }
    });
    if (p.kind == 1) {
        w.bandLow = w.histogram[0] > w.histogram[255] ? 128 : -1;
        w.bandHigh = w.histogram[0] > w.histogram[255] ? 256 : 128;
        return 0;
    }
    int32_t h[256], valleys[256], vc = 0;
    std::memcpy(h, w.histogram, sizeof h);
    AOSmoothHistogram(h);
    const int32_t peak = AOHistogramPeaks(h, valleys, &vc);
    int64_t dark = 0, light = 0;
    const int32_t t = MeanThreshold(w.histogram, dark, light);
    // With over 90 percent of the samples dark, the band takes the light grays as ink, otherwise
    // the dark ones.
    const bool darkPage = double(dark) > 0.9 * double(dark + light);
    if (peak >= 0) {
        int32_t left, right;
        AOPeakBounds(h, peak, valleys, vc, &left, &right);
        // The peak's bounds serve only if the threshold lies between them. On a light page with
        // bounds 120 and 250, t = 150 gives grays 0..119; with bounds 180 and 250 the threshold
        // itself is the limit, giving 0..149.
        if (left < t && t < right) {
            w.bandLow = darkPage ? right : -1;
            w.bandHigh = darkPage ? 256 : left;
            return 0;
        }
    }
    w.bandLow = darkPage ? t : -1;
    w.bandHigh = darkPage ? 256 : t;
    return 0;
}

// Needs s of at least 1 and a bitmap of kAOBitmapSide squared bytes. Result 3 leaves the bitmap
// untouched.
int AOBinarizeRegion(const AOPage& p, int32_t s, const AORegion& w, uint8_t* bitmap, int32_t low, int32_t high,
                     uint8_t polarity)
{
    int64_t in = 0, out = 0;
    for (int32_t i = 0; i < 256; ++i) {
        const bool inBand = polarity ? (i <= low || i >= high) : (i > low && i < high);
        (inBand ? in : out) += w.histogram[i];
    }
    // At least 10 samples are needed on each side of the band. Polarity only swaps the two counts,
    // so it does not alter this test.
    if (in <= 9 || out <= 9) return 3;
    const uint8_t fill = polarity ? 255 : 0, mark = polarity ? 0 : 255;
    const AORect c = Clamped(w, p);
    // Rounding down keeps the last sample inside the window: 1000 rows at s = 3 give 333, the last
    // at offset 996.
    const int32_t rows = std::clamp((c.bottom - c.top + 1) / s, 0, kAOBitmapSide);
    const int32_t cols = std::clamp((c.right - c.left + 1) / s, 0, kAOBitmapSide);
    // Every sample below is written; only the rest of the bitmap needs the fill.
    for (int32_t y = 0; y < rows; ++y) std::memset(bitmap + y * kAOBitmapSide + cols, fill, size_t(kAOBitmapSide - cols));
    std::memset(bitmap + rows * kAOBitmapSide, fill, size_t(kAOBitmapSide - rows) * kAOBitmapSide);
    // What each gray becomes: the mark or the fill.
    uint8_t become[256];
    // On kind 1 pages gray 0 takes the mark whatever the band; there the band matters only for the
    // count test above.
    for (int32_t g = 0; g < 256; ++g) become[g] = (p.kind == 1 ? g == 0 : (g > low && g < high)) ? mark : fill;
    const bool known = WithKind(p.kind, [&](auto k) {
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* row = RowOf<k.value>(p, c.top + y * s);
            uint8_t* out = bitmap + y * kAOBitmapSide;
            if (k.value == 2 && s == 1)
                MarkGrayBand(row + c.left, out, cols, low, high, mark, fill);
            else
                for (int32_t x = 0, gx = c.left; x < cols; ++x, gx += s) out[x] = become[GrayOf<k.value>(row, gx)];
        }
    });
    // A page of unknown kind reads as gray 0 everywhere.
    for (int32_t y = 0; !known && y < rows; ++y) std::memset(bitmap + y * kAOBitmapSide, become[0], size_t(cols));
    // Comes last because it overwrites samples: the outermost pixels are 0 in either polarity, so
    // no pixel of 255 touches the edge.
    for (int32_t i = 0; i < kAOBitmapSide; ++i) {
        bitmap[i] = bitmap[(kAOBitmapSide - 1) * kAOBitmapSide + i] = 0;
        bitmap[i * kAOBitmapSide] = bitmap[i * kAOBitmapSide + kAOBitmapSide - 1] = 0;
    }
    return 0;
}
