// Whether one view of a character's strokes shows an upright character, and at which
// angle (0, 90, 180 or 270 degrees) the rules place it.
#pragma once

#include "imagelib/orientation/cjk_stroke_records.h"

// Sets *angle to 0, then returns 1 when decided (with the angle) or 0 when refused.
// count bounds the indices the word may name; W and H are the view's columns and rows.
// `view` is not read.
int StrokeOriDecide(const AOStroke* strokes, const AOWord* word, int count, int W, int H, int view, int* angle);
