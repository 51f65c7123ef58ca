// Geometric tests on traced strokes: bend points, chord fits, parallel chords and the
// choice between two diagonal stroke sets.
#pragma once

#include <cstdint>

#include "imagelib/orientation/cjk_stroke_records.h"

// Twice the area of the triangle of three points.
int32_t DoubleTriangleArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);

// Bend point of a stroke: the point farthest from the chord from its first (or its
// `start`) point to its last, points on the stroke's box counting a fifth more.
// 1 with *index, or 0 when every point lies on the chord.
int strokeAnalysis(const AOStroke* stroke, int32_t* index);
int strokeAnalysisEx(const AOStroke* stroke, int32_t* index, int32_t start);

// Least squares of b on a over the elements start..end (step apart, unsigned bytes),
// with n standing for the count. 0, or 90 with slope 1000 and intercept 0 when the
// range is empty or the a values are all equal.
int StrokeLineFitRange(const uint8_t* a, const uint8_t* b, int32_t start, int32_t end, int32_t step, int32_t n,
                       double* slope, double* intercept);

// 1 when the chords of the two strokes are nearly parallel (squared cosine above 0.7).
int IsStrokeParallel(const AOStroke* s, const AOStroke* t);

// The set whose longest diagonal stroke is longer; B on a tie with none in A.
const AOStroke* PickLongerDiagonalSet(const AOStroke* a, int32_t na, const AOStroke* b, int32_t nb);

// -1 when a rising stroke of the word starts just under and left of the start of a
// vertical stroke, else 0. Listed indexes outside the n strokes are passed over.
int FindRiseUnderVertical(const AOStroke* strokes, const AOWord* word, int32_t n);

// Near point *p (2 < *p <= num - 2), the first point of the window *p - 2 .. *p + 2
// (at most the last but one) whose inside-or-outside the mask's ink differs from the
// window's first point becomes *p, and every point from there to the stroke's end is set
// to 255 in out. 2 when it painted, 0 when the window holds no such change.
int PaintStrokeFromEdge(const uint8_t* mask, uint8_t* out, const AOStroke* stroke, int32_t stride, int32_t* p);
