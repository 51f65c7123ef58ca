// Shade cells: flat cells below the page level that are the tint behind darker marks
// (text on a coloured box) rather than dark content of their own (a solid area, a dark
// photo). The flat rule paints dark flat cells black; on a shade that would bury the
// marks in a black block.
// Field cells: flat cells of a wide, even area whose gray lies on the level, which the
// flat rule would paint as noise; they are treated as shade.
// Ground cells: flat cells at or above the level that are the paper or a light tint
// the marks lie on, rather than the inside of a wide stroke.
#pragma once
#include <cstdint>

namespace orvel {

// Marks in `shade` (cols x rows bytes, 1 = shade) every 4-connected group of at
// least 64 flat cells (no edge mark, reduced value below `level`) whose bordering edge
// cells are mostly darker than the cells they border (by a quarter of `contrast` at
// least): at least four such marks and more than twice as many as bordering edge cells
// that are not. Marks inside a tint are darker than the tint; the rim of a solid area or
// a dark photo's own detail is as light as or lighter than the area, which stays dark
// content.
// Writes into `ground` (cols x rows bytes) the mean level of every group of at least
// `minGround` flat cells at or above `level`, each 4-connected to the next by a step
// under a quarter of `contrast`, unless its bordering edge cells are mostly lighter than
// it in the same sense: paper and light tints are wide and rimmed by the darker marks on
// them; the inside of a wide stroke is narrow, or rimmed by its lighter edges. Other
// cells get 0.
// `queue` is scratch of cols x rows entries. Pages of 2^32 cells or more get none.
void MarkShadeCells(const uint8_t* reduced, const uint8_t* edges, int64_t cols, int64_t rows, int64_t level,
                    int contrast, uint64_t minGround, uint8_t* shade, uint8_t* ground, uint32_t* queue);

// Fields: every 4-connected group of at least `minField` flat cells, not yet shade, within
// half of `contrast` of `level` either side and each within a quarter of `contrast` of
// the next. Its cells below the level join the shade in `shade` (0 or 1 on entry and on
// return): a wide even area at the level, such as a form's shaded field, holds no dark
// content of its own, and the flat rule would paint half its pixels as noise.
// `queue` as above.
void MarkFieldCells(const uint8_t* reduced, const uint8_t* edges, int64_t cols, int64_t rows, int64_t level,
                    int contrast, uint64_t minField, uint8_t* shade, uint32_t* queue);

}  // namespace orvel
