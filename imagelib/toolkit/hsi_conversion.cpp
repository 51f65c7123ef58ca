/*
 * Computes hue, saturation and intensity of one pixel from its low 8 bits per channel, skipping
 * each output whose pointer is null.
 */
#include "imagelib/toolkit/hsi_conversion.h"

#include <algorithm>
#include <cmath>

int32_t zrRgbToHsi(uint32_t red, uint32_t green, uint32_t blue, double* hue, double* saturation,
                   double* intensity)
{
    const double r = red & 0xFF, g = green & 0xFF, b = blue & 0xFF;
    const double sum = r + g + b;
    // The radicand equals half the sum of the squared channel differences, so it is never negative
    // and is 0 only for gray.
    const double spread = std::sqrt((r - g) * (r - g) + (r - b) * (g - b));
    double h = 0.0;
    if (spread > 0.0) {
        // rounding can carry the ratio a hair past 1 for nearly gray pixels
        const double c = std::clamp((r - (g + b) / 2.0) / spread, -1.0, 1.0);
        const double theta = std::acos(c) * 180.0 / 3.141592653589793;
        // The arccosine covers only 0 to 180 degrees, so more blue than green mirrors the angle:
        // pure blue has c = -0.5, theta 120 and hue 240.
        h = g >= b ? theta : 360.0 - theta;
    }
    if (hue) *hue = h;
    if (saturation) *saturation = sum > 0.0 ? 1.0 - 3.0 * std::min({r, g, b}) / sum : 0.0;
    if (intensity) *intensity = sum / 3.0;
    return 0;
}
