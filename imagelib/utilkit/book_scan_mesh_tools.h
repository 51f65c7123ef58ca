// Mesh helpers of book-scan dewarping that no engine calls: drawing a mesh, a lookup
// table along a quadratic curve, and a page grid between two cubic edges.
#pragma once

#include <cstdint>

#include "imagelib/utilkit/book_scan_dewarp.h"

// Draws the mesh's lines in the colour (c0, c1, c2) into an image of 3-byte pixels:
// the 16 segments of every row B, then of every column A; a segment leaves its end
// point undrawn, and points outside the image are skipped.
void bscDrawMesh(uint8_t* image, int32_t width, int32_t height, const BSCMesh* mesh, uint8_t c0, uint8_t c1,
                 uint8_t c2);

// table[x] = y along the quadratic Bezier curve from (x0, y0) to (x2, y2) with control
// point (x1, y1), sampled 32 times and joined linearly; table[0..x0] = y0, nothing
// beyond x2 is written. The table must hold x2 + 1 entries (and x0 + 1).
void bscCurveTable(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* table);

// One page grid whose top edge follows a cubic from (ax, ay) to (bx, by) (flat at 0
// left of ax) and whose bottom edge a cubic from (cx, cy) to (dx, dy) (flat at
// height - 1 left of cx); the left edge runs straight down at x = 0 and the inner
// nodes lie between the two edges.
void bscCurvedMesh(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                   int32_t height, BSCMesh* mesh);
