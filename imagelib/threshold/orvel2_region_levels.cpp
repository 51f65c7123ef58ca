/*
 * Derives a text region's threshold from its gray histogram. The counts are smoothed, findPeaks
 * pairs peaks with the valleys after them and finds the level mk where the running count passes a
 * budget, and Decision picks a rule from these positions. The limits P and M come from the
 * smoothed totals, so smoothing must come first. The result is clamped at the end.
 */
#include "imagelib/threshold/orvel2_region_levels.h"

#include <algorithm>

namespace orvel2 {
namespace {

constexpr int kTop = 163;  // highest level the peak search looks at

struct Smoothed {
    int64_t h[258] = {};  // two look-ahead bins stay 0
    int64_t hmax = 0;
    int64_t cnt = 0, S = 0;
};

Smoothed smooth(const uint32_t (&raw)[256])
{
    Smoothed s;
    // Bin 0 has no lower neighbour, so its own count stands in for it: raw counts 5 and 3 give 3 +
    // 2 * 5 = 13.
    s.h[0] = int64_t(raw[1]) + 2 * int64_t(raw[0]);
    for (int k = 1; k <= 254; ++k)
        s.h[k] = int64_t(raw[k - 1]) + raw[k] + raw[k + 1];
    s.h[255] = s.h[254] + 2 * int64_t(raw[255]);
    for (int k = 0; k <= 254; ++k)
        s.hmax = std::max(s.hmax, s.h[k]);
    for (int k = 1; k <= kTop; ++k)
        if (s.h[k]) {
            ++s.cnt;
            s.S += s.h[k];
        }
    return s;
}

// Valley i follows peak i. An unused slot holds 0, which no real entry can be because the search
// starts at level 1.
struct Peaks {
    int peaks[11] = {}, valleys[11] = {};
    int n = 0;
    int mk = 0;
};

// Alternates between looking for a peak and looking for the valley after it; n grows only when a
// valley is accepted, so a peak found before that overwrites slot n.
Peaks findPeaks(const int64_t* h, int64_t P, int64_t M)
{
    Peaks r;
    int64_t D = 0;
    bool peakState = true;
    for (int k = 1; k <= kTop && r.n <= 9; ++k) {
        if (r.mk == 0) {
            // mk is the last level before the running sum passes M: with M 10 and bins 4, 5, 6
            // from level 1, the sum passes at level 3 and mk is 2. While mk is 0, no valley is
            // accepted.
            M -= h[k];
            if (M < 0)
                r.mk = k - 1;
        }
        const int n = r.n;
        if (peakState) {
            const bool rise = h[k] >= P && h[k] > h[k + 1] && h[k] > h[k + 2];
            if (rise && (n == 0 || h[k] >= h[r.valleys[n - 1]] + P)) {
                r.peaks[n] = k;
                D = std::min<int64_t>(P, h[k] / 4);
                peakState = false;
            } else if (!rise && n > 0 && h[k] < h[r.valleys[n - 1]]) {
                // Until the next peak appears, the last valley slides along to any lower bin.
                r.valleys[n - 1] = k;
            }
            continue;
        }
        const int pk = r.peaks[n];
        const bool candidate = h[k + 1] <= h[k + 2] && (h[k] == 0 || (h[k] < h[k + 1] && h[k] < h[k + 2]));
        if (!candidate || r.mk == 0) {
            if (h[k] > h[pk])
                peakState = true;
            continue;
        }
        // A higher bin, or a dip of at most D with a higher bin right after it, means the peak was
        // only a shoulder, so the search for it resumes.
        if (h[k] > h[pk] || (h[pk] <= h[k] + D && h[k + 1] > h[pk])) {
            peakState = true;
            continue;
        }
        // A valley must lie more than 3 levels past its peak and at least P - 1 below it: with P
        // 10 and a peak of 50 at level 40, level 44 qualifies at a count of 41.
        if (!(k > pk + 3 && h[pk] >= h[k] + P - 1))
            continue;
        // A peak within 2 levels of the previous valley, where the counts were still falling, is
        // dropped, and that valley moves on to k.
        if (n > 0 && r.valleys[n - 1] + 2 >= pk && r.valleys[n - 1] >= 1 &&
            h[r.valleys[n - 1] + 1] < h[r.valleys[n - 1] - 1]) {
            r.valleys[n - 1] = k;
            r.peaks[n] = 0;
        } else {
            r.valleys[n] = k;
            ++r.n;
        }
        peakState = true;
    }
    // A last peak without a valley is cleared and n drops too, so n can be below the number of
    // filled slots.
    if (r.n <= 9 && r.peaks[r.n] != 0 && r.valleys[r.n] == 0) {
        r.peaks[r.n] = 0;
        r.n = std::max(0, r.n - 1);
    }
    return r;
}

// Subtracts h[0..end-1] from `budget` in turn; true as soon as it is used up.
bool exhausts(const int64_t* h, int end, int64_t budget)
{
    // A region with S below 100 has S100 0, so its budget counts as used up before h is read.
    if (budget <= 0)
        return true;
    for (int i = 0; i < end && i < 256; ++i) {
        budget -= h[i];
        if (budget <= 0)
            return true;
    }
    return false;
}

// run() chooses among the rules, and they rewrite t, which starts as the region's own threshold.
// Many tests read t before it is replaced, so their order matters.
struct Decision {
    const int64_t* h;
    int p0, p1, val0, val1, j, n, mk;
    int64_t P, S100, L;
    int d, dh, dd;
    int t;

    int min3(int a, int b, int c) const { return std::min(std::min(a, b), c); }

    void ruleK() { t = (j == 0 && n > 2) ? (p0 + p1) / 2 : std::min(val0, 127); }
    void ruleH() { t = (mk <= 16 && p0 > t && j == 0) ? std::min(mk + d, t) : val0; }
    void ruleT()
    {
        // d - (d >> 2) is about three quarters of d. With d 20, mk 30, p0 40, val0 50, val1 80 and
        // t 45 neither test holds, and t becomes min(70, 80, 50) = 50.
        if (p0 > d + mk || val0 - p0 >= d - (d >> 2))
            ruleH();
        else
            t = min3(d + val0, val1, std::max(val0, t));
    }
    void ruleE()
    {
        if (j == 0 || p1 - p0 < d - (d >> 2))
            ruleT();
        else
            ruleH();
    }
    void ruleF()
    {
        if (h[p0] > 2 * h[p1] && n == 2 && p1 < p0 + d && val1 < p1 + d && val0 < p0 + dh)
            t = std::max(mk + d, val1);
        else
            t = std::min(d + mk, val0);
    }
    void ruleC2()
    {
        if (j != 0)
            ruleF();
        else if (mk > 16)
            ruleE();
        else if (p0 <= 16 || t <= 16)
            ruleF();
        else
            ruleT();
    }
    void ruleG()
    {
        // The midpoint of the first two peaks is compared with t: peaks 40 and 80 give 60, so a t
        // of 50 takes the first branch.
        const int m2 = (p0 + p1) / 2;
        if (m2 > t) {
            if (P < L || t < p0) {
                if (exhausts(h, t, 4 * S100))
                    t = min3(t, p0 + dd, val0);
                else if (p0 < mk + d || p0 < t + d)
                    t = std::min(p0 + dd, val0);
                else
                    t = min3(t, p0 + dd, val0);
            } else if (h[val0] == 0 && t <= 19) {
                t = val1;
            } else {
                t = d + mk >= p0 ? val0 : mk;
            }
        } else if (P <= L && val0 + d > t) {
            if (t == 127)
                ruleK();
            else if (t > p1 + dd)
                t = p1 + d;
            else if (exhausts(h, p0, 8 * S100))
                t = min3(t, val0, p0 + dd);
            else
                t = std::min(p0 + dd, val0);
        } else if (t == 127) {
            ruleK();
        } else if (n > 2) {
            t = val0;
        } else if (val0 <= mk) {
            t = d + mk;
        } else if (val0 >= dd + mk && mk + d < p0) {
            t = d + mk;
        } else if (d + 45 < t || t <= p1 || p0 + (dh >> 1) + dh <= p1) {
            t = val0;
        } else {
            t = std::min(d + p1, t);
        }
    }
    void singlePeak()
    {
        // val0 is 0 only when no valley was accepted, and findPeaks has then cleared p0 as well.
        // With L 0, d 20, dh 10 and t 30 the result is min(20, max(10, 30)) = 20.
        if (val0 == 0) {
            if (L > 1)
                t = 16;
            else if (p0 <= t + dd)
                t = std::min(d, std::max(p0 + dh, t));
        } else if (t == 127) {
            if (mk + d < p0)
                t = mk;
            else if (L <= 1)
                t = std::min(val0 + dh, 126);
            else if (mk + 30 >= val0)
                t = std::min(val0 + d, 126);
            else
                t = val0;
        } else if (p0 <= 16) {
            t = (p0 + dh) & 0xFF;
        } else if (mk + d < p0 || mk <= 16) {
            if (p0 >= dd + mk)
                t = mk;
            else if (mk <= 16 && mk + d < t && t < p0)
                t = p0 >= mk + dh ? mk + d : std::min(p0 + d, val0);
            else if (dd + mk <= t && t > p0 && val0 > t)
                t = mk + d;
            else
                t = min3(val0, t, p0 + d);
        } else if (L <= 1) {
            t = p0 <= mk + dh ? val0 : std::min(t, val0);
        } else if (p0 >= mk + dh) {
            t = exhausts(h, p0, 8 * P) ? std::min(t, val0) : val0;
        } else {
            t = n == 1 ? p0 + d : std::max(val0, std::min(val0 + dd, t));
        }
    }
    void run()
    {
        if (p1 == 0)
            singlePeak();
        else if ((j == 0 && n <= 2) || p0 < dh + mk) {
            if (mk > 16 && p0 > 16)
                ruleE();
            else
                ruleC2();
        } else if (mk <= 16) {
            ruleC2();
        } else {
            ruleG();
        }
    }
};

}  // namespace

int RegionThresholdFromHistogram(uint32_t (&hist)[256], const TextRegionFacts& facts, const RegionOffsets& off)
{
    const Smoothed s = smooth(hist);
    // The caller's histogram is replaced even when the function returns early below; the cap is
    // needed because three 32-bit counts can add up past 32 bits.
    for (int k = 0; k < 256; ++k)
        hist[k] = static_cast<uint32_t>(std::min<int64_t>(s.h[k], UINT32_MAX));
    // One more than the mean of the non-empty bins: S 1200 over 60 bins gives 21.
    const int64_t level = s.cnt ? s.S / s.cnt + 1 : 2;
    if ((s.cnt == 0 || level <= 3) && facts.cells > 144)
        return facts.threshold;
    const int64_t S100 = s.S / 100;
    // At least 1, so an empty bin cannot pass as a peak. With S 1200, hmax 140 and level 21 the
    // candidates are 6, 36, 10 and 21, so P is 6.
    const int64_t P = std::max<int64_t>(1, std::min({S100 / 2, int64_t(36), s.hmax / 14, level}));
    const int64_t M = S100 > level ? S100 : level + 1;
    const Peaks pk = findPeaks(s.h, P, M);

    Decision dc{};
    dc.h = s.h;
    dc.p0 = pk.peaks[0];
    dc.p1 = pk.peaks[1];
    dc.val0 = pk.valleys[0];
    dc.val1 = pk.valleys[1];
    dc.n = pk.n;
    dc.mk = pk.mk;
    dc.j = 0;
    // j ends at the tallest peak; the strict comparison keeps the lower level on a tie.
    if (pk.n > 1)
        for (int i = 1; i < pk.n && i < 10; ++i)
            if (s.h[pk.peaks[i]] > s.h[pk.peaks[dc.j]])
                dc.j = i;
    dc.P = P;
    dc.S100 = S100;
    dc.L = facts.linked;
    dc.d = off.d;
    dc.dh = off.dh;
    dc.dd = off.dd;
    dc.t = facts.threshold;
    dc.run();
    return std::clamp(dc.t, 16, 116);
}

}  // namespace orvel2
