// Integer hue (degrees 0..360), saturation and value (percent) of an RGB colour; every
// division truncates toward zero.
#pragma once

#include <cstdint>

// Turns an RGB colour into whole-number hue, saturation and value by finding which channel leads
// and which trails; black and the grays come out with hue 0.
struct Hsv {
    int h, s, v;
};

inline Hsv RgbToHsv(int r, int g, int b)
{
    const int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    if (mx == 0) return {0, 0, 0};
    const int s = (mx - mn) * 100 / mx, v = mx * 100 / 255;
    int h = 0;
    if (r == g && g == b)
        h = 0;
    else if (g < r) {
        // Red leads in the first two cases, and the second can return 360 as well: (255, 0, 1)
        // gives 360 - 60 / 255 = 360.
        if (b <= g)
            h = 60 * (g - b) / (r - b);
        else if (b <= r)
            h = 360 - 60 * (b - g) / (r - g);
        else
            h = 240 + 60 * (r - g) / (b - g);
    } else {
        if (b < r)
            h = 120 - 60 * (r - b) / (g - b);
        else if (b < g)
            h = 120 + 60 * (b - r) / (g - r);
        else
            h = 240 - 60 * (g - r) / (b - r);
    }
    return {h, s, v};
}
