// Small numeric services: trigonometry in degrees, centroids of point lists and arrays,
// sort comparators, the largest and smallest of three, and a least-squares line fit.
#pragma once

#include <cstdint>

// Two signed 32-bit coordinates; callers store x first.
struct PointXY {
    int32_t x, y;
};

// A node of a singly linked point list (NULL ends it).
struct PointNode {
    int32_t x, y;
    PointNode* next;
};

// Of angle x 0.7853981633974483 / 45 (the product first, then the division).
double TanDeg(double degrees);
double SinDeg(double degrees);
double CosDeg(double degrees);

// The number of points and the means of x and y in means[0] and means[1].
// ERR_NULLDESCRIPTOR (-1013) for a NULL list or output; the array form also
// ERR_ILLEGALDATA (-1007) for a count below 1. The integer form truncates toward zero.
int32_t PointListCentroid(const PointNode* first, double* means);
int32_t PointArrayCentroid(const PointXY* points, int32_t count, double* means);
int32_t PointListCentroidInt(const PointNode* first, int32_t* means);

int32_t MaxOfThree(int32_t a, int32_t b, int32_t c);
int32_t MinOfThree(int32_t a, int32_t b, int32_t c);

// qsort comparators that never answer 0: ascending -1 when *a < *b, else 1; descending -1
// when *b < *a, else 1; an unordered pair of doubles gives -1.
int CompareByteAscending(const void* a, const void* b);
int CompareByteDescending(const void* a, const void* b);
int CompareIntAscending(const void* a, const void* b);
int CompareIntDescending(const void* a, const void* b);
int CompareDoubleAscending(const void* a, const void* b);
int CompareDoubleDescending(const void* a, const void* b);

// Least-squares line P x + Q y + R = 0 through the list: type 2 fits y on x, type 1 x on
// y, type 3 takes the one with the smaller mean squared residual (y on x on a tie, the
// regular one when the other is degenerate). The coefficients are scaled by a power of two
// so that the largest magnitude is at most 65536 and above 32768 (or divided down to it)
// and stored truncated; *quality is 100 - 5 x |residual| (0 from 20 on). Any output may be
// NULL. Returns 0; -1 for another type, fewer than two points, or (type 3) all points equal.
// Coordinates whose squares leave the 32-bit range are not supported.
int32_t FitLineToPointList(const PointNode* first, int32_t* P, int32_t* Q, int32_t* R, int32_t type,
                           int64_t* quality);
