// 1-bit test pages for the Group 4 tests: rows of (width + 7) / 8 bytes unless a stride is
// given, first pixel in the most significant bit, a set bit white. Noise and strokes are
// drawn anew each run (tests/sampling/run_seed.h).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "tests/sampling/run_seed.h"

struct BitPage {
    uint32_t width = 0, height = 0, stride = 0;
    std::vector<uint8_t> bits;

    BitPage(uint32_t w, uint32_t h, uint32_t s = 0)
        : width(w), height(h), stride(s ? s : (w + 7) / 8), bits(size_t(stride) * h, 0xFF) {}
    bool white(uint32_t x, uint32_t y) const { return bits[size_t(y) * stride + x / 8] & (0x80 >> (x % 8)); }
    void set(uint32_t x, uint32_t y, bool isWhite)
    {
        uint8_t& b = bits[size_t(y) * stride + x / 8];
        b = isWhite ? (b | (0x80 >> (x % 8))) : (b & ~(0x80 >> (x % 8)));
    }
    void blackRun(uint32_t y, uint32_t from, uint32_t to)
    {
        for (uint32_t x = from; x < to; ++x) set(x, y, false);
    }
};

// Each pixel black with the given probability.
inline BitPage NoisePage(uint32_t w, uint32_t h, double blackShare, uint32_t salt)
{
    BitPage page(w, h);
    std::mt19937 rng(run_seed::For(salt));
    std::bernoulli_distribution black(blackShare);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (black(rng)) page.set(x, y, false);
    return page;
}

// Blocks of text-like strokes on white: short black runs in bands of lines.
inline BitPage TextLikePage(uint32_t w, uint32_t h, uint32_t salt)
{
    BitPage page(w, h);
    std::mt19937 rng(run_seed::For(salt));
    for (uint32_t y = 40; y + 30 < h; y += 50)
        for (uint32_t x = 60; x + 40 < w; x += 3 + rng() % 40)
            for (uint32_t dy = 0; dy < 24; ++dy)
                if (rng() % 3) page.blackRun(y + dy, x, x + 1 + rng() % 6);
    return page;
}

// A 50 % halftone: a checkerboard of dots of `dot` pixels.
inline BitPage HalftonePage(uint32_t w, uint32_t h, uint32_t dot)
{
    BitPage page(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (((x / dot) + (y / dot)) % 2) page.set(x, y, false);
    return page;
}
