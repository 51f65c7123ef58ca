// An A4 side at 300 dpi in colour as the feeder delivers it: a dark backing above the
// sheet, the sheet a little narrower than the window, text-like texture and sensor noise.
#pragma once

#include <cstdint>
#include <vector>

struct A4ColourSide {
    static constexpr int kWidth = 2480, kHeight = 3508, kBackingRows = 150, kRes = 300;
    int step = kWidth * 3;
    std::vector<uint8_t> px;

    A4ColourSide() : px(size_t(step) * kHeight)
    {
        uint32_t salt = 2024;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                salt = salt * 1103515245u + 12345u;
                const int noise = int(salt >> 29);
                const bool sheet = y >= kBackingRows && x > 60 + y / 60 && x < kWidth - 60 + y / 60;
                const bool ink = sheet && ((x / 9 + y / 17) % 11 == 0);
                const int v = (sheet ? (ink ? 50 : 228) : 24) + noise;
                uint8_t* p = &px[size_t(y) * step + size_t(x) * 3];
                p[0] = uint8_t(v), p[1] = uint8_t(v), p[2] = uint8_t(v + (ink ? 30 : 0));
            }
    }
};
