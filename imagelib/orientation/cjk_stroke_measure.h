// Measurement of an accepted stroke (box, bend, slant, curve class) and its registration
// in the region's summary.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_stroke_records.h"

// Least squares b = slope x a + intercept over (a[i step], b[i step]), i < n. Returns 0;
// 90 with slope 1000 and intercept 0 when the used a are all equal.
int StrokeLineFit(const uint8_t* a, const uint8_t* b, int step, int n, double* slope, double* intercept);

// The stroke's list_x, list_y, ori, index and weight are set, and the strokes of lower
// index lie before it in the same array. W is the region's column count, pen the pen
// width. `unused` is not read.
void StrokeMeasure(AOStroke* stroke, uint8_t maxX, uint8_t maxY, uint8_t minX, uint8_t minY, int n,
                   int unused, AOWord* word, int W, int pen);

// Column offset of the bend point (bx, by) from the chord (r0, c0)-(rL, cL) at its row;
// 0 for a chord within one row.
double StrokeBendOffset(int r0, int c0, int rL, int cL, int bx, int by);
