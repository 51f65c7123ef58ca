// Histogram smoothing and accumulation.
#include <cstring>

#include "imagelib/helpers/histogram_peaks.h"

// Smooths a 256-bin histogram in place and merges one histogram into another, working directly on
// the caller's arrays.
int32_t SmoothHistogram5Tap(int32_t* hist)
{
    static constexpr int64_t kTaps[5] = {1, 4, 6, 4, 1};
    int32_t out[kHistogramLevels];
    for (int i = 0; i < kHistogramLevels; ++i) {
        int64_t sum = 0;
        for (int t = -2; t <= 2; ++t)
            if (i + t >= 0 && i + t < kHistogramLevels) sum += kTaps[t + 2] * hist[i + t];
        // The shift divides by 16, the sum of the taps: a lone 16 spreads to 1, 4, 6, 4, 1.
        out[i] = int32_t(sum >> 4);
    }
    std::memcpy(hist, out, sizeof out);
    return 0;
}

int32_t AccumulateHistogram(const int32_t* src, int32_t count, int32_t* dst, int32_t* total)
{
    for (int i = 0; i < kHistogramLevels; ++i) dst[i] += src[i];
    *total += count;
    return 0;
}
