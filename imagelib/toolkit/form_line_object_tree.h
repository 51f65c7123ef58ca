// Decision steps the object analyses share: the per-axis data of an object, the
// thresholds in millimetres, the fitted-edge test for one thin line, pruning of
// candidates that do not run through the object, the marking of both axes for
// objects with lines both ways, straightening an object along its lines, and the
// second stage that measures the bands across the found lines. Axis 1 is the
// per-column projection (vertical lines), axis 2 the per-row one (horizontal lines).
#pragma once

#include <cstdint>

#include "imagelib/toolkit/chunked_list.h"
#include "imagelib/toolkit/form_line_records.h"

struct FLRAxisData {
    ZRBuf* projection;
    ZRBuf* candidates;  // the filtered copy
    ZRBuf* bitmap;
    ZRBuf* shift;
    int32_t* count;
    int32_t* maxGap;
    int32_t* extent;
};
FLRAxisData flrAxisData(FLRObject* object, int32_t axis);

struct FLRLengths {
    int32_t t10, t4, t40;  // 10 and 4 mm rounded, 10 x t4
    int32_t r1;            // 1 mm truncated, plus one
    int32_t w16;           // 1.6 mm truncated, plus one
};
FLRLengths flrLengths(uint16_t dpi);

// 1 when the top and bottom edges fit two lines less than t apart at both ends (only
// tried while mh < t), 2 for the left and right edges (while mv < t), else 0.
int32_t flrFittedEdgeDirection(const ZRImage* image, const FLRObject* object, uint8_t label, int32_t mh,
                               int32_t mv, int32_t t);
// Clears the candidates of the axis that fail the continuity test.
ZRResult flrPruneCandidates(const ZRImage* image, FLRObject* object, int32_t angle, uint8_t label, int32_t axis,
                            const FLRParam* param);
// Marks both filtered copies for an object with lines both ways and counts axes 2 and 1.
void flrMarkBothAxes(FLRObject* object, int32_t mhc, int32_t mvc, const FLRLengths& l);
// Two ZRImages and shift tables of the object sheared along its lines and back across,
// with the box of the label in the result and the line and gap spans.
struct FLRStraightened {
    ZRImage first, second;
    ZRBuf shift1, shift2;
    ZRRect box;
    ZRList lines, gaps;
};
void flrStraightenedInit(FLRStraightened* s, ZROwnerTag tag);
// The span lists' result; the shears' and the box's are not looked at.
ZRResult flrStraighten(const ZRImage* image, const FLRObject* object, int32_t angle, uint8_t label, int32_t axis,
                       FLRStraightened* s);
// Marks the raw projection of axis with threshold, then measures, segments and labels
// every candidate found there as a line of lineDirection (pass 2). The measurement's
// error, else 0.
ZRResult flrAnalyseCrossBands(ZRImage* image, FLRObject* object, FLRSegmentStore* store, FLRParam* param,
                              const FLRLineRequest* request, uint8_t label, int32_t axis, int32_t threshold,
                              int32_t lineDirection);
