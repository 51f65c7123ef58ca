// Whether the widest gap between two candidate lines holds two unlike bands of ink (a
// grid with different cells, or text), which rejects a band of look-alike rules.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/chunked_list.h"
#include "imagelib/toolkit/form_line_records.h"

// 1 when the two inner bands of the widest qualifying gap differ or hold much ink,
// else 0. Axis 1: spans are rows, counted per column; axis 2: spans are columns. On a
// failure the answer is 0 and *result (when given) gets -11 (no gap qualifies), -4
// (profiles of unequal length) or the projection's code.
int32_t flrBandsDiffer(FLRObject* object, const ZRImage* image, const ZRRect* box,
                       const ZRList* lines, const ZRList* gaps, uint8_t label,
                       int32_t axis, int32_t* result);
