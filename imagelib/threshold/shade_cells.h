// Shade cells: flat cells below the page level that are the tint behind darker marks
// (text on a coloured box) rather than dark content of their own (a solid area, a dark
// photo). The flat rule paints dark flat cells black; on a shade that would bury the
// marks in a black block.
#pragma once
#include <cstdint>

namespace orvel {

// Marks in `shade` (cols x rows bytes, 1 = shade) every 4-connected group of at least 64
// flat cells (no edge mark, reduced value below `level`) whose bordering edge cells are mostly
// darker than the cells they border (by a quarter of `contrast` at least): at least
// four such marks and more than twice as many as bordering edge cells that are not.
// Marks inside a tint are darker than the tint; the rim of a solid area or a dark
// photo's own detail is as light as or lighter than the area, which stays dark content.
// `queue` is scratch of cols x rows entries. Pages of 2^32 cells or more get no shade.
void MarkShadeCells(const uint8_t* reduced, const uint8_t* edges, int64_t cols, int64_t rows, int64_t level,
                    int contrast, uint8_t* shade, uint32_t* queue);

}  // namespace orvel
