// The lightest tint around a cell by a separable running maximum (van Herk / Gil-Werman,
// three comparisons a cell whatever the reach), then the deep groups by a flood from the
// corners of their full squares.
#include "imagelib/threshold/stroke_insides.h"

#include "imagelib/threshold/cell_grid.h"

#include <algorithm>

namespace orvel {
namespace {

constexpr uint8_t kDeep = 2;
constexpr uint8_t kWide = 3;

// out[i] = max of in[j], |j - i| <= reach (within a reach's distance of the ends, up to
// twice as far), for n rows of `width` bytes at once, row by row so the map is read in
// order; `ahead` and `behind` hold n x width bytes each. A single row is n = its length,
// width 1.
void runningMax(const uint8_t* in, uint8_t* out, int64_t n, int64_t width, int64_t reach, uint8_t* ahead,
                uint8_t* behind)
{
    const int64_t block = 2 * reach + 1;
    for (int64_t i = 0; i < n; ++i)
        for (int64_t c = 0; c < width; ++c)
            ahead[i * width + c] =
                i % block == 0 ? in[i * width + c] : std::max(ahead[(i - 1) * width + c], in[i * width + c]);
    for (int64_t i = n - 1; i >= 0; --i)
        for (int64_t c = 0; c < width; ++c)
            behind[i * width + c] = (i + 1) % block == 0 || i == n - 1
                                        ? in[i * width + c]
                                        : std::max(behind[(i + 1) * width + c], in[i * width + c]);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t lo = std::max<int64_t>(i - reach, 0), hi = std::min<int64_t>(i + reach, n - 1);
        for (int64_t c = 0; c < width; ++c)
            out[i * width + c] = std::max(behind[lo * width + c], ahead[hi * width + c]);
    }
}

}  // namespace

void ReleaseStrokeInsides(const uint8_t* reduced, int64_t cols, int64_t rows, int contrast, int64_t side,
                          uint8_t* shade, uint32_t* scratch)
{
    const uint64_t cells = uint64_t(cols) * uint64_t(rows);
    if (cols <= 0 || rows <= 0 || side <= 0 || cells >= (uint64_t(1) << 32))
        return;
    if (std::find(shade, shade + cells, uint8_t(1)) == shade + cells)
        return;
    // The tint around each cell: the lightest shade cell within the reach.
    uint8_t* tint = reinterpret_cast<uint8_t*>(scratch);
    uint8_t* across = tint + cells;
    uint8_t* ahead = across + cells;
    uint8_t* behind = ahead + cells;
    const int64_t reach = 2 * side;
    for (uint64_t i = 0; i < cells; ++i)
        tint[i] = shade[i] ? reduced[i] : 0;
    for (int64_t y = 0; y < rows; ++y)
        runningMax(tint + y * cols, across + y * cols, cols, 1, reach, ahead, behind);
    runningMax(across, tint, rows, cols, reach, ahead, behind);
    for (uint64_t i = 0; i < cells; ++i)
        if (shade[i] && int(reduced[i]) + contrast <= int(tint[i]))
            shade[i] = kDeep;

    // Corners of full squares: the deep run up to each cell, then side such runs abreast.
    for (uint64_t i = 0; i < cells; ++i)
        scratch[i] = shade[i] != kDeep ? 0 : i >= uint64_t(cols) ? scratch[i - uint64_t(cols)] + 1 : 1;
    for (int64_t y = 0; y < rows; ++y) {
        int64_t abreast = 0;
        for (int64_t x = 0; x < cols; ++x) {
            const uint64_t i = uint64_t(y * cols + x);
            abreast = scratch[i] >= uint64_t(side) ? abreast + 1 : 0;
            if (abreast >= side)
                shade[i] = kWide;
        }
    }
    uint64_t tail = 0;
    for (uint64_t i = 0; i < cells; ++i)
        if (shade[i] == kWide)
            scratch[tail++] = uint32_t(i);
    for (uint64_t head = 0; head < tail; ++head) {
        ForEachNeighbour(scratch[head], cols, rows, [&](uint64_t n) {
            if (shade[n] == kDeep) {
                shade[n] = kWide;
                scratch[tail++] = uint32_t(n);
            }
        });
    }
    for (uint64_t i = 0; i < cells; ++i)
        if (shade[i] != 0)
            shade[i] = shade[i] != kDeep;
}

}  // namespace orvel
