// Candidate lines on a projection of a form-line object: marking bins above a
// threshold, counting and walking the marked runs, the gaps between them, the object's
// extent along an axis, the border flags of a skewed projection and the length a line
// covers at a skew angle. Axis 1 is the per-column projection (vertical lines), axis 2
// the per-row one (horizontal lines).
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_records.h"

ZRResult flrMarkCandidateBins(const ZRBuf* projection, ZRBuf* bitmap, int32_t threshold,
                              int32_t before, int32_t after);
ZRResult flrCountCandidateLines(FLRObject* object, int32_t axis);
ZRResult flrNextCandidateLine(const FLRObject* object, int32_t from, int32_t* first, int32_t* last,
                              int32_t axis);
ZRResult flrCandidateGaps(FLRObject* object, int32_t axis);
// The extent (also stored), or -4.
int32_t flrAxisExtent(FLRObject* object, int32_t axis, int32_t angle);
ZRResult flrProjectionBorderFlags(const ZRImage* image, FLRObject* object);
int32_t flrLengthAtAngle(int32_t length, int32_t angle);
// The run of 1 bytes of a bitmap that starts at or after from; false when there is none.
bool flrNextMarkedRun(const ZRBuf* bitmap, int32_t from, int32_t* first, int32_t* last);
// Angle in [0, 180000).
int32_t flrNormaliseAngle(int32_t angle);
