// Shear along an angle: whole columns move down (directions outside the steep band) or
// whole rows move right (inside it) by integer amounts, so lines of the direction come
// out horizontal or vertical. The shift table keeps each column's (row's) shift, so an
// output position maps back: column shear (i, y) came from (left + i, top + y - s_i),
// row shear (x, j) from (left + x - s_j, top + j). Results are 8-bit and tight.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// The destination gets the output size (bytes per line = width), 8 bits, the source's
// resolutions and its pixels in zr_s_Buf. shifts may be NULL. -4 for a null image, a
// source of other than 8 bits, a rectangle outside the source, or a block of another
// kind than 1 and 2 that must grow; -2 when a block cannot be had.
ZRResult zrShearAlongAngle(int32_t pool, const ZRImage* source, const ZRRect* rect, int32_t angle,
                           ZRImage* destination, ZRBuf* shifts, uint8_t fill);

// The same on a packed plane (row length = width). Output plane and shift table each
// with a storage mode: 1 the address of the caller's pointer (re-taken at the size
// needed under tag), 2/4 the caller's block (-2 when smaller than needed), 8 scratch
// (an output plane in scratch is discarded); other modes give -4.
ZRResult zrShearPlaneAlongAngle(int32_t pool, const uint8_t* source, int32_t width, int32_t height,
                                int32_t angle, void* output, int32_t* outputCapacity, int32_t outputMode,
                                int32_t* outputWidth, int32_t* outputHeight, void* shifts,
                                int32_t* shiftCapacity, int32_t shiftMode, uint8_t fill, ZROwnerTag tag);
