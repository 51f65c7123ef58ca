// Shadow band detection across a found border.
#include "imagelib/cropdeskew/border_shadow.h"

#include <algorithm>
#include <functional>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

namespace {

constexpr int32_t kShadowMeanLimit = 105;

// Means and gradients over positions -before .. after - 1.
class Profile {
public:
    explicit Profile(const ShadowProfileArgs& a) : a_(a), memory_("pnMemory") {}

    // sample(point, l) gives the (x, y) of a profile sample. Returns 1, 105 or -9.
    int build(const std::function<void(int32_t point, int32_t l, int32_t* x, int32_t* y)>& sample)
    {
        const int32_t len = a_.before + a_.after;
        if (len <= 0 || !memory_.allocate(uint64_t(3 * len))) return len <= 0 ? kCdcNoShadow : kCdcNoMemory;
        std::fill(memory_.p, memory_.p + 3 * len, 0);
        // One block holds three arrays of len, and each pointer is moved on by `before` so that
        // negative positions index directly. With before 5 and after 20, len is 25, sum_ starts at
        // entry 5, count_ at 30 and mean_ at 55, so sum_[-5] is entry 0.
        sum_ = memory_.p + a_.before, count_ = sum_ + len, mean_ = count_ + len;
        const int32_t P = a_.pointsAvailable, k = a_.pointsUsed;
        if (!a_.points || !a_.offsets || P < k || k <= 0) return kCdcNoShadow;
        // Takes the k points from the middle of the list: of 100 points, k = 20 gives 40 to 59 and
        // k = 80 gives 10 to 89. P >= k keeps the range inside the list.
        const int32_t first = k < P / 2 ? P / 2 - k / 2 : (P - k) / 2;
        int64_t counted = 0;
        for (int32_t i = first; i < first + k; ++i)
            for (int32_t l = -a_.before; l < a_.after; ++l) {
                int32_t x = 0, y = 0;
                sample(a_.points[i], l, &x, &y);
                if (x < 0 || y < 0 || x >= a_.width || y >= a_.height) continue;
                sum_[l] += a_.lum[int64_t(y) * a_.stride + x];
                ++count_[l], ++counted;
            }
        if (counted == 0) return kCdcNoShadow;
        start_ = 1;
        // 1 means no start yet. The start is the lowest position at or before 0 that has a sample;
        // without one the profile does not reach the border itself and is refused.
        for (int32_t l = -a_.before; l <= 0 && start_ > 0; ++l)
            if (count_[l] > 0) start_ = l;
        if (start_ > 0) return kCdcNoShadow;
        for (int32_t l = -a_.before; l < a_.after; ++l) mean_[l] = count_[l] ? sum_[l] / count_[l] : 0;
        return kCdcOk;
    }
    int32_t start() const { return start_; }
    int32_t end() const { return a_.after; }
    int32_t mean(int32_t l) const { return mean_[l]; }
    // Defined after the start position; 0 at it.
    int32_t gradient(int32_t l) const { return l > start_ ? mean_[l] - mean_[l - 1] : 0; }
    bool early(int32_t l) const { return l < std::max(a_.after - a_.earlyZone, a_.earlyZone); }
    // From l + 1 on: the first rise of u or more ends the band before it, the first fall
    // of u or more at it, and none at l.
    int32_t lookAhead(int32_t l, int32_t u) const
    {
        for (int32_t q = l + 1; q < a_.after; ++q) {
            if (gradient(q) >= u) return q - 1;
            if (gradient(q) <= -u) return q;
        }
        return l;
    }

private:
    const ShadowProfileArgs& a_;
    CdcWorkBuffer<int32_t> memory_;
    int32_t *sum_ = nullptr, *count_ = nullptr, *mean_ = nullptr;
    int32_t start_ = 1;
};

enum class Shade { None, Dark, VeryDark };

// Walks the gradient across the border. c and s hold the length and sum of the current run of mild
// rises (w up to u), p counts steps that do not rise, and f notes a mild rise at or before
// position 0, after which p is no longer used. A strong early fall sets the state and moves on, so
// that the next position that is not such a fall decides where the band ends.
int32_t ScanTB(const Profile& pr, const ShadowTBThresholds& k)
{
    Shade state = Shade::None;
    int32_t c = 0, s = 0, p = 0;
    bool f = false;
    for (int32_t l = pr.start() + 1; l < pr.end(); ++l) {
        const int32_t G = pr.gradient(l);
        if (pr.early(l)) {
            const bool fall = G <= -k.v || (state != Shade::VeryDark && G <= -k.u);
            if (fall) {
                if (pr.gradient(l - 1) > k.w) return l;
                c = s = 0;
                state = G <= -k.v ? Shade::VeryDark : Shade::Dark;
                continue;
            }
            if (G >= k.u) return l;
        }
        if (G >= k.w && G < k.u) {
            ++c, s += G;
            if (l <= 0) {
                f = true;
            } else if (!f) {
                if (p >= k.n) return l;
                p = 0;
            }
        } else {
            if ((s > k.o && c >= k.c2) || (s > k.t && c > 0)) return std::max(l, 0);
            c = s = 0;
            if (!f) {
                if (G <= 0) {
                    ++p;
                } else {
                    if (p >= k.n) return std::max(l, 0);
                    p = 0;
                }
            }
        }
        if (state == Shade::VeryDark) return l;
        if (state == Shade::Dark) return pr.lookAhead(l, k.u);
        // Steps back to where the run reached its c2-th rise, since the sum may need longer to
        // reach t: with c2 3, c 5 and l 12 the run began at 8 and the answer is 10.
        if (s >= k.t && c >= k.c2) return std::max(0, l - std::max(0, c - k.c2));
        if (c >= k.c3 && l > 0) return 0;
        state = Shade::None;
    }
    return 0;
}

// d and D hold the length and summed level of the dark run, c and s the length of a run of level
// or rising steps and its total rise. Mode 1 can give a nonzero answer only where a dark run of c2
// positions meets a rise, or where the profile ends in a dark run; the other endings that mode 0
// measures give 0 there.
int32_t ScanLR(const Profile& pr, int32_t mode, const ShadowLRThresholds& k)
{
    Shade state = Shade::None;
    int32_t c = 0, s = 0, d = 0, D = 0;
    const auto darkRun = [&](int32_t limit) { return d > 0 && c == 0 && D / d <= limit; };
    const auto beforeEdge = [](int32_t l) { return l <= 1 ? 0 : l - 1; };
    for (int32_t l = pr.start() + 1; l < pr.end(); ++l) {
        const int32_t G = pr.gradient(l);
        if (pr.early(l)) {
            if (G <= -k.v || (state != Shade::VeryDark && G <= -k.u)) {
                c = s = 0;
                state = G <= -k.v ? Shade::VeryDark : Shade::Dark;
                continue;
            }
            if (G >= k.u) return mode ? 0 : std::max(l, 0);  // strong rise
        }
        bool dark = false;
        if (G > -k.u && G < 0) {
            ++c;
            if (G + s >= k.t && c >= k.n) return mode ? 0 : std::max(0, l - c);  // rise
            dark = true;
        } else if (G <= -k.u) {
            dark = true;
        } else if (G >= k.u) {
            if (d >= k.c2) return mode ? beforeEdge(l) : (darkRun(kShadowMeanLimit) ? l : 0);
            D = d = s = c = 0;
        } else if (G > 0) {
            ++c, s += G;
            if (d >= k.c2) return mode ? beforeEdge(l) : (darkRun(kShadowMeanLimit) ? beforeEdge(l) : 0);
            D = d = 0;
        } else {
            ++c;
            // Level steps short of n still lengthen the dark run, and the n-th clears it: with n
            // 4, three level positions after a fall are bridged and a fourth is not.
            if (c >= k.n) {
                D = d = 0;
            } else {
                D += pr.mean(l), ++d;
            }
        }
        if (dark) ++d, D += pr.mean(l), c = s = 0;
        if (state == Shade::VeryDark) return mode ? 0 : std::max(l, 0);
        if (state == Shade::Dark) return mode ? 0 : (darkRun(kShadowMeanLimit) ? l : pr.lookAhead(l, k.u));
        if (s >= k.t && c >= k.n) return mode ? 0 : std::max(0, l - c);
        state = Shade::None;
    }
    // No edge came, so a run still dark at the end makes the band as wide as the profile. 255 is
    // the highest level, so in mode 1 the average sets no limit.
    if (mode) return darkRun(255) ? pr.end() : 0;
    return darkRun(kShadowMeanLimit) ? pr.end() : 0;
}

bool WrongArgs(const int32_t* result, const ShadowProfileArgs& p)
{
    // Missing points or offsets are left to build, which answers 105 for them instead of -2.
    return !result || !p.lum || p.width <= 0 || p.height <= 0 || p.stride <= 0;
}

template <typename Scan>
int Detect(int32_t* result, const ShadowProfileArgs& p, Scan scan,
           const std::function<void(int32_t, int32_t, int32_t*, int32_t*)>& sample)
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s In\n");
    auto done = [](int rc) {
        CDC_LOG(kCdcLogDetail, "[%s:%d] %s MSGOut: %d\n", rc);
        return rc;
    };
    if (WrongArgs(result, p)) {
        if (result) *result = 0;
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Wrong parameters\n");
        return done(kCdcWrongParameters);
    }
    *result = 0;
    Profile profile(p);
    const int rc = profile.build(sample);
    if (rc == kCdcNoShadow) CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! No shadow.\n");
    if (rc != kCdcOk) return done(rc);
    *result = -std::max(scan(profile), 0);
    return done(kCdcOk);
}

}  // namespace

int cdcDetectShadowTB(int32_t direction, int32_t* result, const ShadowProfileArgs& p, int32_t line,
                      const ShadowTBThresholds& k)
{
    // offsets is read only for columns inside the image; a point outside gets row -1, which build
    // skips.
    return Detect(
        result, p, [&](const Profile& pr) { return ScanTB(pr, k); },
        [&](int32_t x, int32_t l, int32_t* sx, int32_t* sy) {
            *sx = x;
            *sy = (x >= 0 && x < p.width) ? line + p.offsets[x] + l * direction : -1;
        });
}

int cdcDetectShadowLR(int32_t direction, int32_t mode, int32_t* result, const ShadowProfileArgs& p, int32_t base,
                      const ShadowLRThresholds& k)
{
    return Detect(
        result, p, [&](const Profile& pr) { return ScanLR(pr, mode, k); },
        [&](int32_t y, int32_t l, int32_t* sx, int32_t* sy) {
            *sy = y;
            *sx = (y >= 0 && y < p.height) ? base - p.offsets[y] + l * direction : -1;
        });
}
