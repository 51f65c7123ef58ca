// The thickness profile of a candidate band: the run of label pixels across the band
// at every position, the run-length histogram, one or two thickness ranges, the class
// of every position, the thickness statistics of a segment and whether a segment meets
// line pixels at both ends. Axis 1: a horizontal line (positions are columns, runs
// span rows); axis 2: a vertical line.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_records.h"

// The run-last array that follows the run firsts.
inline int32_t* flrRunLast(const FLRSegmentStore* store)
{
    return store->piRunFirst + store->iPositionCapacity;
}

ZRResult flrMeasureBandRuns(const ZRImage* image, FLRObject* object, FLRSegmentStore* store,
                            const FLRParam* param, int32_t bandFirst, int32_t bandLast,
                            uint8_t label, int32_t axis);
// 0, or -10 when 2 mm is under 4 bins at this resolution.
ZRResult flrThicknessRanges(int32_t dpi, FLRSegmentStore* store, FLRParam* param);
ZRResult flrClassifyPositions(const FLRObject* object, FLRSegmentStore* store, const FLRParam* param,
                              int32_t axis);
ZRResult flrSegmentThickness(const FLRSegmentStore* store, FLRSegmentNode* node);
// start and end are image columns (axis 1) or rows (axis 2); the runs begin at start.
int32_t flrSegmentTouchesBothEnds(const ZRImage* image, const FLRSegmentStore* store,
                                  const FLRParam* param, int32_t start, int32_t end,
                                  const int32_t* runFirst, const int32_t* runLast, int32_t length,
                                  uint8_t mask, int32_t axis);
