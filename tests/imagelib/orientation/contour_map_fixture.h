// A contour map for the stroke walk tests: 255 marks open contour pixels.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace cjktest {

struct ContourMap {
    int cols, rows;
    std::vector<uint8_t> px;

    ContourMap(int c, int r) : cols(c), rows(r), px(size_t(c) * r, 0) {}
    uint8_t& at(int r, int c) { return px[size_t(r) * cols + c]; }
    uint8_t* pos(int r, int c) { return &at(r, c); }
    // Opens the pixels from (r, c) moving (dr, dc) n times.
    void Line(int r, int c, int dr, int dc, int n)
    {
        for (int k = 0; k < n; ++k) at(r + dr * k, c + dc * k) = 255;
    }
    // Rows r0, r0 + 2, ... fully open over columns 1..c1, joined alternately at the
    // right and the left end: one path that a leftward walk follows row by row.
    void Snake(int r0, int lines, int c1)
    {
        for (int i = 0; i < lines; ++i) {
            const int r = r0 + 2 * i;
            Line(r, 1, 0, 1, c1);
            if (i + 1 < lines) at(r + 1, i % 2 == 0 ? 1 : c1) = 255;
        }
    }
};

}  // namespace cjktest
