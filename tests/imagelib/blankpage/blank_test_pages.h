// 8-bit and colour test pages for the blank-page tests: paper with a little sensor
// noise, text-like strokes, dots, a border of scanner backing. The noise and strokes are
// drawn anew each run (tests/sampling/run_seed.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/sampling/run_seed.h"

struct GrayPage {
    int32_t width, height;
    std::vector<uint8_t> px;

    GrayPage(int32_t w, int32_t h, uint8_t paper, int noise, uint32_t salt) : width(w), height(h), px(size_t(w) * h)
    {
        std::mt19937 rng(run_seed::For(salt));
        std::uniform_int_distribution<int> d(-noise, noise);
        for (uint8_t& p : px) p = uint8_t(std::clamp(paper + d(rng), 0, 255));
    }
    uint8_t& at(int32_t x, int32_t y) { return px[size_t(y) * width + x]; }
    void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v)
    {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) at(x, y) = v;
    }
    // Lines of word-like strokes of the given height across the middle of the page.
    void text(int32_t lines, int32_t glyph, uint8_t ink, uint32_t salt)
    {
        std::mt19937 rng(run_seed::For(salt));
        const int32_t y0 = height / 3;
        for (int32_t l = 0; l < lines; ++l) {
            const int32_t y = y0 + l * glyph * 2;
            for (int32_t x = width / 8; x + glyph < width * 7 / 8; x += glyph) {
                if (rng() % 5 == 0) continue;  // a space
                const int32_t stem = int32_t(rng() % uint32_t(glyph - 2));
                fill(x + stem, y, x + stem + 2, y + glyph, ink);
                const int32_t bar = y + int32_t(rng() % uint32_t(glyph - 2));
                fill(x, bar, x + glyph - 1, bar + 2, ink);
            }
        }
    }
};

