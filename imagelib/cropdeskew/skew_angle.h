// Skew angle of one document from the side's edge map: edge points sampled on jittered
// scan lines along the top, left and right borders, the slopes of all pairs of one
// border voted into tangent bins, and the centroid of the strongest bin window.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

// Returns 1 with *angle written (degrees, a multiple of angleStep, positive when the top
// border rises to the right), or 0 when no angle was found (the angle is left alone).
// Restarts the engine's random sequence (cdc_random.h) from nDocPos_Top.
int cdcGetSkewedAngle(int32_t edgeMask, const CDCInfo* info, int32_t seamHalfBand, double* angle,
                      int32_t pointsPerLine, int32_t windowHalfWidth, float angleStep, int32_t minVotesBase);

// Votes every pair i < j of n points (run, rise) at least minRun apart in run into the
// histogram; hist and tanTable point at bin 0 and reach -(bins + 1) .. bins + 1.
// Horizontal pairs with both rises in [bandLow, bandHigh] count 15 %.
void cdcGetTanMtx(const int32_t* run, const int32_t* rise, int32_t n, int32_t* hist, const int32_t* tanTable,
                  int32_t bins, int32_t minRun, int32_t bandLow, int32_t bandHigh);
