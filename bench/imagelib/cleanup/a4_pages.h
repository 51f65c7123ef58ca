// Procedural A4 300-dpi pages for the clean-up benchmarks: gray paper with lines of
// dark strokes, and the same as a 1-bit page with salt noise.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

constexpr uint32_t kA4Width = 2480, kA4Height = 3508;

inline std::vector<uint8_t> A4GrayPage()
{
    std::vector<uint8_t> page(size_t(kA4Width) * kA4Height);
    std::mt19937 rng(34);
    for (uint32_t y = 0; y < kA4Height; ++y)
        for (uint32_t x = 0; x < kA4Width; ++x) {
            int v = 232 + int(rng() % 9) - 4 - int(y / 200);
            const bool strokeBand = (y % 60) > 20 && (y % 60) < 48 && x > 200 && x < 2280;
            if (strokeBand && ((x * 7 + y * 3) % 23 < 4 || (x + y / 4) % 37 < 3)) v = 30 + int(rng() % 20);
            page[size_t(y) * kA4Width + x] = uint8_t(v);
        }
    return page;
}

// 1-bit (0 = black) from a gray page at 128, then `dots` isolated black pixels.
inline std::vector<uint8_t> A4DottedBits(const std::vector<uint8_t>& gray, uint32_t dots)
{
    const size_t row = (kA4Width + 7) / 8;
    std::vector<uint8_t> bits(row * kA4Height, 0xFF);
    for (uint32_t y = 0; y < kA4Height; ++y)
        for (uint32_t x = 0; x < kA4Width; ++x)
            if (gray[size_t(y) * kA4Width + x] < 128) bits[y * row + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    std::mt19937 rng(35);
    for (uint32_t n = 0; n < dots; ++n) {
        uint32_t x = rng() % kA4Width, y = rng() % kA4Height;
        bits[y * row + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    }
    return bits;
}
