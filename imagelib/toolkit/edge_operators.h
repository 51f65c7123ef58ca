// Gradient marks on an 8-bit plane: 255 where the local difference is strong enough,
// other output pixels left as they were. Every operator takes (pool, source, W, H,
// output slot, its own arguments, owner tag); a NULL *output gets a zero-filled W x H block
// under the tag. 0, -2, or -4 for a null source or slot or a size of 0 or less.
// The 2 x 2 operators mark at the block's top-left pixel, the 3 x 3 ones at the centre.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// A block difference (rows, then columns, then diagonals) within [low, high].
ZRResult zrEdge2x2InRange(int32_t pool, const uint8_t* source, int32_t w, int32_t h, uint8_t** output,
                          int32_t low, int32_t high, ZROwnerTag ownerTag);
// A block difference of at least threshold.
ZRResult zrEdge2x2(int32_t pool, const uint8_t* source, int32_t w, int32_t h, uint8_t** output,
                   int32_t threshold, ZROwnerTag ownerTag);
// |Gx| + |Gy| above the low 16 bits of threshold (signed).
ZRResult zrSobelEdge(int32_t pool, const uint8_t* source, int32_t w, int32_t h, uint8_t** output,
                     int32_t threshold, ZROwnerTag ownerTag);
// Kernel k0..k8 in row order: J over the side columns, K over the top and bottom rows (k4
// unused), sums modulo 2^16 read signed; |J| + |K| above threshold x scale (low 16 bits
// of each, signed; scale 1 compares with the threshold alone).
ZRResult zrEdgeKernel3x3(int32_t pool, const uint8_t* source, int32_t w, int32_t h, uint8_t** output,
                         const int16_t* kernel, int32_t scale, int32_t threshold, ZROwnerTag ownerTag);
// S = k0 a + k1 b + k2 c + k3 d over the 2 x 2 block, |S| above threshold x scale.
ZRResult zrEdgeKernel2x2(int32_t pool, const uint8_t* source, int32_t w, int32_t h, uint8_t** output,
                         const int16_t* kernel, int32_t scale, int32_t threshold, ZROwnerTag ownerTag);
