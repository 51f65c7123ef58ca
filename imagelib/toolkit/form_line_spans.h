// Span lists of form-line removal: candidate-line spans and the gaps between them, runs
// along a row or column, overlaps of two span lists and the zero stretches of a count
// buffer; and the two helpers of an object's candidate data. Spans are ZRList elements
// (first, last), appended in growth mode 2. Axis 1 means horizontal lines (row ranges
// of the per-row projection), axis 2 vertical lines (column ranges).
#pragma once

#include <cstdint>

#include "imagelib/toolkit/chunked_list.h"
#include "imagelib/toolkit/form_line_records.h"

// Axis 1 copies the per-column projection into its candidate copy, axis 2 the per-row one.
ZRResult flrCopyProjection(FLRObject* object, int32_t axis);
// Bytes iStartIndex..iEndIndex get value; a bad range is logged and gives -11.
ZRResult flrSetBitmapRange(ZRBuf* bitmap, int32_t iStartIndex, int32_t iEndIndex, uint8_t value);
// Mode 1: runs of pixels equal to value, mode 2: runs unlike it. A run ended by another
// pixel spans to that pixel's position; one reaching the end must be longer than minimum.
ZRResult flrScanRuns(int32_t base, const uint8_t* pixels, int32_t n, int32_t step, uint8_t value,
                     int32_t mode, int32_t minimum, ZRList* out);
ZRResult flrIntersectSpans(const ZRList* a, const ZRList* b, ZRList* out);
// count holds int16 entries.
ZRResult flrSpansFromZeroCounts(ZRList* list, int32_t base, const ZRBuf* count);
// box is left, right, top, bottom.
ZRResult flrLineSpansAndGaps(const FLRObject* object, const int32_t box[4], ZRList* lines,
                             ZRList* gaps, int32_t axis);
