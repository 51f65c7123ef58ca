// Which contours of a traced set lie inside which, and a drawing of the set for looking
// at it. Nothing in the engines calls these; they serve looking at traced sets and trials.
#pragma once

#include <cstdint>

#include "imagelib/utilkit/contour_set.h"

// -1 when (x, y) lies inside the closed contour, 0 when it is one of its points, 1 when
// it lies outside (also for no points). Counts the crossings of the four rays from
// (x, y) up, down, left and right.
int64_t scPointInContour(int64_t x, int64_t y, const SCPoint* points, int64_t count);

// Fills every record's children lists with the contours that lie inside it, at any
// depth, as slices of the set's nested array. 0, or -4001 when memory runs out; after a
// failure the children lists must not be used.
int64_t scNestContours(SCContourSet* set);

// Paints the points of the inner records in the inner colour, then those of the outer
// records in the outer colour, into an RGB image of width x height pixels; each record's
// first point becomes (outer children mod 256, inner children mod 256, 255). A colour of
// (0, 0, 0) leaves that kind unpainted; points outside the image are left out.
void scDrawContours(uint8_t* rgb, int64_t width, int64_t height, const SCContourSet* set,
                    uint8_t outer0, uint8_t outer1, uint8_t outer2, uint8_t inner0,
                    uint8_t inner1, uint8_t inner2);
