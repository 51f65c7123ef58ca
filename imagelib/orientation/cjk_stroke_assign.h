// Filling a stroke from a list of points and coding its orientation from two of them.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_stroke_records.h"

// slant = d(row)/d(column) between point start and the last point (start + 1 and the
// last but one from 5 points on), 1000 when they share a column; ori from the slant.
void AssignStrokeOri(AOStroke* stroke, int start);
void AssignStroke(AOStroke* stroke, uint8_t maxX, uint8_t maxY, uint8_t minX, uint8_t minY, int count,
                  int start);
// Points first..last of src become the whole of dst, with its box and orientation.
void CopyStrokeEx(AOStroke* dst, const AOStroke* src, int first, int last);
void CopyStroke(AOStroke* dst, const AOStroke* src);
