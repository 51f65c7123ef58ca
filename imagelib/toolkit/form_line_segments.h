// Segment nodes of a candidate band: taking them from the store's chunks, the store's
// reset, and the tests a line-class node undergoes when taken (edge directions and
// straightness, straight edges, even thickness).
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_records.h"

// Zeroes the store, sets its owner and links the embedded chunk's nodes.
void flrInitSegmentStore(FLRSegmentStore* store, ZROwnerTag tag, uint32_t kind);
void flrResetSegmentStore(FLRSegmentStore* store);
ZRResult flrLinkNodeChunk(FLRSegmentNode* first, int32_t n);
int flrCompareIntDesc(const void* a, const void* b);
int flrCompareIntDescB(const void* a, const void* b);
// 0; -4 for a class without line bits or a segment outside the store's positions;
// -2 when a chunk cannot be had.
ZRResult flrAddSegmentNode(const ZRImage* image, FLRSegmentStore* store, const FLRParam* param,
                           int32_t first, int32_t last, uint8_t byClass, int32_t axis);
ZRResult flrNodeEdgeAngles(const FLRSegmentStore* store, FLRSegmentNode* node);
int32_t flrStraightEdgesTest(uint16_t dpi, const int32_t* runFirst, const int32_t* runLast, int32_t n);
int32_t flrEvenThicknessTest(uint16_t dpi, int32_t bandAngle, const int32_t* runFirst,
                             const int32_t* runLast, int32_t n);
