// Candidate band labelling: one candidate band is measured, cut into segments of one
// thickness class, classified, and the pixels of its line segments labelled 64 (erase)
// or 32 (keep). Axis 1: horizontal lines (positions are columns), axis 2: vertical.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/chunked_list.h"
#include "imagelib/toolkit/form_line_records.h"

// 0; -4 for another axis; the class lists' or the sort's result (-5: no node).
ZRResult flrSegmentCandidateBand(ZRImage* page, FLRObject* object, FLRSegmentStore* store, FLRParam* param,
                                 const FLRLineRequest* request, uint8_t label, int32_t axis);
// Every span of the list as a candidate band; bands whose thickness ranges fail are
// skipped. 0, -4 for another axis, or -2 when a band lacked memory.
ZRResult flrAnalyseSpanList(ZRImage* page, FLRObject* object, FLRSegmentStore* store, FLRParam* param,
                            const FLRLineRequest* request, uint8_t label, const ZRList* spans, int32_t axis);
// Every candidate line marked on the object's bitmap across the axis; -2 when a band
// lacked memory.
ZRResult flrAnalyseCandidateLines(ZRImage* page, FLRObject* object, FLRSegmentStore* store, FLRParam* param,
                                  const FLRLineRequest* request, uint8_t label, int32_t axis);
