// Tracing of the 8-connected boundaries of a byte mask (non-zero = foreground) into a
// contour set. The pass clears the mask's one-pixel frame while it runs and restores it.
#pragma once

#include <cstdint>

#include "imagelib/utilkit/contour_set.h"

// Bounds of the filtered pass. A bound pair is off when upper < lower or upper < 1; a
// range pair is off when its upper end is below 0, its lower end is at or past the
// image's extent, or lower >= upper.
struct SCContourFilter {
    int64_t minLength, maxLength;
    int64_t minOuterWidth, maxOuterWidth, minOuterHeight, maxOuterHeight;
    int64_t minInnerWidth, maxInnerWidth, minInnerHeight, maxInnerHeight;
    int64_t insideTop, insideBottom, insideLeft, insideRight;
    int64_t zoneTop, zoneBottom, zoneLeft, zoneRight;  // a box wholly inside is dropped
};

// Walks one contour from (x, y), writing its points at index pointCount of the set and
// checking the room before every point. Returns the point count (at least 1), -1 when
// the array is full and may not grow, or -4001.
int64_t scTraceContour(int64_t x, int64_t y, const uint8_t* mask, int64_t width, uint8_t* visited,
                       const int64_t* offsets, uint8_t startDirection, uint8_t allowGrowth,
                       SCContourSet* set);
// The same walk writing from points[0] on with no check of the room: the caller gives
// room for the contour and its closing point (width x height points always do).
// Returns the point count (at least 1).
int64_t scTraceStep(int64_t x, int64_t y, const uint8_t* mask, int64_t width, uint8_t* visited,
                    const int64_t* offsets, uint8_t startDirection, SCPoint* points);
void scContourBox(const SCPoint* points, int64_t count, int64_t* minX, int64_t* maxX,
                  int64_t* minY, int64_t* maxY);
// 0, or the code of the first failure (the contours appended so far stay).
int64_t scFindContours(uint8_t* mask, int64_t width, int64_t height, uint8_t allowGrowth,
                       SCContourSet* set);
// Keeps only the contours that pass the filter; a full record array drops the contour.
int64_t scFindContoursFiltered(uint8_t* mask, int64_t width, int64_t height, uint8_t allowGrowth,
                               SCContourSet* set, const SCContourFilter& filter);

// Walks one contour from (x, y) on a mask without a cleared frame (a probe outside the
// width x height image counts as background) and without a visited map, writing its
// points from index 0 of *points (the library's allocator; released with FreeMemory),
// *count raised with every point. With allowGrowth the array is created when absent
// and grows by 65,536 points when full. startDirection 0..7 is used as given. Returns
// the number of points with the closing repeat of the start (1 for an isolated pixel),
// 0 for a background start, -4003 for a null pointer or a start outside the image,
// -4005 for a start under foreground (direction 1) or above it (direction 5), -4001
// when the array is full and may not grow or cannot grow. Nothing in the library calls it.
int64_t scTraceContourAlone(int64_t x, int64_t y, const uint8_t* mask, int64_t width, int64_t height,
                            uint8_t startDirection, SCPoint** points, int64_t* count, int64_t* capacity,
                            uint8_t allowGrowth);
