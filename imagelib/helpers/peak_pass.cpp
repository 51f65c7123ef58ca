// The peak pass and the main-peak width test.
#include "imagelib/helpers/peak_pass.h"

#include <cstdlib>

#include "imagelib/helpers/histogram_peaks.h"

// Finds the peaks of a histogram in one walk and measures the width of the highest. A rise sets a
// candidate, enough lower bins confirm it, and the bin that confirms it becomes the level from
// which the next, possibly lower, peak is sought. The width function measures outward from the
// main peak of that walk.
PeakPassResult RunPeakPass(const int32_t* h)
{
    constexpr int kFallsToConfirm = 10;
    PeakPassResult r{};
    r.main = {0, h[0]};
    int32_t held = h[0];
    bool rising = false, afterPeak = false;
    int fall = 0;
    int32_t candidate = 0;
    for (int i = 0; i < kHistogramLevels; ++i) {
        const int32_t v = h[i];
        // afterPeak is still false at i = 0, so h[-1] is never read.
        if (afterPeak && h[i - 1] < v && h[i - 1] < held) {  // a new rise after a peak
            candidate = i;
            rising = true;
            afterPeak = false;
            held = v;
        } else if (v > held) {
            candidate = i;
            rising = true;
            held = v;
        } else if (!rising || v == held) {
            continue;
        } else if (++fall >= kFallsToConfirm) {
            const HistogramPeak peak{candidate, held};
            if (r.count < PeakPassResult::kMaxConfirmed) r.confirmed[r.count++] = peak;
            if (peak.height > r.main.height) r.main = peak;
            fall = 0;
            rising = false;
            afterPeak = true;
            held = v;
        }
    }
    return r;
}

int32_t HistogramPeakWidth(const int32_t* hist, int32_t pixelCount, int32_t* symmetric, int32_t* rightWidth,
                           int32_t* leftWidth)
{
    const HistogramPeak peak = RunPeakPass(hist).main;
    const BelowPeakAndFloor below{peak.height, int32_t(0.0027 * pixelCount)};
    // For a peak at 255 the caller's *rightWidth stays as passed, and the symmetry test still
    // reads it.
    if (peak.position != 255) *rightWidth = RightWidthOf(hist, peak.position, below);
    if (peak.position != 0) *leftWidth = LeftWidthOf(hist, peak.position, below);
    *symmetric = std::abs(*rightWidth - *leftWidth) <= 6 ? 1 : 0;
    return 0;
}
