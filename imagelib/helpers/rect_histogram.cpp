// Peak measures of a rectangle's histogram and of a pair of peaks. Their neighbourhoods
// and outward walks reach past the ends of the histogram; bins there count as absent.
#include "imagelib/helpers/histogram_peaks.h"

#include <initializer_list>

namespace {

bool InHistogram(int32_t bin)
{
    return bin >= 0 && bin < kHistogramLevels;
}

// A non-zero bin higher than each existing bin within six on either side and below `cap`.
bool IsIsolatedPeak(const int32_t* hist, int32_t bin, int32_t cap)
{
    const int32_t v = hist[bin];
    if (v == 0 || v >= cap) return false;
    for (int32_t d = 1; d <= 6; ++d)
        for (int32_t n : {bin - d, bin + d})
            if (InHistogram(n) && hist[n] >= v) return false;
    return true;
}

// The highest isolated peak among the bins from `first` to `last` (either direction), the
// first found on a tie.
void FindIsolatedPeak(const int32_t* hist, int32_t first, int32_t last, int32_t cap, int32_t* level,
                      int32_t* height)
{
    const int32_t step = first <= last ? 1 : -1;
    for (int32_t b = first; b != last + step; b += step)
        if (IsIsolatedPeak(hist, b, cap) && hist[b] > *height) {
            *level = b;
            *height = hist[b];
        }
}

// One side of a peak's walk: open until a bin ends it or it passes the other peak.
struct WalkSide {
    bool open;
    int32_t width;
};

}  // namespace

int32_t RectHistogramPeaks(const uint8_t* raster, int64_t bytesPerLine, int32_t, int32_t left, int32_t top,
                           int32_t right, int32_t bottom, int32_t* hist, int32_t* total, int32_t* lowLevel,
                           int32_t* lowHeight, int32_t* highLevel, int32_t* highHeight)
{
    *lowLevel = *lowHeight = *highLevel = *highHeight = 0;
    bool anyHigh = false, anyLow = false;
    for (int64_t y = top; y <= bottom; ++y) {
        const uint8_t* line = raster + y * bytesPerLine;
        for (int64_t x = left; x <= right; ++x) {
            const uint8_t v = line[x];
            const int32_t count = ++hist[v];
            ++*total;
            if (v <= 128) {
                anyLow = true;
                if (count >= *lowHeight) *lowLevel = v, *lowHeight = count;
            } else {
                anyHigh = true;
                if (count >= *highHeight) *highLevel = v, *highHeight = count;
            }
        }
    }
    if (!anyHigh) FindIsolatedPeak(hist, 122, 6, *lowHeight, highLevel, highHeight);
    if (!anyLow) FindIsolatedPeak(hist, 122, 255, *highHeight, lowLevel, lowHeight);
    return 0;
}

int32_t PeakPairWidths(const int32_t* hist, int32_t pixelCount, int32_t position1, int32_t threshold1,
                       int32_t position2, int32_t threshold2, int32_t* width1, int32_t* width2)
{
    const int32_t L = int32_t(0.0025 * pixelCount);
    const bool has1 = position1 != 0, has2 = position2 != 0;
    WalkSide left1{has1, 0}, right1{has1, 0}, left2{has2, 0}, right2{has2, 0};
    auto ends = [&](int32_t bin, bool one) {
        if (!InHistogram(bin)) return false;
        return one ? hist[bin] < threshold1 && hist[bin] <= L : hist[bin] < threshold2 && hist[bin] < L;
    };
    for (int32_t h = 1; h < 255; ++h) {
        if (left1.open && ends(position1 - h, true)) left1 = {false, h + 1};
        if (right1.open) {
            if (has2 && position1 + h > position2) right1 = {false, 100};
            else if (ends(position1 + h, true)) right1 = {false, h};
        }
        if (left2.open) {
            if (has1 && position2 - h < position1) left2 = {false, 100};
            else if (ends(position2 - h, false)) left2 = {false, h + 1};
        }
        if (right2.open && ends(position2 + h, false)) right2 = {false, h};
        if (!left1.open && !right1.open && !left2.open && !right2.open) {
            *width1 = left1.width + right1.width;
            *width2 = left2.width + right2.width;
            return 0;
        }
    }
    return 0;
}
