// The walk over the distance histogram of DoDropColor.
#include "imagelib/colour/drop_colour_levels.h"

namespace {

// Picks the two distances between which a page fades from white to black. FindDropLevels sums the
// histogram from both ends in one loop: the sum from the top gives the high point, while the sum
// from the bottom and the slope tests FallsInto and FallsOn give the low point.
bool FallsInto(const uint32_t (&h)[kDropDistanceBins], int i)
{
    return h[i - 3] > h[i - 2] && h[i - 2] > h[i - 1] && h[i - 1] > h[i];
}

bool FallsOn(const uint32_t (&h)[kDropDistanceBins], int i)
{
    return h[i] > h[i + 1] && h[i + 1] > h[i + 2] && h[i + 2] > h[i + 3] && h[i] - h[i + 1] <= 999 &&
           h[i + 1] - h[i + 2] <= 999 && h[i + 2] - h[i + 3] <= 999;
}

}  // namespace

DropLevels FindDropLevels(const uint32_t (&h)[kDropDistanceBins], int clamp, uint64_t pixels)
{
    const uint64_t mark = uint64_t(double(pixels) * 0.6), tail = uint64_t(double(pixels) * 0.001);
    const int top = clamp < 256 ? 255 : clamp - 1;
    const int valleyBound = clamp < 256 ? 252 : clamp - 4;
    int high = 0, low = -1;
    bool highFound = false, markFound = false;
    uint64_t upper = 0, lower = 0;
    for (int i = 0; i <= top && !(highFound && markFound && low >= 0); ++i) {
        upper += h[top - i];
        lower += h[i];
        if (!highFound && upper > tail) {
            high = top - i;
            highFound = true;
        }
        if (lower > mark) markFound = true;
        // The bound on i keeps h[i + 3] inside the scanned bins. A bin where the fall stops counts
        // only once more than 60 % of the pixels lie at or below it; a gentle fall that goes on
        // counts without that.
        if (low < 0 && i >= 3 && i < valleyBound && FallsInto(h, i) &&
            ((lower > mark && h[i + 1] >= h[i]) || FallsOn(h, i)))
            low = i;
    }
    // With high 200 a valley above 150 is refused and 11 taken instead; a low of 50 then gives a
    // gain of 1740.
    if (low < 0 || low > (high >> 2) * 3) low = 11;
    if (high == clamp) high = clamp - 4;
    const int gain = high > low ? int(255.0 / (high - low) * 1024) : 0;
    return {high, low, gain};
}
