// Analysis of an object already known to be one line in a given direction (1
// horizontal, 2 vertical): measured at its own skew, labelled whole when thinner than
// 1 mm, else searched for exactly one candidate line; short thin ones are remembered.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_records.h"

// (x, y) is where the scan met the object; label the value its pixels hold. list may be
// null. 0; the projection's or fill's code; the append's code; -4 for another direction.
ZRResult flrAnalyseThinLineObject(ZRImage* image, FLRSegmentStore* store, FLRParam* param, int32_t x, int32_t y,
                                  FLRObject* object, uint8_t label, FLRLineList* list, FLRWorkBufs* bufs,
                                  int32_t direction, const FLRLineRequest* request);
