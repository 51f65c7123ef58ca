// A black-and-white page, eight pixels to a byte, most significant bit first, a clear
// bit ink: drawn with filled rectangles and read back pixel by pixel.
#pragma once

#include <cstdint>
#include <vector>

struct BilevelPage {
    int32_t w, h, bpl;
    std::vector<uint8_t> bytes;
    BilevelPage(int32_t width, int32_t height, int32_t pad = 0)
        : w(width), h(height), bpl((width + 7) / 8 + pad), bytes(size_t(bpl) * size_t(height), 0xFF)
    {
    }
    void Ink(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) bytes[size_t(y) * bpl + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    }
    static bool IsInk(const uint8_t* page, int32_t bpl, int32_t x, int32_t y)
    {
        return !(page[size_t(y) * bpl + x / 8] & (0x80 >> (x % 8)));
    }
    static int64_t InkIn(const uint8_t* page, int32_t bpl, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        int64_t n = 0;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) n += IsInk(page, bpl, x, y);
        return n;
    }
};
