// Object skew from its borders: straight-line fits through edge samples in strips along
// each border, a cross-check of the strips of one border, and a consensus angle.
// Directions are degrees (horizontal borders near 0, vertical ones near +-90).
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_records.h"

constexpr int32_t kFlrMaxEstimates = 12;

// 0; -13 when capacity (bytes) is below 12 doubles.
ZRResult flrBorderEdgeAngles(const uint8_t* pixels, int32_t width, int32_t height, uint16_t dpi,
                             const FLRObject* object, uint8_t label, double* estimates,
                             int32_t capacity, int32_t* count);
// Fit type 2 regresses y on x, 1 x on y. 0; -4 above 64 points; -10 under 2 (nothing written).
ZRResult flrEdgeAngle(const ZRPoint* points, int32_t n, double* direction, int32_t fitType,
                      int64_t* score);
// Strips first..last (at most three) of the directions, with their point sets; writes
// estimates at *index and advances it. -11 for more than three strips, -4 for none.
ZRResult flrCombineEdgeAngles(const ZRPoint* p1, int32_t n1, const ZRPoint* p2, int32_t n2,
                              const ZRPoint* p3, int32_t n3, const double* directions,
                              int32_t first, int32_t last, double* estimates, int32_t* index,
                              int32_t fitType, int64_t* score);
// The distinct millidegree values, best first; one angle 0 without estimates.
ZRResult flrConsensusAngle(const double* estimates, int32_t count, int32_t angles[kFlrMaxEstimates],
                           int32_t* angleCount);
