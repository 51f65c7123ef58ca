// Both operations read the map as it was before the pass and write through the
// scratch, so a cell changed early never sways a later one.
#include "imagelib/threshold/orvel2_white_cells.h"

#include "imagelib/threshold/orvel2_flat_map.h"

#include <cstring>

namespace orvel2 {

// For each white cell, counts the neighbours that are not white and whose gray is higher by more
// than dyDouble, and returns the sum of these counts. The scratch receives the marked map even
// when apply is 0; all three planes need w * h bytes.
uint64_t CountDarkSteps(uint8_t* map, const uint8_t* gray, uint8_t* scratch, uint64_t w, uint64_t h,
                        int32_t dyDouble, int apply)
{
    if (!w || !h)
        return 0;
    std::memcpy(scratch, map, w * h);
    uint64_t total = 0;
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t x = 0; x < w; ++x) {
            if (map[y * w + x] != kFlatWhite)
                continue;
            const int32_t level = gray[y * w + x];
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int64_t ny = int64_t(y) + dy, nx = int64_t(x) + dx;
                    if ((!dx && !dy) || ny < 0 || nx < 0 || ny >= int64_t(h) || nx >= int64_t(w))
                        continue;
                    const uint64_t at = uint64_t(ny) * w + uint64_t(nx);
                    // The step must exceed dyDouble: with level 100 and dyDouble 20, a neighbour
                    // of 121 counts and one of 120 does not.
                    if (map[at] != kFlatWhite && gray[at] - level > dyDouble)
                        ++n;
                }
            total += uint64_t(n);
            // The count is stored as a distance below kFlatWhite, at most 8, so a cell with no
            // such neighbour stays white.
            scratch[y * w + x] = static_cast<uint8_t>(kFlatWhite - n);
        }
    if (apply)
        std::memcpy(map, scratch, w * h);
    return total;
}

void DilateWhite(uint8_t* map, uint8_t* scratch, uint64_t w, uint64_t h, int minWhite)
{
    // Without an inner cell there is nothing to copy the border from, so a smaller map is left as
    // it is.
    if (w < 3 || h < 3)
        return;
    std::memcpy(scratch, map, w * h);
    const int64_t W = int64_t(w);
    const int64_t around[8] = {-W - 1, -W, -W + 1, -1, 1, W - 1, W, W + 1};
    for (uint64_t y = 1; y + 1 < h; ++y)
        for (uint64_t x = 1; x + 1 < w; ++x) {
            const uint8_t* c = map + y * w + x;
            if (*c == kFlatWhite)
                continue;
            int white = 0;
            for (int64_t off : around)
                white += c[off] == kFlatWhite;
            // Strictly more: minWhite 4 needs at least five white neighbours.
            if (white > minWhite)
                scratch[y * w + x] = kFlatWhite;
        }
    // The border is not tested itself; it takes the value of the cell next to it inwards, even if
    // it was white before, and a corner ends up with its diagonal inner cell.
    std::memcpy(scratch, scratch + w, w);
    std::memcpy(scratch + (h - 1) * w, scratch + (h - 2) * w, w);
    for (uint64_t y = 0; y < h; ++y) {
        uint8_t* row = scratch + y * w;
        row[0] = row[1];
        row[w - 1] = row[w - 2];
    }
    std::memcpy(map, scratch, w * h);
}

}  // namespace orvel2
