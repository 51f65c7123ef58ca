// Tests a candidate line passes before its pixels are measured: continuity through the
// object, a block of close parallel strokes, mass within a window, line pixels on both
// sides of a narrow chunk, and removal labels at both ends of a box.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_records.h"

// run holds the candidate's first and last bin. Axis 1: column bins walked row by row
// with the row shift table; axis 2: row bins walked column by column.
int32_t flrCandidateContinuity(const ZRImage* image, const FLRObject* object, const int32_t run[2],
                               int32_t angle, uint8_t labelMask, const ZRBuf* shift, int32_t axis,
                               const FLRParam* param);
bool flrIsStrokeBlock(const FLRObject* object, const FLRParam* param);
int32_t flrLongestMarkedRun(const ZRBuf* bitmap);
int32_t flrMassInWindow(const ZRBuf* projection, int32_t window);
int32_t flrEdgesBothSides(uint16_t dpi, const ZRBuf* horizontalEdges, const ZRBuf* verticalEdges,
                          const FLRObject* object, const FLRParam* param, int32_t selector);
int32_t flrLineLabelAtBothEnds(const ZRImage* image, const ZRRect* box, int32_t selector);
