// Threshold byte of one text region of the flat map from the peaks and valleys of its
// gray histogram.
#pragma once
#include <cstdint>

namespace orvel2 {

struct RegionOffsets {
    int d = 0;   // sensitivity
    int dh = 0;  // band margin (d / 2)
    int dd = 0;  // twice the sensitivity
};

struct TextRegionFacts {
    uint32_t cells = 0;   // cells of the region
    uint32_t linked = 0;  // size of the blank region it links (0 when none)
    int threshold = 0;    // smallest flat value of its cells
};

// `hist` (256 counts) is smoothed in place. Returns the new threshold byte: within
// 16..116 when the histogram decides it, the region's own value when it cannot.
int RegionThresholdFromHistogram(uint32_t (&hist)[256], const TextRegionFacts& facts, const RegionOffsets& off);

}  // namespace orvel2
