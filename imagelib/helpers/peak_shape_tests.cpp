// Tests of a histogram's shape: one clean peak, or two.
#include <cstdlib>

#include "imagelib/helpers/histogram_peaks.h"
#include "imagelib/helpers/peak_pass.h"

namespace {

// Judges whether a histogram has two narrow peaks or a single dominant one. Both tests run the
// peak pass, compare the other confirmed peaks with the main one by height, and measure widths
// down to a floor that scales with the pixel count. The outer functions store the verdict as 1 or
// 0 in *result and always return 0.
struct PeakWidths {
    int32_t right, left;
    int32_t total() const { return right + left; }
    bool balanced(int32_t limit) const { return std::abs(right - left) <= limit; }
};

PeakWidths WidthsOf(const int32_t* hist, const HistogramPeak& peak, int32_t floor)
{
    const BelowPeakAndFloor below{peak.height, floor};
    return {RightWidthOf(hist, peak.position, below), LeftWidthOf(hist, peak.position, below)};
}

// The highest confirmed peak other than `main` (the earlier on a tie), or NULL.
const HistogramPeak* SecondPeak(const PeakPassResult& pass)
{
    const HistogramPeak* second = nullptr;
    for (int i = 0; i < pass.count; ++i) {
        const HistogramPeak& p = pass.confirmed[i];
        if (p.position != pass.main.position && (!second || p.height > second->height)) second = &p;
    }
    return second;
}

bool HasTwoCleanPeaks(const int32_t* hist, int32_t pixelCount)
{
    const PeakPassResult pass = RunPeakPass(hist);
    const HistogramPeak& main = pass.main;
    const HistogramPeak* second = SecondPeak(pass);
    const bool central = main.position >= 46 && main.position <= 139;
    if (!second) return false;
    // With a main height of 1000, an off-centre main peak needs a second below 500, while a
    // central one needs a second above 150. Doubling in 64 bits cannot overflow.
    if (!central && 2 * int64_t(second->height) >= main.height) return false;
    if (central && second->height <= 0.15 * main.height) return false;

    int32_t floor = int32_t(0.0037 * pixelCount);
    // At 100 pixels 0.37 truncates to 0, and no count is below 0; a floor of 1 lets empty bins end
    // the walk.
    if (floor == 0) floor = 1;
    const PeakWidths a = WidthsOf(hist, main, floor), b = WidthsOf(hist, *second, floor);
    if (a.total() > 51 || b.total() > 51 || a.total() < b.total() - 9 || !a.balanced(24) || !b.balanced(24))
        return false;
    for (int i = 0; i < pass.count; ++i) {
        const HistogramPeak& p = pass.confirmed[i];
        if (p.position == main.position || p.position == second->position) continue;
        const bool tall = 2 * int64_t(p.height) > second->height || p.height > 0.15 * main.height;
        // Within 20 bins of either accepted peak a tall third one is tolerated.
        const bool apart = std::abs(p.position - main.position) > 20 && std::abs(p.position - second->position) > 20;
        if (tall && apart) return false;
    }
    return true;
}

bool HasOneCleanPeak(const int32_t* hist, int32_t pixelCount)
{
    const PeakPassResult pass = RunPeakPass(hist);
    const HistogramPeak& main = pass.main;
    int tallOthers = 0;
    for (int i = 0; i < pass.count; ++i) {
        const HistogramPeak& p = pass.confirmed[i];
        if (p.position == main.position) continue;
        if (p.height > 0.35 * main.height) return false;
        if (p.height > 0.008 * pixelCount) ++tallOthers;
    }
    // Under 371 pixels this floor is 0, so both walks run to the ends and the total of 256 is
    // refused below.
    const PeakWidths widths = WidthsOf(hist, main, int32_t(0.0027 * pixelCount));
    auto belowHalf = [&](int32_t v) { return 2 * int64_t(v) < main.height; };
    const int32_t halfWidths =
        RightWidthOf(hist, main.position, belowHalf) + LeftWidthOf(hist, main.position, belowHalf);
    if (widths.total() >= 71) return false;
    // A lopsided base still passes when the peak is at most 25 wide at half height.
    if (!widths.balanced(25) && halfWidths > 25) return false;
    return !(main.position <= 79 && tallOthers > 1);
}

}  // namespace

int32_t TwoPeakHistogramTest(const int32_t* hist, int32_t pixelCount, int32_t* result)
{
    *result = HasTwoCleanPeaks(hist, pixelCount) ? 1 : 0;
    return 0;
}

int32_t SinglePeakHistogramTest(const int32_t* hist, int32_t pixelCount, int32_t* result)
{
    *result = HasOneCleanPeak(hist, pixelCount) ? 1 : 0;
    return 0;
}
