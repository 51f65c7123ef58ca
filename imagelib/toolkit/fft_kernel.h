// The radix-2 transform behind the toolkit's fast transforms, on caller blocks only.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

constexpr int32_t kZrMaxFftOrder = 26;  // 16 x 2^k bytes stay within int32

// Fills the n-entry tables: cos[m] = cos(m 2pi/n), sin[m] = sign x sin(m 2pi/n), the
// angle of entry m formed by adding 2pi/n to that of entry m - 1 and entry 0 exactly
// (1, 0). Tables are kept per order and thread, so a refill copies bit-identical values.
void zrFillTwiddles(int32_t k, double sign, double* cosines, double* sines);

// Decimation in frequency, output in natural order scaled by 1/sqrt(n). Direction 1
// fills the tables with -sin, 2 with +sin, any other uses them as they stand. Kind 1
// reads n real samples, kind 2 n complex ones. out must not overlap work.
void zrFastTransform(const double* in, int32_t kind, ZRComplex* out, int32_t k, int32_t direction,
                     double* cosines, double* sines, ZRComplex* work);
