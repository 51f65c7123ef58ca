// AC coding of one block (T.81 F.1.2.2): the 63 AC quotients of a block in zig-zag
// order, as run/size codes with their value bits, ZRL for sixteen zeros and the
// end-of-block code. Inline so that it runs in the lanes of the block coder that calls it.
#pragma once

#include "imagelib/jpeg/jpg_encoder_block.h"

#include <cstdint>
#include <cstring>

namespace jpghuff {

// Per line of a block, the bit of each position's zig-zag index, split in the low and
// the high 32 bits of a 64-bit mask (built from pZz2Org, a constant table, so it is
// ready before this one is).
struct ZigzagOfNatural {
    JpgLanes low[8];
    JpgLanes high[8];
    ZigzagOfNatural()
    {
        alignas(32) int32_t l[64] = {}, h[64] = {};
        for (int k = 0; k < 64; ++k) {
            const int n = pZz2Org[k];
            if (k < 32)
                l[n] = int32_t(uint32_t(1) << k);
            else
                h[n] = int32_t(uint32_t(1) << (k - 32));
        }
        std::memcpy(low, l, sizeof(low));
        std::memcpy(high, h, sizeof(high));
    }
};
inline const ZigzagOfNatural kZigzagOfNatural;

JPG_LANE_INLINE uint32_t orOfLanes(const JpgLanes& lanes)
{
    JpgLanes v = lanes;
    v |= __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    v |= __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5);
    v |= __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    return uint32_t(v[0]);
}

}  // namespace jpghuff

// Codes the AC quotients of block (natural order, one line per lane vector; the DC at
// position 0 is passed over) with the AC codes of ac. Negative quotients are coded one
// step further from zero, at most 10 bits; the zero tests and the end-of-block decision
// use the plain quotients, and a non-zero last position takes no end-of-block code.
JPG_LANE_INLINE void jpgEncodingHuff(JpgBitWriter& w, const JpgLanes* block, const JpgSymbolCodes& ac)
{
    using jpghuff::kZigzagOfNatural;
    // Zig-zag positions of the non-zero AC quotients.
    JpgLanes low = {}, high = {};
    JPG_LANE_UNROLL
    for (int u = 0; u < 8; ++u) {
        const JpgLanes set = block[u] != 0;
        low |= set & kZigzagOfNatural.low[u];
        high |= set & kZigzagOfNatural.high[u];
    }
    uint64_t nonZero = (uint64_t(jpghuff::orOfLanes(high)) << 32 | jpghuff::orOfLanes(low)) & ~uint64_t(1);

    // Each value as it is coded, for all positions at once: its size (from the exponent
    // of its magnitude as a float, exact for these values) and its size low bits,
    // negative values as v - 1.
    alignas(32) int32_t sizes[64], bits[64];
    JPG_LANE_UNROLL
    for (int u = 0; u < 8; ++u) {
        JpgLanes v = block[u] + (block[u] >> 31);
        const JpgLanes over = v > 1023, under = v < -1023;
        v = (v & ~over) | (1023 & over);
        v = (v & ~under) | (-1023 & under);
        const JpgLanes sign = v >> 31;
        const JpgLanes magnitude = (v ^ sign) - sign;
        const JpgLanes exponent = (JpgLanes)__builtin_convertvector(magnitude, JpgFloats) >> 23;
        const JpgLanes size = (exponent - 126) & (magnitude != 0);
        const JpgLanes one = {1, 1, 1, 1, 1, 1, 1, 1};
        const JpgLanes valueBits = (v + sign) & ((one << size) - 1);
        std::memcpy(sizes + 8 * u, &size, sizeof(size));
        std::memcpy(bits + 8 * u, &valueBits, sizeof(valueBits));
    }
    int last = 0;
    while (nonZero) {
        int k = __builtin_ctzll(nonZero);
        nonZero &= nonZero - 1;
        int run = k - last - 1;
        last = k;
        for (; run >= 16; run -= 16) w.put(ac.code[0xF0], ac.length[0xF0]);
        const int n = pZz2Org[k];
        const uint32_t symbol = uint32_t(run * 16 + sizes[n]);
        w.put((ac.code[symbol] << sizes[n]) | uint32_t(bits[n]), ac.length[symbol] + uint32_t(sizes[n]));
    }
    if (last != 63) w.put(ac.code[0x00], ac.length[0x00]);
}
