// Source positions of KZScaling along one direction (source size S, output size D).
// Output index k maps to k S / D, kept as quotient p, remainder r and the 11-bit
// fraction f = floor(r 2048 / D); each step adds precomputed parts, so no index costs a
// division.
#pragma once

#include <algorithm>
#include <cstdint>

constexpr int32_t kWeightOne = 2048;  // bilinear weights are in 1/2048

class PositionWalk {
public:
    PositionWalk(int64_t S, int64_t D)
        : D_(D), q_(S / D), rem_(S % D), fq_(rem_ * kWeightOne / D), frem_(rem_ * kWeightOne % D)
    {
    }

    int64_t index() const { return p_; }
    int64_t remainder() const { return r_; }
    int32_t fraction() const { return int32_t(f_); }

    void next()
    {
        p_ += q_;
        r_ += rem_;
        f_ += fq_;
        fr_ += frem_;
        if (fr_ >= D_) {
            fr_ -= D_;
            ++f_;
        }
        if (r_ >= D_) {  // r wraps: r 2048 drops by D 2048
            r_ -= D_;
            ++p_;
            f_ -= kWeightOne;
        }
    }

private:
    int64_t D_, q_, rem_, fq_, frem_;
    int64_t p_ = 0, r_ = 0, f_ = 0, fr_ = 0;
};

// First output index of a grow that takes the last source pixel or line outright:
// N = floor((S - 1) D / S) (bilinear, and the lines of a rounded width-changing call use
// max(N, 1); the rounded columns and width-keeping lines use N + 1).
inline int64_t GrowCutoff(int64_t S, int64_t D)
{
    return (S - 1) * D / S;
}

// One direction's rule for the nearest-neighbour methods.
struct NearestAxis {
    int32_t method;    // 1 truncated, 2 rounded
    int64_t S, D;
    int64_t lastFrom;  // grow: indexes from here take source index S - 1

    int64_t pick(int64_t k, const PositionWalk& w) const
    {
        if (k == 0) return 0;
        if (D > S && k >= lastFrom) return S - 1;
        if (method == 2) return w.index() + (w.remainder() >= (D + 1) / 2);
        if (D < S) return w.index() + (w.remainder() > 0);  // ceil on a shrink
        return w.index();
    }
};

inline NearestAxis MakeNearestAxis(int32_t method, int64_t S, int64_t D, bool roundedFromN)
{
    int64_t lastFrom = D;  // truncated positions never pass S - 1
    if (method == 2 && D > S) {
        const int64_t N = GrowCutoff(S, D);
        lastFrom = roundedFromN ? std::max<int64_t>(N, 1) : N + 1;
    }
    return NearestAxis{method, S, D, lastFrom};
}

// The bilinear rule: a sample between source index `index` and the next, weight
// `fraction` on the next; `last` marks the exact last source pixel or line of a grow.
struct BlendPosition {
    int64_t index;
    int32_t fraction;
    bool last;
};

struct BilinearAxis {
    int64_t S, D, lastFrom;

    BlendPosition at(const PositionWalk& w, int64_t k) const
    {
        if (k >= lastFrom) return {S - 1, 0, true};
        return {w.index(), w.fraction(), false};
    }
};

inline BilinearAxis MakeBilinearAxis(int64_t S, int64_t D)
{
    const int64_t lastFrom = D > S ? std::max<int64_t>(GrowCutoff(S, D), 1) : D;
    return BilinearAxis{S, D, lastFrom};
}
