// Class lists of a segment store, small comparators and helpers shared by the candidate
// analyses: the box repaint, the keep-or-erase label of a span, and a box mapped from
// the straightened copy of an object back to the page.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/chunked_list.h"
#include "imagelib/toolkit/form_line_records.h"

// 0, or -5 when the store's first chunk holds no node.
ZRResult flrBuildClassLists(FLRSegmentStore* store);
// Longest first, relinked in place through pNextInList; -5 for an empty list.
ZRResult flrSortLineList(FLRSegmentNode** head, FLRSegmentNode** cursor);
ZRResult flrDropScatteredRemoval(FLRSegmentStore* store);
// Elements of four int32; the first is not compared.
int flrCompareAngleVotes(const void* a, const void* b);
ZRResult flrRelabelBox(const ZRImage* image, const ZRRect* box, uint8_t mask, uint8_t value);
// 0 with label 64 or 32, or -27 with label 16 when the joined span is too short.
ZRResult flrLineLabelDecision(const ZRListElement* span, const ZRList* neighbours, int32_t angle,
                              const FLRParam* param, const FLRLineRequest* request,
                              uint8_t directionMask, uint8_t* label);
// Boxes are left, top, right, bottom. -4 for an axis other than 1 and 2 or empty shift tables.
ZRResult flrMapBoxToPage(const FLRObject* object, const ZRImage* image, const int32_t box[4],
                         int32_t page[4], const ZRBuf* shift2, const ZRBuf* shift1, int32_t axis);
