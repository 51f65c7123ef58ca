// Sweep of the rotation angle around a document's angle, lining the outline samples up
// with four axis-parallel sides.
#pragma once
#include <cstdint>

#include "imagelib/multicrop/refine_samples.h"

struct McdSweep {
  double angle = 0;              // a*
  int32_t L = 0, T = 0, R = 0, B = 0;
  // Remembered outline point per side (left, top, right, bottom) in page pixels.
  int32_t side_x[4] = {}, side_y[4] = {};
};

// t: the angle left by the corner stage; rect: str_x, str_y, end_x, end_y (the default
// levels). W, H: the page size.
McdSweep McdSweepAngle(const McdOutline& o, double t, const int32_t rect[4], int64_t W, int64_t H);
