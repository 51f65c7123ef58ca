// Per-pixel rules of colour drop and keep: the background-level table, channel
// dominance of filters 1 to 3 and the hue window of a chosen colour (filter 4).
#pragma once

#include <cstdint>

#include "imagelib/colour/colour_hsv.h"

struct ColourChoice {
    uint8_t filter;         // 0 none, 1 red, 2 green, 3 blue, 4 chosen colour
    uint8_t dropThreshold;  // dominance margin of filters 1 to 3
    Hsv chosen;
    int tolerance;
    int low, high;          // hue window, raised by 360 when the chosen hue is below the tolerance
    int primary;            // chosen full primary with tolerance 0: the channel to copy, else -1

    ColourChoice(uint8_t filter, uint8_t dropThreshold, uint8_t r, uint8_t g, uint8_t b, uint8_t tolerance);

    // A hue below the tolerance is tested one turn up.
    bool InWindow(int hue) const
    {
        const int h = hue < tolerance ? hue + 360 : hue;
        return h >= low && h <= high;
    }
    // Filters 1 to 3: the filter channel leads both others by more than the margin.
    bool Dominant(const uint8_t* px) const
    {
        const int c = px[filter - 1], o1 = px[filter % 3], o2 = px[(filter + 1) % 3];
        return c - o1 > dropThreshold && c - o2 > dropThreshold;
    }
};

// Entry i is i x 255 / level below the level, 255 from it on (all 255 for level 0).
void BuildBackgroundTable(uint8_t (&table)[256], uint8_t level);

inline uint8_t PixelGray(const uint8_t* px) { return uint8_t((3 * px[0] + 6 * px[1] + px[2]) / 10); }
