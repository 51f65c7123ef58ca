// Closed signals brought to a given length by linear interpolation, then normalised by
// length (mode 1), onto [low, high] (mode 2) or onto the maximum high (mode 4). The
// target's iNormMode is a gate: it must hold 1 and 2 or 4 before a call, and holds the
// mode applied after it, so a target is re-armed before each use.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

struct ZRIntSignal {
    int32_t* ipBuf;
    int32_t iBufSize;
    int32_t iDataNumber;
    ZROwnerTag pOwnerTag;
    uint32_t iStorageKind;
    int32_t iScale, iLow, iHigh, iNormMode;
};

// -4 for NULL signals, mode 0 or two of 1, 2, 4 in the mode; -11 for an empty signal or
// a target not armed; -2 without memory; -12 for a flat signal in mode 2 (every value
// the low bound) or a largest value of 0 in mode 4 (values left unscaled).
ZRResult zrResampleSignal(int32_t pool, ZRSignal* target, const ZRSignal* source, int32_t mode);
// The same in integers; sums are 64-bit and a result outside int32 is refused with -11,
// the target untouched.
ZRResult zrResampleIntSignal(int32_t pool, ZRIntSignal* target, const ZRIntSignal* source, int32_t mode);
// The true interpolated values scaled so the largest is maximum (left as they are when
// the largest is 0). -4 for a NULL array or a length below 1.
ZRResult zrResampleArray(double* target, int32_t n, int32_t maximum, const double* source, int32_t N);
