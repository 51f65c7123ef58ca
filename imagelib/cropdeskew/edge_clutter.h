// Clearing parts of the sample edge map that do not belong to the document before its
// bottom border is searched: everything beside a skewed side line (a neighbouring object
// next to a strongly turned document), and everything below a clean band found upwards
// from the map's bottom (clutter in the gap below the document). Both work in place and
// leave the map alone on invalid arguments.
#pragma once

#include <cstdint>

// Clears left of the line through (x0, y0) when angle > 0, right of it otherwise; the
// line moves tan(angle) columns per row.
void cdcRemoveEdgeSide(uint8_t* map, int32_t width, int32_t height, int32_t stride, int32_t x0, int32_t y0,
                       double angle);

// Looks for a band of bandRows rows, within the last `gap` rows, where no block of
// blockW columns has more than `tolerance` busy rows (rows with more than minEdges edge
// bytes), and clears below the skewed line through (centre, that band's row - 8 - its
// largest count), or through (centre, start) when no band is clean.
void cdcSeekAndRemoveEdgeBottom(uint8_t* map, int32_t width, int32_t height, int32_t stride, int32_t centre,
                                int32_t start, double angle, int32_t gap, int32_t blockW, int32_t bandRows,
                                int32_t tolerance, int32_t minEdges);
