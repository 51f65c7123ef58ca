// Cell workers: one cell of a threshold family decided on its own, for callers that
// take the page a cell at a time. The families decide the same cells inline, and a
// worker gives exactly what the cell pass gives on the cells of its page class and
// place; nothing in the engine calls these.
//
// Arguments of every worker: the gray and the result image at the cell's first pixel,
// the reduced image and the edge map at the cell, the map's row stride `cols`, the
// images' row stride `pixel`, the sensitivity (not read) and the threshold set the
// worker leaves its level in. The workers of 8 x 8 cells take the cell size `n` next,
// and the border workers the side last: 0 for the three leftmost cells of a row, which
// leave out the three neighbours three rows up and one to three columns left; 1 for
// the three rightmost, which leave out those three rows down and one to three right.
// The caller keeps the 7 x 7 map block, the five reduced cells and the painted pixels
// inside the images. Result: 0 when the neighbourhood test passed the cell over, 1
// otherwise (ThresholdCellAny200: always 0).
//
// A strong cell paints the cross at the five-point mean. A weak one runs the kernel
// when its neighbourhood holds a strong cell or, in class 1, 3 marked cells (itself
// included) among 49, in class 30, 6 among 47 (not the cells straight three rows up
// and down); it then paints the square (class 1, and class 30 on one-pixel cells) or
// the cross. One-pixel cells take the 5 x 5 kernel, the others the 6 x 6 one.
#pragma once
#include <cstdint>

#include "imagelib/threshold/block_threshold.h"

namespace orvel {

using CellWorker = int32_t(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                           int64_t cols, int64_t pixel, int32_t sensitivity, ThresholdSet& set);
using BorderCellWorker = int32_t(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced,
                                 const uint8_t* edge, int64_t cols, int64_t pixel, int32_t sensitivity,
                                 ThresholdSet& set, int32_t side);
using SizedCellWorker = int32_t(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t sensitivity, ThresholdSet& set, int32_t n);
using SizedBorderCellWorker = int32_t(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced,
                                      const uint8_t* edge, int64_t cols, int64_t pixel, int32_t sensitivity,
                                      ThresholdSet& set, int32_t n, int32_t side);

// One-pixel cells (pages read without reduction). The family has no border cells;
// ThresholdCell1Border100 is the class-1 worker with the border groups.
CellWorker ThresholdCell1Inner100, ThresholdCell30Inner100, ThresholdCell40Inner100;
BorderCellWorker ThresholdCell1Border100;

// Cells of 2 x 2 pixels.
CellWorker ThresholdCell1Inner200, ThresholdCell30Inner200, ThresholdCell40Inner200;
BorderCellWorker ThresholdCell1Border200, ThresholdCell30Border200, ThresholdCell40Border200;

// Cells of 3 x 3 pixels.
CellWorker ThresholdCell1Inner300, ThresholdCell30Inner300, ThresholdCell40Inner300;
BorderCellWorker ThresholdCell1Border300, ThresholdCell30Border300, ThresholdCell40Border300;

// Cells of 4 x 4 pixels.
CellWorker ThresholdCell1Inner600, ThresholdCell30Inner600, ThresholdCell40Inner600;
BorderCellWorker ThresholdCell1Border600, ThresholdCell30Border600, ThresholdCell40Border600;

// Cells of `n` x `n` pixels, 8 x 8 on pages of 900 dpi and up.
SizedCellWorker ThresholdCell1Inner900, ThresholdCell30Inner900, ThresholdCell40Inner900;
SizedBorderCellWorker ThresholdCell1Border900, ThresholdCell30Border900, ThresholdCell40Border900;

// A cell of 2 x 2 pixels taken as strong whatever its mark: the five-point mean in
// every byte, the cross painted arm by arm. Returns 1.
CellWorker StrongCellCross200;

// A cell of 2 x 2 pixels whose own mark is not read: the kernel runs unless 39 cells
// of the 7 x 7 block and the cell three rows up and one right are all unmarked, and
// paints the cross arm by arm. Returns 0.
CellWorker ThresholdCellAny200;

}  // namespace orvel
