// Shade cells by a flood over the flat cells below the level, one group at a time; the
// queue holds the group's cells, so deciding the group needs no second map.
#include "imagelib/threshold/shade_cells.h"

#include <cstring>

namespace orvel {
namespace {

constexpr uint8_t kUnseen = 0;
constexpr uint8_t kShade = 1;
constexpr uint8_t kDark = 2;  // visited, stays dark content
constexpr int kMinMarks = 4;
constexpr uint64_t kMinShadeCells = 64;

}  // namespace

void MarkShadeCells(const uint8_t* reduced, const uint8_t* edges, int64_t cols, int64_t rows, int64_t level,
                    int contrast, uint8_t* shade, uint32_t* queue)
{
    const uint64_t cells = uint64_t(cols) * uint64_t(rows);
    if (cols <= 0 || rows <= 0)
        return;
    std::memset(shade, kUnseen, cells);
    if (cells >= (uint64_t(1) << 32))
        return;
    auto candidate = [&](uint64_t i) { return edges[i] == 0 && reduced[i] < level; };
    const int64_t step[4] = {-1, 1, -cols, cols};
    const int minStep = contrast / 4 > 1 ? contrast / 4 : 1;
    for (uint64_t first = 0; first < cells; ++first) {
        if (shade[first] != kUnseen || !candidate(first))
            continue;
        uint64_t head = 0, tail = 0;
        queue[tail++] = uint32_t(first);
        shade[first] = kDark;
        int64_t darker = 0, other = 0;
        while (head < tail) {
            const uint64_t i = queue[head++];
            const int64_t x = int64_t(i % uint64_t(cols)), y = int64_t(i / uint64_t(cols));
            for (int k = 0; k < 4; ++k) {
                if ((k == 0 && x == 0) || (k == 1 && x + 1 == cols) || (k == 2 && y == 0) || (k == 3 && y + 1 == rows))
                    continue;
                const uint64_t n = uint64_t(int64_t(i) + step[k]);
                if (edges[n] != 0) {
                    if (int(reduced[n]) + minStep <= int(reduced[i]))
                        ++darker;
                    else
                        ++other;
                } else if (shade[n] == kUnseen && reduced[n] < level) {
                    shade[n] = kDark;
                    queue[tail++] = uint32_t(n);
                }
            }
        }
        // Small groups stay dark: a piece of a stamp's stroke between letters or inside a
        // letter's counter looks like tint from its few borders.
        if (tail >= kMinShadeCells && darker >= kMinMarks && darker > 2 * other)
            for (uint64_t q = 0; q < tail; ++q)
                shade[queue[q]] = kShade;
    }
    for (uint64_t i = 0; i < cells; ++i)
        shade[i] = shade[i] == kShade;
}

}  // namespace orvel
