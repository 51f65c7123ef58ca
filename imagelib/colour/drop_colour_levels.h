// Histogram analysis of the drop-colour distances: the high point (the last 0.1 %), the
// low point (a valley) and the mapping of a distance to gray.
#pragma once

#include <cstdint>

constexpr int kDropDistanceBins = 500;

struct DropLevels {
    int high;
    int low;
    int gain;  // 255 / (high - low) in 1/1024; 0 when high does not exceed low

    // 255 at or below the low point, 0 at or above the high point, a ramp between.
    uint8_t Stretched(int d) const
    {
        if (d >= high) return 0;
        if (d <= low) return 255;
        return uint8_t(255 - (((d - low) * gain) >> 10));
    }
    uint8_t Plain(int d) const
    {
        const int v = high - (d - low);
        return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
};

// clamp: the largest distance; pixels: the number counted in hist.
DropLevels FindDropLevels(const uint32_t (&hist)[kDropDistanceBins], int clamp, uint64_t pixels);
