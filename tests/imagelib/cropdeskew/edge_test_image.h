// Small gray images and maps for the edge and mask tests.
#pragma once

#include <cstdint>
#include <vector>

// Holds a byte plane whose rows are padded, so code that confuses width with step shows up: width
// 10 and pad 3 put at(2, 4) at index 30.
struct TestPlane {
    int width, height, step;
    std::vector<uint8_t> px;

    TestPlane(int w, int h, uint8_t fill, int pad = 3) : width(w), height(h), step(w + pad), px(size_t(h) * (w + pad), fill) {}
    uint8_t& at(int y, int x) { return px[size_t(y) * step + x]; }
    uint8_t at(int y, int x) const { return px[size_t(y) * step + x]; }
    uint8_t* data() { return px.data(); }
    // Ends are exclusive, rows come first, and nothing is clipped.
    void fill(int y0, int y1, int x0, int x1, uint8_t v)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) at(y, x) = v;
    }
};
