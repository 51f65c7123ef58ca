// Painting of the threshold families: pixels at or below a cell's threshold turn
// black; nothing is ever painted white.
#pragma once
#include <cstdint>

namespace orvel {

// Rows r0..r1 and columns c0..c1 around `g` / `out` (same place in the gray and the
// result image, row stride `stride`), addressed linearly.
inline void PaintAtOrBelow(const uint8_t* g, uint8_t* out, int64_t stride, int r0, int r1, int c0,
                           int c1, uint8_t threshold)
{
    for (int r = r0; r <= r1; ++r) {
        const uint8_t* gr = g + r * stride;
        uint8_t* outr = out + r * stride;
        for (int c = c0; c <= c1; ++c)
            if (gr[c] <= threshold)
                outr[c] = 0;
    }
}

// The cell of n x n pixels and its four direct neighbour cells.
inline void PaintCross(const uint8_t* g, uint8_t* out, int64_t stride, int n, uint8_t threshold)
{
    PaintAtOrBelow(g, out, stride, -n, -1, 0, n - 1, threshold);
    PaintAtOrBelow(g, out, stride, 0, n - 1, -n, 2 * n - 1, threshold);
    PaintAtOrBelow(g, out, stride, n, 2 * n - 1, 0, n - 1, threshold);
}

// The cell of n x n pixels and its eight neighbour cells.
inline void PaintSquare(const uint8_t* g, uint8_t* out, int64_t stride, int n, uint8_t threshold)
{
    PaintAtOrBelow(g, out, stride, -n, 2 * n - 1, -n, 2 * n - 1, threshold);
}

}  // namespace orvel
