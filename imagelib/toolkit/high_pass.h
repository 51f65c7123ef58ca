// High-pass filter of int32 profiles: blocks of 2^k samples are transformed, every
// frequency entry outside the b entries centred on the highest frequency is zeroed, and
// the block is transformed back and truncated toward zero. A tail shorter than a block
// is filtered first from the last n samples (or zero-padded when the profile is shorter
// than a block), writing only the positions no full block covers.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// Work descriptors (time, frequencies, cosine table, sine table, work) may each be NULL
// (scratch); given ones grow without zero fill (kind 1 tracked, 2 plain, other -11).
// -4 for k < 0, a null signal or b < 0; -11 for an empty signal; -2 when a block cannot
// be had.
ZRResult zrFFTHighPass(int32_t pool, ZRBuf* signal, int32_t k, int32_t b, ZRBuf* time, ZRBuf* frequencies,
                       ZRBuf* cosines, ZRBuf* sines, ZRBuf* work);

// One work buffer of the array variant: the address of the caller's pointer (mode 1),
// the caller's block (2, 4) or ignored (8, scratch), with its capacity in bytes.
struct ZRHighPassBuffer {
    void* buffer;
    int32_t* capacity;
    int32_t mode;
};

// The same on a bare array. -4 for count 0, null values, k of 0 or less, b < 0 or a
// storage mode other than 1, 2, 4, 8; -13 for a fixed block that is too small.
ZRResult zrFFTHighPassArray(int32_t pool, int32_t* values, int32_t count, int32_t k, int32_t b,
                            const ZRHighPassBuffer& time, const ZRHighPassBuffer& frequencies,
                            const ZRHighPassBuffer& cosines, const ZRHighPassBuffer& sines,
                            const ZRHighPassBuffer& work, ZROwnerTag tag);
