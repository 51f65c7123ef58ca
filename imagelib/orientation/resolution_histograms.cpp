// Histogram helpers of the resolution analysis; the coarse view reads every eighth level.
#include <algorithm>

#include "imagelib/orientation/resolution_analysis.h"

namespace {

constexpr int32_t kCoarseLevels = 32;

// One bin, not a sum of eight: coarse level 3 is the count at gray level 24 alone.
int32_t Coarse(const int32_t* histogram, int32_t i) { return histogram[i * 8]; }

// The defaults give a cluster that was not found width 0, so it passes the width test in
// ArNarrowClusters.
struct Cluster {
    int32_t start = 256, end = 256;
};

// The cluster that starts at coarse level i: its end and the level after its closing
// pair. `third` ends a cluster at the first level of its closing pair instead of its
// last high level.
Cluster ClusterFrom(const int32_t* histogram, int32_t i, bool third, int32_t* next)
{
    auto high = [&](int32_t j) { return Coarse(histogram, j) > 2; };
    Cluster c;
    c.start = i * 8;
    int32_t last = i;
    int32_t j = i + 1;
    // A single low level is bridged, two in a row close the cluster. With 5, 6 and 8 high and 7, 9
    // and 10 low, j stops at 9 and last is 8: the span is 40 to 64, or to 72 for the third
    // cluster.
    for (; j < kCoarseLevels; ++j) {
        if (high(j)) {
            last = j;
        } else if (j + 1 == kCoarseLevels) {
            break;  // a closing pair would start at 248
        } else if (!high(j + 1)) {
            break;
        }
    }
    *next = j + 2;
    if (last == kCoarseLevels - 1)
        c.end = 256;
    else if (j + 1 >= kCoarseLevels)
        c.end = 240;
    else
        c.end = third ? j * 8 : last * 8;
    return c;
}

int64_t Total(int32_t* cached, const int32_t* histogram, int32_t n)
{
    // Zero means not yet summed: the caller must set the cached total back to 0 when the histogram
    // changes.
    if (*cached == 0) {
        int64_t sum = 0;
        for (int32_t i = 0; i < n; ++i) sum += histogram[i];
        *cached = int32_t(sum);
    }
    return *cached;
}

// Σ_i max(0, min(h[i] + 1, k + 1)): the area of the histogram clipped at k.
int64_t ClippedArea(const int32_t* histogram, int32_t n, int64_t k)
{
    int64_t area = 0;
    for (int32_t i = 0; i < n; ++i) area += std::max<int64_t>(0, std::min<int64_t>(histogram[i] + 1, k + 1));
    return area;
}

}  // namespace

int32_t ArNarrowClusters(const int32_t* histogram)
{
    Cluster clusters[3];
    int32_t found = 0;
    for (int32_t i = 0; i < kCoarseLevels;) {
        if (Coarse(histogram, i) <= 2) {
            ++i;
            continue;
        }
        if (found == 3) return 0;
        clusters[found] = ClusterFrom(histogram, i, found == 2, &i);
        ++found;
    }
    // Levels 5 to 10 high span 40 to 80 and pass, but as the third cluster they end at 88 and give
    // 0. An empty histogram gives 1.
    for (const Cluster& c : clusters)
        if (c.end - c.start > 40) return 0;
    return 1;
}

ZRResult ArClipLevelRange(int32_t* total, const int32_t* histogram, int32_t n, int32_t* first,
                          int32_t* last, int32_t p)
{
    if (!total || !histogram || n <= 0) return ZR_ERR_PARAM;
    // Looks for the smallest clip height k whose clipped area reaches (100 - p) percent of the
    // total. Bins {0, 10, 30, 10} with p = 20 need 40; k = 16 gives 1 + 11 + 11 + 17 = 40, so
    // first and last are both 2. A target of 0 leaves k at -1, and then bin 0 qualifies as first.
    const int64_t target = (100 - int64_t(p)) * Total(total, histogram, n) / 100;
    int64_t k = -1;
    if (target > 0) {
        // The clipped area grows with k; the search stops at the tallest bin, above
        // which it grows no more.
        int64_t lo = 0, hi = std::max<int64_t>(0, *std::max_element(histogram, histogram + n));
        while (lo < hi) {
            int64_t mid = lo + (hi - lo) / 2;
            if (ClippedArea(histogram, n, mid) >= target)
                hi = mid;
            else
                lo = mid + 1;
        }
        k = lo;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (histogram[i] >= k) {
            if (first) *first = i;
            break;
        }
    }
    for (int32_t i = n - 1; i >= 1; --i) {
        if (histogram[i] >= k) {
            if (last) *last = i;
            break;
        }
    }
    return ZR_SUCCESS;
}

ZRResult ArWidenWindow(int32_t* total, const int32_t* histogram, int32_t n, int32_t start, int32_t end,
                       int32_t* first, int32_t* last, int32_t p)
{
    if (!total || !histogram || !first || !last || start < 0 || end >= n || start > end) return ZR_ERR_PARAM;
    const int64_t all = Total(total, histogram, n);
    const int64_t target = (100 - int64_t(p)) * all / 100;
    int64_t s = 0;
    for (int32_t i = start; i <= end; ++i) s += histogram[i];
    // A window that already holds more than p percent is refused, with *first and *last untouched.
    if (int64_t(p) * all < 100 * s) return ZR_ERR_EMPTY;
    int32_t lo = start, hi = end;
    // Each round takes one bin on both sides before the sum is tested again; at a border the other
    // side goes on alone.
    while (s < target && (lo > 0 || hi < n - 1)) {
        if (lo > 0) s += histogram[--lo];
        if (hi < n - 1) s += histogram[++hi];
    }
    *first = lo;
    *last = hi;
    return ZR_SUCCESS;
}

ZRResult ArTwoPeaks(const int32_t* histogram, int32_t total, int32_t, uint8_t* level1, uint8_t* level2,
                    int32_t* flag)
{
    if (!histogram || !level1 || !level2 || !flag) return ZR_ERR_PARAM;
    // A peak needs more than a quarter of total: with 1000 the count must be at least 252. On a
    // tie the lower gray level becomes *level1.
    const int64_t threshold = total / 4 + 1;
    int32_t peaks[8];
    int32_t count = 0;
    for (int32_t level = 0; level <= 224; level += 32)
        if (histogram[level] > threshold) peaks[count++] = level;
    *flag = 0;
    if (count != 2) return ZR_SUCCESS;
    const bool firstSmaller = histogram[peaks[0]] <= histogram[peaks[1]];
    *level1 = uint8_t(firstSmaller ? peaks[0] : peaks[1]);
    *level2 = uint8_t(firstSmaller ? peaks[1] : peaks[0]);
    *flag = 1;
    return ZR_SUCCESS;
}

ZRResult ArCountCoarseBins(const int32_t* histogram, int32_t total, int32_t* above, int32_t* nonEmpty)
{
    if (!histogram || !above || !nonEmpty) return ZR_ERR_PARAM;
    int32_t largest = 0;
    for (int32_t i = 0; i < kCoarseLevels; ++i) largest = std::max(largest, Coarse(histogram, i));
    // With largest 5000 and total 40000 the candidates are 50, 10 and 40, so a bin must exceed 50.
    // The counters are added to, so the caller sets their start values.
    const int32_t threshold = std::max({largest / 100, 10, total / 1000});
    for (int32_t i = 0; i < kCoarseLevels; ++i) {
        if (Coarse(histogram, i) > threshold) ++*above;
        if (Coarse(histogram, i) > 0) ++*nonEmpty;
    }
    return ZR_SUCCESS;
}

ZRResult ArCoarsePeaks(const int32_t* histogram, int8_t* count, int16_t* first, int16_t* second)
{
    if (!histogram || !count || !first || !second) return ZR_ERR_PARAM;
    int32_t p1 = 0;
    for (int32_t level = 8; level <= 248; level += 8)
        if (histogram[level] > histogram[p1]) p1 = level;
    // The start must itself be at least 24 away from p1: for p1 = 16 it is 40, for p1 = 80 it is
    // 0.
    int32_t p2 = p1 < 24 ? p1 + 24 : 0;
    for (int32_t level = p2 + 8; level <= 248; level += 8) {
        const bool farEnough = level <= p1 - 24 || level >= p1 + 24;
        if (farEnough && histogram[level] > histogram[p2]) p2 = level;
    }
    *count = 0;
    if (histogram[p1] > 0) {
        *count = 1;
        *first = int16_t(p1);
        // The second peak needs more than a twentieth of the first: against 1000, a count of 51 is
        // enough and 50 is not, and then *second stays as it was.
        if (int64_t(histogram[p1]) < 20 * int64_t(histogram[p2])) {
            *count = 2;
            *second = int16_t(p2);
        }
    }
    return ZR_SUCCESS;
}
