// Peaks, valleys, extremes and smoothing of 256-bin histograms.
#include "imagelib/utilkit/kit_histograms.h"

// Finds peaks and valleys from the rises and falls between neighbouring bins, letting the middle
// of a plateau stand for it; a caller can take a peak and walk from it to the valley on either
// side. No state is shared between the routines. For the tallest bin, ties go to the lowest index,
// and a histogram without positive counts gives 0.
int ikHistogramArgMax(const int32_t* hist)
{
    int best = 0;
    int32_t top = 0;
    for (int i = 0; i < 256; ++i)
        if (hist[i] > top) top = hist[i], best = i;
    return best;
}

namespace {

// Walks from start in steps of dir while the counts do not rise; a rise ends the walk in
// the middle of the flat bottom found so far.
int Valley(const int32_t* hist, int start, int dir)
{
    int best = start;
    int32_t cur = hist[start];
    for (int n = start + dir; n >= 0 && n <= 255; n += dir) {
        // Only a strict drop moves best, so it marks where the flat bottom starts: a bottom from
        // 14 with a rise at 17 gives (14 + 16) >> 1 = 15. A walk that meets no rise returns that
        // starting bin.
        if (hist[n] < cur) best = n, cur = hist[n];
        else if (hist[n] > cur) return (best + n - dir) >> 1;
    }
    return best;
}

}  // namespace

int ikValleyLeft(const int32_t* hist, int start) { return Valley(hist, start, -1); }

int ikValleyRight(const int32_t* hist, int start) { return Valley(hist, start, 1); }

void ikHistogramPeaks(const int32_t* hist, int32_t* peaks, int32_t* count, int32_t* highest)
{
    constexpr int kRoom = 128;
    int n = 0;
    int32_t previous = 0, bestTop = 0;
    bool rising = false;
    for (int i = 0; i < 256; ++i) {
        const int32_t v = hist[i];
        if (v > previous) {
            if (n < kRoom) peaks[n] = i;
            rising = true;
        } else if (v < previous) {
            if (rising && n < kRoom) {
                // Runs before the averaging, so highest gets the plateau's first bin; among equal
                // peaks the first wins.
                if (highest && previous > bestTop) *highest = peaks[n], bestTop = previous;
                // A last rise at 10 and a fall at 15 give (10 + 14) >> 1 = 12.
                peaks[n] = (peaks[n] + i - 1) >> 1;
                ++n;
            }
            rising = false;
        }
        previous = v;
    }
    // A plateau still open at the end has no fall to close it and is reported as bin 255.
    if (rising && n < kRoom) {
        if (highest && bestTop < hist[255]) *highest = 255;
        peaks[n++] = 255;
    }
    *count = n;
}

// An all-zero histogram leaves both outputs untouched.
void ikHistogramRange(const int32_t* hist, int32_t* first, int32_t* last)
{
    for (int i = 0; i < 256; ++i)
        if (hist[i]) {
            *first = i;
            break;
        }
    for (int i = 255; i >= 0; --i)
        if (hist[i]) {
            *last = i;
            break;
        }
}

void ikSmoothHistogram(int32_t* hist, int passes)
{
    for (int p = 0; p < passes; ++p) {
        // The separate buffer lets each bin read its neighbours' values from before this pass.
        int32_t next[256];
        next[0] = (2 * hist[0] + hist[1]) / 3;
        for (int j = 1; j < 255; ++j) next[j] = (hist[j - 1] + 2 * hist[j] + hist[j + 1]) >> 2;
        next[255] = (2 * hist[255] + hist[254]) / 3;
        for (int j = 0; j < 256; ++j) hist[j] = next[j];
    }
}
