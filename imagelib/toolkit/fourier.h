// Fourier transforms and frequency magnitudes. The fast transforms take 2^k samples,
// direction 1 = exp(-2 pi i jm/n), direction 2 = exp(+2 pi i jm/n), both scaled by
// 1/sqrt(n). The direct transform takes any n with the opposite sign: direction 1 is
// exp(+2 pi i jm/n) scaled by 1/n, direction 2 exp(-2 pi i jm/n) unscaled. Input kind
// 1 is real samples, 2 complex ones. A ZRBuf of ZRComplex counts doubles.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// Slots are addresses of pointers: a pointer supplies its block, NULL receives a new
// zero-filled block under tag that the caller keeps. A NULL table or work slot stands
// for scratch released on return. -4 for bad arguments, -2 when a block cannot be had.
ZRResult zrFFTArray(int32_t pool, const double* input, ZRComplex** output, int32_t k, int32_t direction,
                    int32_t kind, double** cosines, double** sines, ZRComplex** work, ZROwnerTag tag);

// Descriptors may be NULL (scratch) except input and output; given ones grow (kind 1
// tracked, others plainly, zero fill) and report n (tables) or 2n (work, output).
ZRResult zrFFT(int32_t pool, const ZRSignal* input, ZRBuf* output, int32_t k, int32_t direction,
               int32_t kind, ZRBuf* cosines, ZRBuf* sines, ZRBuf* work);

// A direction other than 1 and 2 leaves the output cleared.
ZRResult zrDFT(int32_t pool, const double* input, ZRComplex** output, int32_t n, int32_t direction,
               int32_t kind, ZROwnerTag tag);

// out[m] = |in[m]| for iDataNumber / 2 values.
ZRResult zrMagnitudes(int32_t pool, const ZRBuf* input, ZRBuf* output);
// Magnitudes divided by the first, times factor. -6 when the first is zero (or absent).
ZRResult zrSpectrumMagnitudes(int32_t pool, const ZRBuf* input, ZRBuf* output, double factor);
