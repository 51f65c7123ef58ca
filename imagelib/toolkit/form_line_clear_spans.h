// Clear-span labelling: on the straightened copy of an object holding parallel
// candidate lines, the stretches along the lines where nothing crosses between them
// are found and those line pixels labelled on the page at once. Axis 1: horizontal
// lines (line spans are rows of the copy, cross spans columns); axis 2: vertical.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/chunked_list.h"
#include "imagelib/toolkit/form_line_records.h"

// t1, t2: shift tables of the first and second shear. Axis 1 labels by the label
// decision (64, 32, or too short); axis 2 gives its pixels back as unvisited ink (0).
// 0, the span lists' code, or -2.
ZRResult flrLabelClearSpans(ZRImage* page, FLRObject* object, const ZRImage* copy, const ZRRect* box,
                            const ZRBuf* t1, const ZRBuf* t2, const FLRSegmentStore* store, const FLRParam* param,
                            const FLRLineRequest* request, uint8_t label, ZRList* lines, ZRList* gaps, int32_t axis);
// Gaps between crossing strokes on two scan lines inside the gaps between the candidate
// lines, into s1 and s2. 0, or -5 when there is no line span.
ZRResult flrScanCellGaps(const ZRImage* copy, const ZRRect* box, const ZRList* lines, uint8_t label,
                         const FLRParam* param, const FLRLineRequest* request, int32_t axis, ZRList* s1, ZRList* s2);
// The gap candidates every line crosses cleanly enough. 0; -2; -4 for another axis.
ZRResult flrKeepCrossedGaps(const ZRImage* copy, uint8_t mask, const ZRList* candidates, const ZRList* lines,
                            ZRList* out, int32_t axis);
// Narrows the cross spans to positions free of label pixels strictly inside every gap
// band. counts holds int16. 0; -2; -5 no cross span; -11 a count buffer of another kind.
ZRResult flrNarrowClearSpans(const ZRImage* copy, const ZRRect* box, const ZRList* gaps, ZRList* cross,
                             ZRBuf* counts, uint8_t label, int32_t axis);
