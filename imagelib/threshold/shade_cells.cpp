// Shade and ground cells by a flood over the flat cells, one group at a time on one side
// of the level; the queue holds the group's cells, so deciding the group needs no
// second map.
#include "imagelib/threshold/shade_cells.h"

#include "imagelib/threshold/cell_grid.h"

#include <cstdlib>
#include <cstring>

namespace orvel {
namespace {

// While a flood runs, the shade map doubles as the visited map. Unseen must be 0, because the map
// starts zeroed or arrives holding only 0 and 1, and both functions fold it back to 0 or 1 before
// they finish.
constexpr uint8_t kUnseen = 0;
constexpr uint8_t kShade = 1;
constexpr uint8_t kSeen = 2;  // visited, not shade
constexpr int kMinMarks = 4;
constexpr uint64_t kMinShadeCells = 64;

}  // namespace

void MarkShadeCells(const uint8_t* reduced, const uint8_t* edges, int64_t cols, int64_t rows, int64_t level,
                    int contrast, uint64_t minGround, uint8_t* shade, uint8_t* ground, uint32_t* queue)
{
    const uint64_t cells = uint64_t(cols) * uint64_t(rows);
    if (cols <= 0 || rows <= 0)
        return;
    // Clearing comes before the size check, so a page too large for 32-bit queue entries still
    // gets two zeroed maps.
    std::memset(shade, kUnseen, cells);
    std::memset(ground, 0, cells);
    if (cells >= (uint64_t(1) << 32))
        return;
    // A contrast of 40 gives a step of 10. The floor of 1 keeps an equal gray from counting as
    // darker or lighter.
    const int minStep = contrast / 4 > 1 ? contrast / 4 : 1;
    for (uint64_t first = 0; first < cells; ++first) {
        if (shade[first] != kUnseen || edges[first] != 0)
            continue;
        const bool below = reduced[first] < level;
        uint64_t head = 0, tail = 0, sum = 0;
        queue[tail++] = uint32_t(first);
        // Cells are marked when queued, not when read, so none enters twice and a group never
        // outgrows the queue.
        shade[first] = kSeen;
        int64_t darker = 0, lighter = 0, rim = 0;
        while (head < tail) {
            const uint64_t i = queue[head++];
            sum += reduced[i];
            ForEachNeighbour(i, cols, rows, [&](uint64_t n) {
                if (edges[n] != 0) {
                    // Counts contacts, not edge cells: one edge cell touching two cells of the
                    // group adds two.
                    ++rim;
                    darker += int(reduced[n]) + minStep <= int(reduced[i]);
                    lighter += int(reduced[n]) >= int(reduced[i]) + minStep;
                } else if (shade[n] == kUnseen && (reduced[n] < level) == below &&
                           (below || std::abs(int(reduced[n]) - int(reduced[i])) < minStep)) {
                    shade[n] = kSeen;
                    queue[tail++] = uint32_t(n);
                }
            });
        }
        // Small groups below the level stay dark: a piece of a stamp's stroke between
        // letters or inside a letter's counter looks like tint from its few borders.
        const bool tint = below && tail >= kMinShadeCells && darker >= kMinMarks && darker > 2 * (rim - darker);
        // A group without any edge contact passes here, as 0 > 0 is false.
        const bool paper = !below && tail >= minGround && !(lighter > 2 * (rim - lighter));
        if (!tint && !paper)
            continue;
        // Raised to at least 1, since 0 in the ground map means no ground.
        const uint8_t mean = uint8_t(sum / tail > 0 ? sum / tail : 1);
        for (uint64_t q = 0; q < tail; ++q) {
            shade[queue[q]] = tint ? kShade : kSeen;
            ground[queue[q]] = tint ? 0 : mean;
        }
    }
    for (uint64_t i = 0; i < cells; ++i)
        shade[i] = shade[i] == kShade;
}

void MarkFieldCells(const uint8_t* reduced, const uint8_t* edges, int64_t cols, int64_t rows, int64_t level,
                    int contrast, uint64_t minField, uint8_t* shade, uint32_t* queue)
{
    const uint64_t cells = uint64_t(cols) * uint64_t(rows);
    if (cols <= 0 || rows <= 0 || cells >= (uint64_t(1) << 32))
        return;
    const int minStep = contrast / 4 > 1 ? contrast / 4 : 1;
    const int64_t margin = contrast / 2;
    // With level 128 and contrast 40 this accepts grays 108 to 147. Visited cells fail the shade
    // test, which ends the flood.
    auto atLevel = [&](uint64_t i) {
        return edges[i] == 0 && shade[i] == 0 && reduced[i] + margin >= level && reduced[i] < level + margin;
    };
    for (uint64_t first = 0; first < cells; ++first) {
        if (!atLevel(first))
            continue;
        uint64_t head = 0, tail = 0;
        queue[tail++] = uint32_t(first);
        shade[first] = kSeen;
        while (head < tail) {
            const uint64_t i = queue[head++];
            ForEachNeighbour(i, cols, rows, [&](uint64_t n) {
                if (atLevel(n) && std::abs(int(reduced[n]) - int(reduced[i])) < minStep) {
                    shade[n] = kSeen;
                    queue[tail++] = uint32_t(n);
                }
            });
        }
        // Cells on both sides of the level count towards the size, but those at or above it stay
        // merely visited and fold to 0 below.
        for (uint64_t q = 0; q < tail; ++q)
            if (tail >= minField && reduced[queue[q]] < level)
                shade[queue[q]] = kShade;
    }
    for (uint64_t i = 0; i < cells; ++i)
        shade[i] = shade[i] == kShade;
}

}  // namespace orvel
