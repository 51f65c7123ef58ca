// Contours of a packed 1-bit raster in one pass (set bit = foreground, most significant bit
// first): outer contours and holes with their boundary points, and the grouping of holes
// under the outer contours that hold them. All blocks are plain library memory.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

struct ZRContour {
    int32_t iMinX, iMinY, iMaxX, iMaxY;
    int32_t iKind;  // 1 outer contour, 0 hole
    int32_t iWidth, iHeight;
    int32_t iPointCount;
    int32_t* ipX;
    int32_t* ipY;
};

struct ZROutline {
    int32_t* ipPoints;  // x, y pairs
    int32_t iPointCount;
    int32_t iMinX, iMaxX, iMinY, iMaxY;
};

constexpr int32_t kZrRegionHoleSlots = 20;

struct ZRRegion {
    ZROutline* pOutline;
    int32_t iHolesInside;  // all holes whose box lies in the outline's box
    int32_t iHolesStored;  // those in the slots, at most kZrRegionHoleSlots
    ZROutline* apHoles[kZrRegionHoleSlots];
};

// Every out argument may be NULL (what it would receive is then freed). Chains still
// open after the last row are dropped. 0, or -2 with nothing handed out.
ZRResult zrExtractContours(const uint8_t* raster, int32_t bytesPerRow, int32_t rows, ZRContour** outer,
                           int32_t* outerCount, int32_t* largestOuter, ZRContour** holes,
                           int32_t* holeCount, int32_t* largestHole);
void zrFreeContourArray(ZRContour* contours, int32_t count);

// Keeps the outer contours and holes whose extents (max - min) stay within the limits and
// gives each kept outer contour the holes whose boxes lie within its box; the first 20
// are stored, all are counted. 0 (no region: *regions NULL), -2, or -4 when outerCount is
// not positive or an array is missing.
ZRResult zrGroupContours(int32_t pool, ZRRegion** regions, int32_t* regionCount, const ZRContour* outer,
                         int32_t outerCount, int32_t outerLimitX, int32_t outerLimitY, const ZRContour* holes,
                         int32_t holeCount, int32_t holeLimitX, int32_t holeLimitY);
void zrFreeRegionArray(ZRRegion** regions, int32_t count);
