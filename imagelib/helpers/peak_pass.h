// The peak pass shared by the histogram peak tests: one walk over the bins that confirms
// a maximum only after ten bins lower than it have followed (not necessarily in a row),
// and the width walks from a peak to the first bin that drops below a bound.
#pragma once

#include <cstdint>

struct HistogramPeak {
    int32_t position;
    int32_t height;
};

struct PeakPassResult {
    static constexpr int kMaxConfirmed = 32;  // a confirmation takes at least eleven bins
    HistogramPeak main;  // the highest confirmed peak, the earlier on a tie; else (0, h[0])
    HistogramPeak confirmed[kMaxConfirmed];
    int count;
};

PeakPassResult RunPeakPass(const int32_t* hist);

// From peak P, the distance k - P to the first bin k > P with below(h[k]), 255 - P when
// none; and P + 1 - k for the first bin k < P, P + 1 when none.
template <class Below>
int32_t RightWidthOf(const int32_t* hist, int32_t P, Below below)
{
    for (int32_t k = P + 1; k < 256; ++k)
        if (below(hist[k])) return k - P;
    return 255 - P;
}

template <class Below>
int32_t LeftWidthOf(const int32_t* hist, int32_t P, Below below)
{
    for (int32_t k = P - 1; k >= 0; --k)
        if (below(hist[k])) return P + 1 - k;
    return P + 1;
}

// The bound of the width walks: below the peak's height and below `floor`.
struct BelowPeakAndFloor {
    int32_t height, floor;
    bool operator()(int32_t v) const { return v < height && v < floor; }
};
