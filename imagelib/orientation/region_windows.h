// The windows of a page: 600 sampled pixels a side, side by side or half-overlapping,
// ordered so that the page centre and then points spread over the page come first.
#pragma once
#include <cstdint>

struct AORect {
    int32_t left, top, right, bottom;
};

struct AORegion {
    int32_t left, top, right, bottom;
    int32_t centreX, centreY;
    int32_t status;       // 0 usable, 1 partly usable, 2 skipped
    int32_t overlapKind;  // +1 odd column, +2 odd row of a half-overlapping split
    int32_t bandLow, bandHigh;
    int32_t histogram[256];
};
static_assert(sizeof(AORegion) == 1064, "window record layout");

// Both return 0, or -4001 with a null list when it cannot be allocated (or the image has
// no pixels). The list is released with FreeMemory.
long AOTileRegions(int32_t width, int32_t height, int32_t resolution, AORect search, AORect exclusion,
                   int32_t* scale, AORegion** list, int32_t* count);
long AOAreaRegions(int32_t width, int32_t height, int32_t resolution, AORect search, AORect exclusion,
                   int32_t* scale, AORegion** list, int32_t* count);
