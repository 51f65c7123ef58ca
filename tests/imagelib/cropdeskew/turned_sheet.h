// A turned sheet of paper on a dark backing, the page most detection and output tests
// start from.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

constexpr int kDpi = 200;

// A 6 x 9 inch gray page: backing at 30, a 4 x 6 inch sheet at 230 turned clockwise by
// `angle` degrees about its centre (its top falls to the right), its top an inch down.
struct TurnedSheet {
    static constexpr int kWidth = 6 * kDpi, kHeight = 9 * kDpi;
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(kWidth) * kHeight, 30);

    explicit TurnedSheet(double angle)
    {
        const double a = angle * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
        const double cx = 3.0 * kDpi, cy = 4.0 * kDpi, hw = 2.0 * kDpi, hh = 3.0 * kDpi;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double dx = x - cx, dy = y - cy;
                const double u = dx * c + dy * s, v = -dx * s + dy * c;
                if (std::fabs(u) <= hw && std::fabs(v) <= hh) px[size_t(y) * kWidth + x] = 230;
            }
    }
};
