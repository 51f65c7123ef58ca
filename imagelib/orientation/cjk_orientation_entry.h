// Stroke-based text orientation of a page's CJK character regions.
#pragma once
#include <cstdint>

// A character region: its ink pixels as (column, row) int32 pairs and its inclusive
// bounds, all relative to the origin that AOChineseProc's offsets shift.
struct AOCharRegion {
    const int32_t* points;
    int32_t count;
    int32_t left, right, top, bottom;
    uint8_t reserved[20];
};

struct AOCharRegionList {
    const AOCharRegion* regions;
    int32_t count;
};

constexpr int32_t kAOChineseVoteLimit = 96;

// Adds each analysed region's votes to wideAngle[0], [270], [180] and [90] (the caller
// clears the array once) and stops when a slot reaches 96. pixelKind 1: 1-bit rows of
// bytesPerLine; 4: packed R, G, B; anything else: packed 8-bit gray. angle: the page's
// skew in degrees. Returns the last region's result (0 when no region was analysed), or
// the negative code of a buffer that could not be had.
int32_t AOChineseProc(const uint8_t* image, int32_t offsetX, int32_t offsetY, AOCharRegionList regions,
                      int32_t width, double angle, int32_t height, int32_t bytesPerLine, int32_t pixelKind,
                      int32_t* wideAngle);
