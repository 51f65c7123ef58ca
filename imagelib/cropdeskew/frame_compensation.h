// Where a skewed document runs along the image frame, its border coincides with the
// frame and the border searches would see no edge line crossing into the document. These
// counts stand in for it: per column of the first and last rows and per row of the first
// and last columns, the edge bytes of a long run along the frame.
#pragma once

#include <cstdint>

// Zeroes the four count arrays (W, H, H and W ints) and, when |angle| >= 0.1 degree,
// fills them: each run of non-zero bytes along a frame line, bridging gaps of up to
// `gap` zero bytes and longer than minRun, puts the number of edge bytes (above 15) of
// the `depth` lines inside the frame along the run at the run's anchor (the end the
// document's corner lies at). Results: 1; -2 no map, a side under minRun, or gap or
// depth not below minRun; -10 a missing count array.
int cdcCompensateRotatedBorder(const uint8_t* map, int32_t width, int32_t height, int32_t stride, int32_t* top,
                               int32_t* left, double angle, int32_t* right, int32_t* bottom, int32_t depth,
                               int32_t gap, int32_t minRun);
