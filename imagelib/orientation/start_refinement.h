// The start-point search shared by the shape classifier's floating and integer radius
// signals: the position near guess where the template's radius window fits best.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "imagelib/orientation/shape_templates.h"

// sample(i) is the radius signal at index i of n. Below 128 samples the guess stands;
// otherwise the window aucRadius[120..127], aucRadius[0..7] is laid every n / 128 samples
// around each candidate and the one with the smallest sum of differences (the first on
// ties) is returned mod n.
template <class Sample>
int32_t RefineStartOver(int32_t n, Sample sample, const AOShapeTemplate& t, int32_t guess)
{
    if (n < 128) return guess;
    const int64_t g = n / 128;
    int32_t window[16];
    for (int i = 0; i < 16; ++i) window[i] = t.aucRadius[(120 + i) & 127];
    int64_t best = 0, bestCost = std::numeric_limits<int64_t>::max();
    for (int64_t p = 0; p < 2 * g; ++p) {
        const int64_t q = guess + n - g + p;
        int64_t cost = 0;
        for (int i = 0; i < 16; ++i)
            cost += std::llabs(int64_t(window[i]) - int64_t(sample(((q - 8 * g + i * g) % n + n) % n)));
        if (cost < bestCost) best = q, bestCost = cost;
    }
    return int32_t(best % n);
}
