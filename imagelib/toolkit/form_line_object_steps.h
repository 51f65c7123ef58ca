// Steps every form-line object analysis repeats: its skew angle from its borders, the
// high-pass filtered candidate copies of both projections, and the record of a short
// line for the later grouping.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_records.h"

// Border edge estimates into aiAngle (best first); returns aiAngle[0] folded into
// [0, 180000) and written back. *result receives the estimate's error, if any.
int32_t flrObjectSkew(const ZRImage* image, FLRObject* object, uint8_t label, ZRResult* result);
// Both projections copied into their candidate copies and filtered; failures leave a
// copy as it was.
void flrFilterCandidateCopies(FLRObject* object, FLRWorkBufs* bufs);
// One FLRLine for the object met at (x, y) at angle; the append's result.
ZRResult flrRecordShortLine(FLRLineList* list, const FLRObject* object, int32_t angle, int32_t x, int32_t y);
// Millimetres in pixels, rounded: (int)(dpi x mm / 25.4 + 0.5).
int32_t flrMillimetres(uint16_t dpi, int32_t mm);
