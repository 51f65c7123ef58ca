// Cell workers: one cell of a threshold family decided on its own, for callers that
// take the page a cell at a time. The families decide the same cells inline (the
// class-40 workers give exactly what the cell pass gives on their cells); nothing in
// the engine calls these.
//
// Arguments of every worker: the gray and the result image at the cell's first pixel,
// the reduced image and the edge map at the cell, the map's row stride `cols`, the
// images' row stride `pixel`, the sensitivity (not read) and the threshold set the
// worker leaves its level in. The caller keeps the 7 x 7 map block, the five reduced
// cells and the painted pixels inside the images. Result: 0 when the neighbourhood
// test passed the cell over, 1 otherwise (ThresholdCellAny200: always 0).
#pragma once
#include <cstdint>

#include "imagelib/threshold/block_threshold.h"

namespace orvel {

// Class 40 on cells of 2 x 2, 3 x 3 and 4 x 4 pixels: a strong cell paints the cross
// at the five-point mean; a weak one runs the kernel when one of its 48 neighbours is
// strong and paints the cross.
int32_t ThresholdCell40Inner200(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t sensitivity, ThresholdSet& set);
int32_t ThresholdCell40Inner300(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t sensitivity, ThresholdSet& set);
int32_t ThresholdCell40Inner600(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t sensitivity, ThresholdSet& set);

// The same on one-pixel cells with the 5 x 5 kernel.
int32_t ThresholdCell40Inner100(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t sensitivity, ThresholdSet& set);

// Class 1 on one-pixel cells, as a border cell of `side` (kLeftBorder or kRightBorder):
// a weak cell runs the 5 x 5 kernel on a strong neighbour or 3 marked cells, leaving
// out the three neighbours three rows up and left (side 0) or three rows down and
// right (side 1), and paints the 3 x 3 square.
int32_t ThresholdCell1Border100(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t sensitivity, ThresholdSet& set, int32_t side);

// A cell of 2 x 2 pixels taken as strong whatever its mark: the five-point mean in
// every byte, the cross painted arm by arm. Returns 1.
int32_t StrongCellCross200(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                           int64_t cols, int64_t pixel, int32_t sensitivity, ThresholdSet& set);

// A cell of 2 x 2 pixels whose own mark is not read: the kernel runs unless 39 cells
// of the 7 x 7 block and the cell three rows up and one right are all unmarked, and
// paints the cross arm by arm. Returns 0.
int32_t ThresholdCellAny200(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                            int64_t cols, int64_t pixel, int32_t sensitivity, ThresholdSet& set);

}  // namespace orvel
