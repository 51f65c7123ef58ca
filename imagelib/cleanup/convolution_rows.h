// Row kernels of the convolution. A term of the per-term rounded sum, (p w + 2) >> 2,
// equals p q + ((p m + 2) >> 2) with w = 4 q + m: the first part is linear, so taps of
// one weight share a single multiply of their pixel sum, and the second fits 16 bits.
#pragma once

#include <cstdint>

#include "imagelib/cleanup/filter_settings.h"

// Taps grouped by weight: group g covers taps[first[g] .. first[g + 1]).
struct TapGroups {
    int count = 0;
    int32_t q[kFilterMaxTaps];
    uint16_t m[kFilterMaxTaps];
    int first[kFilterMaxTaps + 1];
    int row[kFilterMaxTaps], column[kFilterMaxTaps];
};

// False when a kernel does not fit the 16-bit pixel sums (more than 225 taps).
bool GroupTaps(const int32_t* kernel, int kernelWidth, int kernelHeight, TapGroups& groups);

// One output row of the rounded sum at shift 9..12: rows are the kernel's padded rows
// (each readable 16 bytes past its last pixel); the value is clamped and written every
// pixelStep bytes.
void ConvolveRowRounded(const uint8_t* const* rows, const TapGroups& groups, int width, int shift,
                        uint8_t* out, int pixelStep);
