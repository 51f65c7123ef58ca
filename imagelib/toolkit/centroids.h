// Centroids of point arrays and lists, the distance of each point from a centre, and the
// scatter matrix. A centre given as two doubles is still to be computed when either is -1.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/geometry_helpers.h"
#include "imagelib/toolkit/signal_resampling.h"

struct ZRPointArray {
    ZRPoint* pPoints;
    int32_t iCount;
};

// Means of the points, and the means times iScale truncated. -4 (not valid) for NULL
// points or centroid or a count below 1.
ZRResult zrCentroid(const ZRPoint* points, int32_t count, ZRCentroid* centroid);
// The node count, or PointListCentroid's negative code.
int32_t zrListCentroid(const ZRPointNode* list, ZRCentroid* centroid);

// Distances (times |dScale|) from the centroid, computed when not valid. -4 for NULL
// arguments or a negative count, -5 for none, -2 without memory.
ZRResult zrCentroidDistances(int32_t pool, const ZRPoint* points, int32_t count, ZRCentroid* centroid,
                             ZRSignal* signal);
// Integer distances at the signal's scale, squares summed in 64 bits.
ZRResult zrCentroidIntDistances(int32_t pool, const ZRPoint* points, int32_t count, ZRCentroid* centroid,
                                ZRIntSignal* signal);
// Into *slot, a new block of count doubles under tag when it holds NULL.
ZRResult zrCentroidDistancesArray(int32_t pool, const ZRPoint* points, int32_t count, double centre[2],
                                  double** slot, ZROwnerTag tag);
// The first *count nodes; a centre to compute also sets *count to the node count. A NULL
// list with a centre to compute is refused (-4) and nothing is written.
ZRResult zrListCentroidDistances(int32_t pool, const ZRPointNode* list, double centre[2], int32_t* count,
                                 double** slot, ZROwnerTag tag);
// Sxx, Sxy, Sxy, Syy about the centre (the array's own centroid when centre is NULL).
ZRResult zrScatterMatrix(ZRPointArray** points, const double* centre, double out[4]);
