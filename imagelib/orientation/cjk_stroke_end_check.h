// Where ink continues beyond the ends of a diagonal stroke: a horizontal stroke to the
// left or right of the tip, a vertical one above or below it.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_stroke_trace_parts.h"

// Grows the ink blob around the tip (e, g) inside the window (rows top..top + height,
// columns left..left + width), takes its strongest horizontal and vertical runs and the
// strokes [0, count) that form them, and writes the direction bits to *out. `scratch`
// holds (height + 1) x (width + 1) bytes apart from the image and the planes.
void StrokeEndCheck(const AOPlaneSet& planes, const AOStroke* strokes, int count, const AOStroke& diagonal,
                    int e, int g, int top, int left, int height, int width, uint8_t* scratch, uint8_t* out);

// Walks from both ends of a just stored diagonal stroke to their tips and checks them
// into end_dir0 (first end) and end_dir1 (last end, from the final traced point).
void AOCheckStrokeEnds(const AOTraceContext& ctx, AOStroke& stroke, int lastRow, int lastCol);
