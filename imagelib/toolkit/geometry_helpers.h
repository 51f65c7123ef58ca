// Small stateless helpers: line fit and intersection, directions, stepping along a
// line, value bounding boxes, extremes, 256-bin histograms, an iterative threshold,
// integer resampling, 2x2 eigen-analysis and point lists. Lines are a x + b y + c = 0;
// boxes are left, right, top, bottom, inclusive.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

struct ZRPointNode {
    int32_t x, y;
    ZRPointNode* next;
};

// Fit type 1 regresses x on y, 2 y on x, 3 the better of the two. Outputs may be NULL;
// quality is 100 - 5 x mean squared residual (0 from 20 on). -1 for fewer than two
// points, another type, or (type 3) all points equal.
ZRResult zrFitLine(const ZRPoint* points, int32_t n, double* a, double* b, double* c, int32_t type,
                   int64_t* quality);
// Line 1 through p with direction d, line 2 through pa and pb. -11 when parallel.
ZRResult zrIntersectLines(ZRPoint p, ZRPoint d, ZRPoint pa, ZRPoint pb, ZRPointD* out);
// Degrees of the line's direction, in (-90, 90], 90 for b = 0.
ZRResult zrAtanDegrees(double* angle, double a, double b);
// The end of a segment of lengthMm from start at angleMilli, stepped in fixed point.
// ZR_ERR_PARAM (end untouched) for a length or an end beyond 32 bits.
ZRResult zrLineAtAngle(const ZRPoint* start, ZRPoint* end, int32_t lengthMm, int32_t angleMilli,
                       int32_t dpi);

// Box of the pixels of an 8-bit image equal to (mode 1) or unlike (mode 2) value in
// the search rectangle (clipped to the image). -4 for another depth or mode, -5 when
// no pixel matches.
ZRResult zrValueBoundingBox(const ZRImage* image, const ZRRect* search, ZRRect* box, int32_t value,
                            int32_t mode);
int32_t zrArrayMax(const ZRBuf* buf, int32_t* status);
int32_t zrIntMax(const int32_t* values, int32_t n, int32_t* status);
ZRResult zrPointsMinMax(const ZRPointD* points, int32_t n, double* minY, double* maxY, double* minX,
                        double* maxX);

// Tables are caller-owned int32[256]; the helpers add to them.
ZRResult zrHistogramInRange(const uint8_t* bytes, int32_t width, int32_t height, int32_t* table,
                            uint8_t low, uint8_t high);
ZRResult zrHistogramMasked(const uint8_t* bytes, const uint8_t* mask, int32_t key, int32_t width,
                           int32_t height, int32_t* table, int32_t* pixelCount);
ZRResult zrHistogramCount(const uint8_t* bytes, int32_t width, int32_t height, int32_t* table,
                          int32_t* pixelCount);
// 8-bit: table0 required; 24-bit: channels 0, 1, 2 into the tables given. -13 for a
// table with fewer than 256 entries, -4 when the needed table is missing.
ZRResult zrHistogram256(const ZRImage* image, int32_t* table0, int32_t size0, int32_t* table1,
                        int32_t size1, int32_t* table2, int32_t size2);
// Mean of two means; a part that becomes empty, or an empty histogram, ends the search
// at the current threshold.
int32_t zrIterativeThreshold(const int32_t* histogram, int32_t n);

// k doubles resampled to m integers, scaled so the largest becomes target (left as they
// are when the largest is 0 or less). -4 for a null array or a zero length.
ZRResult zrResampleToInt(int32_t* out, int32_t m, int32_t target, const double* in, int32_t k,
                         int32_t factor);
ZRResult zrEigenValues2x2(const double m[4], double* larger, double* smaller);
ZRResult zrEigenVectors2x2(const double m[4], double first[2], double second[2], double value1,
                           double value2);
ZRPointNode* zrPointListFromArray(const ZRPoint* points, int32_t n);
void zrFreePointList(ZRPointNode** list);
