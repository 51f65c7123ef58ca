// Regions of interest from an edge image: the edges minus a closed and further eroded
// copy of them are grouped into regions of touching pixels, near regions are merged,
// and those whose size, density and area lie within limits are returned as rectangles.
#pragma once

#include <cstdint>

struct ComRect {
    int x, y, width, height;
};

// Lengths are in inches and areas in square inches at the given resolution (at least
// 50); the density is in 1/1024 of the box. *count gets the number of rectangles
// written. With *rects NULL an array of the rectangles found (at most largestCount when
// that is above 0) is taken from AllocateMemory for the caller to release; a caller's
// array needs largestCount above 0 as its capacity, else nothing is done (-2). With a
// copy destination of positive bytes per line, each rectangle's edge pixels are copied
// to it. Results: 1 done, -2 wrong parameters, -9 out of memory.
int comGetROIFromEdge_C1M(int* count, ComRect** rects, int largestCount, const uint8_t* edge,
                          uint8_t* copyDestination, unsigned width, float mergeDistance, float margin,
                          float smallestSize, float largestSize, float largestArea, int height,
                          int bytesPerLine, int destinationBytesPerLine, int resolution, int smallestDensity);
