// Border tracing of regions (255) in an 8-bit mask, labelling the border pixels.
#pragma once

#include <cstdint>

// Follows the border of the region at (x, y) clockwise and labels it 1 (labels: same
// size as the mask, all reset to 255 first). A border that closes within
// 12 (width + height) steps adds one to *pCount; one that does not leaves no labels.
// *pLength receives the steps taken. Neighbours outside the image count as outside the
// region. Returns 0, or -4001 when the point list cannot be had.
int32_t CDFCTraceBorder(const uint8_t* mask, int32_t width, int32_t height, int32_t x, int32_t y, uint8_t* labels,
                        int32_t* pCount, int32_t* pLength);

// Scans the mask for places where a solid region (a 3 x 3 block of 255 two pixels in)
// begins after an outside pixel and traces each from there with labels 1, 2, ...
// while *pCount stays at most 253. (x0, y0) is not used: every trace starts at its
// candidate. *pLength gets the steps of the last trace.
int32_t CDFCTraceAllBorders(const uint8_t* mask, int32_t width, int32_t height, int32_t x0, int32_t y0,
                            uint8_t* labels, int32_t* pCount, int32_t* pLength);
