/*
 * Finds the gray level just above the darkest hundredth of an image by summing its 256-bin
 * histogram from black upwards: of 250 pixels the third darkest decides, and its value 40 returns
 * 41.
 */
#include "imagelib/threshold/dark_level.h"

namespace orvel {

int DarkLevelOfHistogram(const uint64_t* hist, uint64_t limit)
{
    uint64_t sum = 0;
    for (int v = 0; v < 256; ++v) {
        sum += hist[v];
        if (sum > limit)
            return v + 1;
    }
    // Reached when the whole histogram sums to no more than the limit, as for an empty image,
    // where both are 0.
    return 257;
}

int DarkOnePercentLevel(const uint8_t* rows, int64_t m, int64_t n, uint8_t* out)
{
    uint64_t hist[256] = {};
    const int64_t count = m > 0 && n > 0 ? m * n : 0;
    for (int64_t i = 0; i < count; ++i)
        ++hist[rows[i]];
    const int level = DarkLevelOfHistogram(hist, uint64_t(count) / 100);
    if (out)
        *out = static_cast<uint8_t>(level);
    return level;
}

}  // namespace orvel
