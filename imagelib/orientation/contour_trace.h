// Outer and inner contours of the 600 x 600 window bitmap, traced into fixed-capacity lists.
#pragma once
#include <cstdint>

#include "imagelib/orientation/orientation_records.h"
#include "imagelib/orientation/region_windows.h"

// A fixed-capacity list: elements, count, capacity.
struct AOList {
    void* items;
    int32_t count;
    int32_t capacity;
};

struct AOContourLists {
    AOList points;  // int32 x, y pairs
    AOList outer;   // AOContour
    AOList inner;   // AOContour
};

extern const int32_t kAONeighbourOffsets[8];

struct AOTrace {
    int32_t length;  // points walked, the closing start included; also those past the room
    bool fits;       // every point went into the list
};

// Walks the contour from bitmap pixel p with start direction d0 (0 from below the
// background, 4 from above it), marking the pixels visited and writing the points as
// x, y pairs after the list's count while there is room. The count is not advanced.
AOTrace AOTraceContour(const uint8_t* bitmap, uint8_t* visited, int32_t p, int d0, AOList& points);
// Box, centre, width and height of n points (x, y pairs).
void AOContourBox(const int32_t* points, int32_t n, AOContour& contour);

// Traces the whole bitmap; the visited map must be clear.
int AOExtractContours(const uint8_t* bitmap, uint8_t* visited, AOContourLists& lists);

// The same, keeping only contours inside the search area and clear of the exclusion area
// (image pixels, turned into bitmap pixels by the window's left and top and the scale).
int AOExtractContoursClipped(const uint8_t* bitmap, uint8_t* visited, int32_t windowLeft, int32_t windowTop,
                             int32_t scale, AORect search, AORect exclusion, AOContourLists& lists);
