// Plain integer references for the clean-up tests: the convolution with replicated
// edges and per-term rounding, pixel by pixel, and random test pages, new each run
// (tests/sampling/run_seed.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/sampling/run_seed.h"

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t salt, int lo = 0, int hi = 255)
{
    std::mt19937 rng(run_seed::For(salt));
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(d(rng));
    return v;
}

// One channel of a page (pixels `step` bytes apart) convolved with a square kernel of
// side n: at shift 9 and above value = (sum of ((p w + 2) >> 2) + 2^(shift - 3)) >>
// (shift - 2), below (sum of p w + 2^(shift - 1)) >> shift; clamped.
inline std::vector<uint8_t> ReferenceConvolve(const uint8_t* page, int width, int height, int rowStep,
                                              int step, const int32_t* kernel, int n, int shift = 12)
{
    std::vector<uint8_t> out(size_t(width) * height);
    const int half = n / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int64_t sum = 0;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    int sy = std::min(std::max(y + i - half, 0), height - 1);
                    int sx = std::min(std::max(x + j - half, 0), width - 1);
                    const int64_t term = int64_t(page[size_t(sy) * rowStep + size_t(sx) * step]) * kernel[i * n + j];
                    sum += shift >= 9 ? (term + 2) >> 2 : term;
                }
            const int64_t v = shift >= 9 ? (sum + (int64_t(1) << (shift - 3))) >> (shift - 2)
                                         : (sum + (shift > 0 ? int64_t(1) << (shift - 1) : 0)) >> shift;
            out[size_t(y) * width + x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    return out;
}
