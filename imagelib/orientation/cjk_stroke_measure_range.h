// Measurement of a stroke cut from a range of its points, which then become the whole
// stroke, and its registration in the character's summary.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_stroke_records.h"

// Points start..end move to the front (the running sums counted from the new first
// point); box and num = n are stored as given, the bend is searched against the chord of
// the range and the slant fitted over it with count n + 1. A rising or falling stroke is
// listed by its curve class, and it takes the best slot of its ori, and best_any, from a
// stroke with no more points. The stroke lies at its index in its array. A range outside
// the record stores only box and num.
void StrokeMeasureRange(AOStroke* stroke, int32_t start, int32_t end, uint8_t maxX, uint8_t maxY, uint8_t minX,
                        uint8_t minY, int32_t n, AOWord* word);
