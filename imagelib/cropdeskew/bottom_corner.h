// Source lines still needed below the strip for the lowest corner of a skewed document.
#pragma once

#include "imagelib/cropdeskew/cdc_records.h"

// From CroppingInfo in source pixels: 0 unless |angle| >= 1.5 degrees; otherwise the
// corner where the bottom border meets the side border that reaches down (the left for
// a positive angle) is intersected, and the lines it lies below the strip, plus 2, are
// written (0 when it lies inside).
void cdcFindBottomCorner(const CDCInfo* info, int32_t* requestHeight, int32_t width, int32_t height, double angle);

// The bottom border traced to its lower corners along the line through (B_X, B_Y): each
// column's first edge within halfWindow rows of the line; a run longer than minimumRun
// gives the corners, which move the left and right points outwards (or set them when not
// yet found). Results: 1; -2 a missing record, flags or map, or an empty size.
int cdcDetectBottomCorner(int32_t edgeMask, CDCInfo* info, int32_t* found, const uint8_t* edge, int32_t width,
                          int32_t height, double tan, int32_t stride, int32_t fractionBits, int32_t halfWindow,
                          int32_t minimumRun);
