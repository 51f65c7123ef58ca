// Band detection per position and the smoothing of the depth profile along the edge.
#include "imagelib/cropdeskew/dark_rim_depths.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

namespace {

// The working arrays of one edge, one cell per position.
struct Profile {
    int32_t n;
    int32_t* detected;
    int32_t* work;
    int32_t* limited;  // the working depth once limited to lim + E
    int32_t* lim;
    uint8_t* smooth;   // 1 while the position takes part in the median smoothing

    int32_t at(const int32_t* a, int32_t i) const { return a[std::clamp(i, 0, n - 1)]; }
    // The cells of each array; none for a negative count.
    size_t cells() const { return n > 0 ? size_t(n) : 0; }
};

class BandSearch {
public:
    BandSearch(const DarkRimPixels& p, const DarkRimLengths& l) : px(p), L(l), thr(p.t.threshold) {}

    int32_t depth(int32_t i, int32_t lim) const
    {
        const int32_t scanEnd = std::min(L.E + lim + L.J, px.e.acrossLimit);
        const int32_t d = px.gray() ? grayEnd(i, scanEnd) : colourEnd(i, scanEnd);
        return d == 0 ? 0 : std::min(d + L.m1, px.e.acrossLimit);
    }

private:
    const DarkRimPixels& px;
    const DarkRimLengths& L;
    int32_t thr;

    // Pixels beyond the far side are never read and count as bright.
    bool brightAt(int32_t i, int32_t d) const { return d >= px.e.acrossLimit || px.lumaAt(i, d) >= thr; }

    int32_t grayEnd(int32_t i, int32_t scanEnd) const
    {
        bool seenDark = false, inStretch = false;
        int32_t stretchesAfterDark = 0, stretch = 0;
        for (int32_t d = 0; d < scanEnd; ++d) {
            if (px.lumaAt(i, d) < thr + 8) {
                seenDark = true, inStretch = false;
                continue;
            }
            if (!inStretch) {
                inStretch = true, stretch = 0;
                if (seenDark && ++stretchesAfterDark > 1) return d;
            }
            if (++stretch > L.k1 + 1) return d;
            bool allBright = true;
            for (int32_t k = 0; k <= L.k1 && allBright; ++k) allBright = brightAt(i, d + k);
            if (allBright) return d;
        }
        return scanEnd;
    }

    // Channel c averaged along the edge as (previous + next + 2 × this) / 4.
    int32_t smoothed(int32_t i, int32_t d, int c) const
    {
        const int32_t a = px.value(px.at(px.clampPos(i - 1), d), c);
        const int32_t b = px.value(px.at(i, d), c);
        const int32_t z = px.value(px.at(px.clampPos(i + 1), d), c);
        return (a + z + 2 * b) / 4;
    }
    bool neutral(int32_t i, int32_t d, int32_t y) const
    {
        const int32_t spread = cdcChromaSpread(smoothed(i, d, 0), smoothed(i, d, 1), smoothed(i, d, 2));
        return spread <= (y <= 23 ? 19 : 29);
    }

    int32_t colourEnd(int32_t i, int32_t scanEnd) const
    {
        bool toleratedSinceDark = false;
        for (int32_t d = 0; d < scanEnd; ++d) {
            const int32_t y = px.lumaAt(i, d);
            const bool dark = y < thr + 8;
            if (!dark) {
                if (toleratedSinceDark || brightAt(i, d + L.k1)) return d;
                if (d > 0) toleratedSinceDark = true;
            }
            if (!neutral(i, d, y)) return d;
            if (dark) toleratedSinceDark = false;
        }
        return scanEnd;
    }
};

int32_t RoundedMean(int64_t sum, int32_t count)
{
    return count > 0 ? int32_t((sum + count / 2) / count) : 0;
}

// Long stretches where the detected depth swings by J or more take the shallowest depth
// around them and leave the median smoothing.
void SettleUnstableRuns(Profile& p, const DarkRimLengths& L)
{
    std::vector<int32_t> range(p.cells());
    for (int32_t i = 0; i < p.n; ++i) {
        int32_t lo = p.detected[i], hi = lo;
        for (int32_t j = i - L.Wr + 1; j <= i + L.Wr - 1; ++j)
            lo = std::min(lo, p.at(p.detected, j)), hi = std::max(hi, p.at(p.detected, j));
        range[size_t(i)] = hi - lo;
    }
    std::copy_n(p.detected, p.cells(), p.work);
    for (int32_t s = 0; s < p.n;) {
        if (range[size_t(s)] < L.J) {
            ++s;
            continue;
        }
        int32_t e = s;
        while (e + 1 < p.n && range[size_t(e + 1)] >= L.J) ++e;
        if (e - s + 1 >= L.P) {
            int32_t m = p.detected[s];
            for (int32_t j = s - (L.w1 - 1); j <= e + L.w1; ++j) m = std::min(m, p.at(p.detected, j));
            for (int32_t j = s; j <= e; ++j) p.work[j] = m, p.smooth[j] = 0;
        }
        s = e + 1;
    }
}

int32_t MeanOver(const Profile& p, int32_t from, int32_t to)
{
    int64_t sum = 0;
    for (int32_t j = from; j <= to; ++j) sum += p.at(p.work, j);
    return RoundedMean(sum, to - from + 1);
}

// A bump rises and falls by J within the edge. Short bumps standing out from both sides
// are bridged; long ones that reach past the scanned depth are document content.
void TreatBump(Profile& p, const DarkRimLengths& L, int32_t s, int32_t e)
{
    const int32_t length = e - s + 1;
    int32_t* d = p.work;
    if (length < L.P) {
        const int32_t mean = MeanOver(p, s, e);
        if (mean - MeanOver(p, s - L.Ws, s - 1) < L.J || mean - MeanOver(p, e + 1, e + L.Ws) < L.J) return;
        const int32_t before = p.at(d, s - L.w1), after = p.at(d, e + L.w1);
        for (int32_t q = std::max(0, s - L.w1 + 1); q <= std::min(p.n - 1, e + L.w1 - 1); ++q)
            d[q] = before + ((q - s + 1) * (after - before)) / (length + 1);
        return;
    }
    for (int32_t q = s + L.w1; q <= e - L.w1; ++q)
        if (d[q] < L.J + L.E + L.H) return;
    for (int32_t q = s; q <= e; ++q) d[q] = 0, p.smooth[q] = 0;
}

void TreatBumps(Profile& p, const DarkRimLengths& L)
{
    const int32_t* d = p.work;
    for (int32_t i = 0; i < p.n;) {
        int32_t s = i;
        while (s < p.n && d[s] - p.at(d, s - L.w1) < L.J) ++s;
        int32_t e = s;
        while (e < p.n && !(d[e] >= L.J && d[e] - p.at(d, e + L.w1) >= L.J)) ++e;
        if (e >= p.n) return;
        if (s >= L.E && e < p.n - L.E) TreatBump(p, L, s, e);
        i = e + 1;
    }
}

// Rounded mean or median (descending order, element count / 2) of the smoothing
// positions within ±Wm, whichever is larger.
void MedianSmooth(Profile& p, const DarkRimLengths& L, int32_t* window)
{
    if (L.Wm < 1) return;
    for (int32_t i = 0; i < p.n; ++i) {
        if (!p.smooth[i] || p.limited[i] <= 0) continue;
        int32_t count = 0;
        int64_t sum = 0;
        for (int32_t j = std::max(0, i - L.Wm); j <= std::min(p.n - 1, i + L.Wm); ++j)
            if (p.smooth[j]) window[count++] = p.limited[j], sum += p.limited[j];
        std::sort(window, window + count, std::greater<int32_t>());
        const int32_t mean = RoundedMean(sum, count), median = window[count / 2];
        if (mean > 0 || median > 0) p.work[i] = std::max(mean, median);
    }
}

// Runs deeper than the limit that are shorter than Lg are bridged from their neighbours.
void BridgeOverLimitRuns(Profile& p, const DarkRimLengths& L, int32_t firstBeforeLimit)
{
    int32_t* d = p.work;
    for (int32_t s = 0; s < p.n;) {
        if (d[s] <= p.lim[s]) {
            ++s;
            continue;
        }
        int32_t e = s;
        while (e + 1 < p.n && d[e + 1] > p.lim[e + 1]) ++e;
        const int32_t count = e - s + 1;
        if (count < L.Lg) {
            const int32_t before = s > 0 ? d[s - 1] : firstBeforeLimit;
            const int32_t after = e + 1 < p.n ? d[e + 1] : before;
            for (int32_t k = 0; k < count; ++k) {
                const int32_t v = e + 1 < p.n ? before + (count / 2 + k * (after - before)) / count : before;
                d[s + k] = std::min(v, p.lim[s + k]);
            }
        }
        s = e + 1;
    }
}

// Eroded stretches shorter than Ls are blemishes, unless they start at the first
// position or are still open at the last.
void DropShortRuns(Profile& p, const DarkRimLengths& L)
{
    int32_t* d = p.work;
    for (int32_t s = 0; s < p.n;) {
        if (d[s] < 1 || d[s] > p.lim[s]) {
            ++s;
            continue;
        }
        int32_t e = s;
        while (e + 1 < p.n && d[e + 1] >= 1 && d[e + 1] <= p.lim[e + 1]) ++e;
        if (s > 0 && e < p.n - 1 && e - s + 1 < L.Ls) std::fill(d + s, d + e + 1, 0);
        s = e + 1;
    }
}

}  // namespace

int cdcDarkRimDepths(const DarkRimPixels& px, const DarkRimLengths& L, int32_t* finalDepth)
{
    const int32_t n = px.e.length;
    // An edge without positions has no profile; the arrays below need at least one cell.
    if (n < 1) return kCdcOk;
    CdcWorkBuffer<int32_t> block("pnDPadLineMem");
    CdcWorkBuffer<uint8_t> flags("pbyPLOIMem");
    // The median window holds up to 2 Wm + 1 depths; without a window (Wm < 1) it is unused.
    const uint64_t cells = 4 * uint64_t(n) + uint64_t(2 * std::max(L.Wm, 0) + 1);
    if (!block.allocate(cells) || !flags.allocate(uint64_t(n))) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n",
                unsigned(block.p ? n : cells * 4));
        return kCdcNoMemory;
    }
    Profile p{n, block.p, block.p + n, block.p + 2 * int64_t(n), block.p + 3 * int64_t(n), flags.p};
    std::fill(p.smooth, p.smooth + n, uint8_t(1));
    for (int32_t i = 0; i < n; ++i) {
        int32_t lim = L.H;
        if (i < L.E) lim = L.H + L.E - i;
        if (i >= n - L.E) lim = std::max(lim, L.H + L.E - (n - i));
        p.lim[i] = std::min(lim, px.e.acrossLimit);
    }
    const BandSearch search(px, L);
    for (int32_t i = 0; i < n; ++i) p.detected[i] = search.depth(i, p.lim[i]);

    SettleUnstableRuns(p, L);
    TreatBumps(p, L);
    const int32_t firstBeforeLimit = p.work[0];
    for (int32_t i = 0; i < n; ++i) p.work[i] = std::min(p.work[i], p.lim[i] + L.E);
    // The limited profile reuses the detected array, no longer needed.
    p.limited = p.detected;
    std::copy(p.work, p.work + n, p.limited);
    MedianSmooth(p, L, block.p + 4 * int64_t(n));
    BridgeOverLimitRuns(p, L, firstBeforeLimit);
    DropShortRuns(p, L);

    for (int32_t i = 0; i < n; ++i) {
        const int32_t w = p.work[i];
        int32_t f = p.smooth[i] ? w : p.limited[i];
        const int32_t b = px.e.border ? px.e.border[i] : 0;
        if (b >= 1) f = std::max(b, w);
        else if (w > p.lim[i]) f = 0;
        finalDepth[i] = f;
    }
    return kCdcOk;
}
