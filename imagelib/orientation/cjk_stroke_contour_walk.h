// One walk over a contour map that becomes a stroke, cut where it turns a corner or
// crowds a row or column; the rest of the walk is left for a later walk.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_stroke_records.h"

// Rows and columns a walk can count: it stays inside the first kWalkBins of each.
constexpr int32_t kWalkBins = 50;

// Walks from the map byte `start` at (row, col) of a rows x cols map, rows stride bytes
// apart. 0 when given up (no step, or only one), else 1, or 2 for a compact walk. The
// walk ends within kWalkBins rows and columns and kAOStrokePoints points.
int strokeConnectByUnClock(uint8_t* start, int32_t row, int32_t col, int32_t cols, int32_t rows, int32_t stride,
                           AOStroke* stroke);

// 0 when point k of the stroke is a break point, else 1.
int strokePointCheck(const AOStroke* stroke, int32_t k);

// qsort order of 32-bit counts, largest first.
int CompareDescending(const void* a, const void* b);
