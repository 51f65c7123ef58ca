// What an in-place repair changed, read back as hole answers: changed pixels grouped
// into 1 mm cells, each 8-connected group of cells one circle of the same area.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/pages/score/page_score.h"

struct ChangedRegions {
    std::vector<pelvox::score::Circle> circles;
    long outsideHoles = 0;  // changed pixels farther than 2 mm from every true hole
};

ChangedRegions FindChangedRegions(const uint8_t* before, const uint8_t* after, int width, int height, int channels,
                                  int dpi, const std::vector<pelvox::score::Circle>& truth);
