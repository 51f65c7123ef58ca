// Cutting a character into strokes by walking its contour map: every walk becomes a
// stroke of its own or continues an earlier stroke whose end it touches.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_stroke_records.h"

// Walks every open pixel of a rows x cols contour map (rows stride bytes apart; the
// image beside it has the same geometry) into strokes[0..kAOStrokeCapacity), measured
// into the word; *count gets the strokes kept. Only the first 256 rows and columns are
// walked, as stroke points are bytes.
void StrokeDecomposeMaxDist(const uint8_t* image, uint8_t* map, AOStroke* strokes, int32_t* count, AOWord* word,
                            int32_t cols, int32_t rows, int32_t stride);

// One walk from the map byte `start` at (row, col) into *stroke, which follows the
// `before` strokes already kept in the same array. 1 when it became a stroke of its own,
// 0 when no step was possible or it was appended to an earlier stroke. A walk holds at
// most kAOStrokePoints - 1 points, so that it is measured, and is appended only to a
// stroke with room for all of them.
int strokeConnectByUnClockEx(const uint8_t* image, uint8_t* start, int32_t row, int32_t col, int32_t cols,
                             int32_t rows, int32_t stride, AOStroke* stroke, int32_t before, AOWord* word);
