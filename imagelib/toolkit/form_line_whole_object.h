// Whole-object analysis at the alternative skew angles: when the main angle left an
// object unresolved, the decision tree runs again at each further angle of aiAngle
// until one labels line pixels. A thickness filter skips angles at which the object is
// thicker than already seen; failed steps move on to the next angle.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_records.h"

// 0 once an angle labels line pixels or all are used; the span lists' or band
// measurement's code otherwise.
ZRResult flrAnalyseWholeObject(ZRImage* image, FLRSegmentStore* store, FLRParam* param, int32_t x, int32_t y,
                               FLRObject* object, uint8_t label, FLRLineList* list, const FLRLineRequest* request,
                               FLRWorkBufs* bufs);

// Paints the object met at (x, y) with value, taking its box into the record.
ZRResult flrRepaintObject(ZRImage* image, FLRObject* object, int32_t x, int32_t y, uint8_t value, FLRWorkBufs* bufs);
// The thin-line analysis, then 16 over what the object still holds of label.
ZRResult flrAnalyseAsThinLine(ZRImage* image, FLRSegmentStore* store, FLRParam* param, int32_t x, int32_t y,
                              FLRObject* object, uint8_t label, FLRLineList* list, FLRWorkBufs* bufs,
                              int32_t direction, const FLRLineRequest* request);
