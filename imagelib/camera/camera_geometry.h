// Small numeric helpers of the camera crop: corner ordering, line fits and angles.
#pragma once

#include <cstdint>

// Moves the smallest of v[0..3] to the front, the others keeping their order. Ties go
// to v[1] over v[0], v[2] over both, and v[3] only over v[0] or v[1]. Returns 0.
int32_t CDFCMinToFront(int32_t* v);

// Least-squares line a x + b y + c = 0 through n points: type 1 regresses x on y, 2 y on
// x, 3 keeps the one with the smaller mean squared error. Null out-pointers are skipped.
// Returns 0, or -1 (nothing written) for n <= 1, another type, or type 3 on identical
// points. Confidence 0..100 falls by 5 a unit of error.
int32_t CDFCFitLine(const int32_t* xs, const int32_t* ys, int32_t n, double* pA, double* pB,
                    double* pC, int32_t type, int64_t* pConfidence);

// Regression of ys on xs, signed 8-bit samples stride apart. Returns 0, or 90 with
// slope 1000 and intercept 0 when the xs are all equal or n <= 0.
int32_t CDFCRegressSamples(const int8_t* xs, const int8_t* ys, int32_t stride, int32_t n,
                           double* pSlope, double* pIntercept);

// Direction in degrees of the line with x and y coefficients a and b (90 when b is 0).
// Returns 0, or -4003 for a null pAngle.
int32_t CDFCAtanDegrees(double* pAngle, double a, double b);
