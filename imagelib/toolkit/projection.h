// Projection along an angle: inside a rectangle of an 8-bit image, pixel counts along
// the lines of a direction and along the perpendicular lines. Part A bins by column
// plus a per-row shift (the family in the steep band), part B by row plus a per-column
// shift. Bit 0 of parts asks for A, bit 1 for B.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// type 1 counts pixels with (pixel & mask) != 0, type 2 those with it 0, another type
// nothing. Outputs are ZRBufs of int32 grown (kind 1 tracked, otherwise plainly) and
// zeroed over their whole capacity. -4 for a null image or requested output, or a
// rectangle outside the image; -2 when an output cannot be grown (its old block stays).
ZRResult zrProjectAlongAngle(int32_t pool, const ZRImage* image, const ZRRect* rect, int32_t angle,
                             int32_t mask, int32_t type, ZRBuf* profileA, ZRBuf* shiftA,
                             ZRBuf* profileB, ZRBuf* shiftB, int32_t parts);

// One output of the plane variant: data (a pointer slot for mode 1, the block for modes
// 2 and 4, ignored for 8), capacity in bytes, storage mode, and the entry count written.
struct ZRProjOutput {
    void* data;
    int32_t* capacity;
    int32_t mode;
    int32_t* count;
};

// The same on a bare plane with the test pixel == value (type 1) or != value (type 2).
// Modes: 1 grow the caller's block under ownerTag, 2/4 the caller's block (-13 when
// small), 8 scratch; mode 0 and others give -4 (a profile needs a buffer to count into).
ZRResult zrProjectPlaneAlongAngle(int32_t pool, const uint8_t* plane, int32_t bytesPerLine,
                                  int32_t ignored, const ZRRect* rect, int32_t angle, uint8_t value,
                                  int32_t type, const ZRProjOutput& profileA, const ZRProjOutput& shiftA,
                                  const ZRProjOutput& profileB, const ZRProjOutput& shiftB,
                                  int32_t parts, ZROwnerTag ownerTag);
