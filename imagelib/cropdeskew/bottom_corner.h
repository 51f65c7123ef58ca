// Source lines still needed below the strip for the lowest corner of a skewed document.
#pragma once

#include "imagelib/cropdeskew/cdc_records.h"

// From CroppingInfo in source pixels: 0 unless |angle| >= 1.5 degrees; otherwise the
// corner where the bottom border meets the side border that reaches down (the left for
// a positive angle) is intersected, and the lines it lies below the strip, plus 2, are
// written (0 when it lies inside).
void cdcFindBottomCorner(const CDCInfo* info, int32_t* requestHeight, int32_t width, int32_t height, double angle);
