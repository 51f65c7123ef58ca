// Straight-line fit through the samples of one document edge, keeping only the samples
// that follow the most frequent local direction.
#pragma once
#include <cstdint>

// Slope codes of the fitted line y = m x + b.
constexpr double kMcdVertical = 1000.0;    // b is the line's x
constexpr double kMcdHorizontal = 0.0;     // b is the line's y

// Fits n samples (at most 35 are read) and returns the slope; writes *b and adds the fit
// error (plus 15 for fewer than 10 points used) to *error. The extreme points bounding
// the edge are replaced by the first / last sample when those lie nearer the line; all
// four at 0 switches that off.
double MCDLeastSquare(const int32_t* vec_x, const int32_t* vec_y, int32_t n, double* b,
                      double* error, int32_t* first_x, int32_t* first_y, int32_t* last_x,
                      int32_t* last_y);
