// Punch-hole detection on the 200-dpi work image: rows of holes along the page edges,
// single circles, squares, double punches and oblongs, then partner-based selection.
#pragma once

#include <cstdint>

#include "imagelib/cleanup/punch_hole_records.h"
#include "imagelib/utilkit/contour_set.h"

struct PHRBand {
    int yLow, yHigh, xLow, xHigh;  // the edge bands lie outside these
};

// True when the group of boxes is a regular row of more than four holes; the group is
// deduplicated, sorted, thinned and completed in place (never past kPhrListCapacity).
bool phrIsHoleRow(int workW, int workH, bool vertical, PHRHole* group, int* count);

// Row lookups the shape searches may spend on a work image: once spent, the remaining
// contours are not searched. Bounds a page crowded with hole-sized shapes in its bands.
int64_t phrSearchBudget(int workW, int workH);

// Fills the four lists (counts reset first). background is the backing's gray, s the
// sensitivity 0..100, edgeRows the mask's phrCountEdgeRows; *work receives the row
// lookups spent. 0, or -4001 when the work buffer cannot be had.
int phrHoleDetect(const uint8_t* gray, uint8_t* mask, const int32_t* edgeRows, int workW, int workH,
                  int background, int s, const PHRBand& band, const SCContourSet* set,
                  const PHRCircleTemplate* table, PHRHoleLists* lists, int64_t* work);
