// Integer counterparts of the shape classifier's feature steps, and a geometric test on
// a pair of contours. Tracked memory of pool 0; descriptors grow by the toolkit's rule.
#pragma once

#include <cstdint>

#include "imagelib/orientation/shape_templates.h"
#include "imagelib/toolkit/centroids.h"
#include "imagelib/toolkit/records.h"

// 128 int32 samples to 128 (re, im) int32 pairs, 11 x an integer FFT with twiddles of
// 128 x cos and -128 x sin truncated. -4 for NULL buffers, -11 for another count, -2.
ZRResult AOIntFFT128(const ZRBuf* in, ZRBuf* out);
// 16 int32 descriptors: 10000, then |Z_k| / (|Z_0| / 10000) for k = 1..15. -4 for NULL
// buffers, -11 for fewer than 16 pairs, -6 when |Z_0| is below 10000 (the scale would be
// zero), -2.
ZRResult AOIntDescriptors(const ZRBuf* in, ZRBuf* out);
// The turning-angle signature in 1/1024 radian (6434 a full turn) from point start
// around the centre (computed at scale 128 when not valid). -4 for NULL arguments, a
// negative count or a start outside the contour, -5 for none, -2.
ZRResult AOAngleSignatureInt(const ZRPoint* points, int32_t n, ZRCentroid* centre, ZRBuf* out,
                             int32_t start, uint8_t flag, double referenceDegrees);
// AORefineStart over int32 samples.
int32_t AORefineStartInt(const ZRBuf* in, const AOShapeTemplate& t, int32_t guess);

struct AOContourPair {
    uint32_t uiCount;  // must be 2
    const ZRPointArray* apContours[2];
};
// 1 when the line between the two contours' centres lies within 45 degrees of the
// direction and the point is no farther from either centre than they are from each
// other; else 0 (also for a pair of another count, an empty contour or no direction).
int32_t AOPairAlongDirection(const AOContourPair* pair, const double direction[2], const double point[2]);
