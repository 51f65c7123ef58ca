// Paints with the five bytes of a cell's threshold set, each shape's areas with their
// own byte; a pixel turns black when its gray value is at most its area's byte. The
// families paint through PaintCross300 and PaintCross600; the other shapes have no
// caller in the engine.
#pragma once
#include <cstdint>

#include "imagelib/threshold/block_threshold.h"

namespace orvel {

// The five bytes of a threshold set, as the kernel fills them.
using ThresholdBytes = ThresholdSet;

// Cross of single pixels: the pixel, and its left, right, upper and lower neighbours.
void PaintPixelCross(const uint8_t* g, uint8_t* out, int64_t stride, const ThresholdBytes& t);
// 3 x 3 block: the pixel's row with left, centre and right, the row above with top, the
// row below with bottom.
void PaintPixelBlock3x3(const uint8_t* g, uint8_t* out, int64_t stride, const ThresholdBytes& t);
// Cross of 2 x 2 cells, each arm with its own byte.
void PaintCellCross2x2(const uint8_t* g, uint8_t* out, int64_t stride, const ThresholdBytes& t);
// 6 x 6 block around a 2 x 2 cell: its row band with left, centre and right; the two
// rows above with top; the two rows below with top beside the cell and bottom under it.
void PaintBlock6x6(const uint8_t* g, uint8_t* out, int64_t stride, const ThresholdBytes& t);
// Cross of 3 x 3 cells, each arm with its own byte.
void PaintCross300(const uint8_t* g, uint8_t* out, int64_t stride, const ThresholdBytes& t);
// Cross of 4 x 4 cells: top arm with top, bottom arm with bottom, the row band of the
// left, centre and right cells with left.
void PaintCross600(const uint8_t* g, uint8_t* out, int64_t stride, const ThresholdBytes& t);

}  // namespace orvel
