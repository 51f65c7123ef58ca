// Overlap of two convex quadrilaterals, for matching found documents to the truth.
#pragma once

// Intersection over union of the areas of two convex quads whose corners may come in any
// order; 0 when either is empty.
double QuadIoU(const double a[4][2], const double b[4][2]);
