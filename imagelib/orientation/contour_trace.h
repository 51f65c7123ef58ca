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

// Traces the whole bitmap; the visited map must be clear.
int AOExtractContours(const uint8_t* bitmap, uint8_t* visited, AOContourLists& lists);

// The same, keeping only contours inside the search area and clear of the exclusion area
// (image pixels, turned into bitmap pixels by the window's left and top and the scale).
int AOExtractContoursClipped(const uint8_t* bitmap, uint8_t* visited, int32_t windowLeft, int32_t windowTop,
                             int32_t scale, AORect search, AORect exclusion, AOContourLists& lists);
