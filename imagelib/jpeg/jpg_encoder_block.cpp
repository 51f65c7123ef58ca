// This file contains the encoder's block coding: the AAN fast forward DCT with 8-bit
// constants in lanes, quantisation by truncating division, and baseline Huffman coding
// (T.81 F.1.2) of the quotients.
#include "imagelib/jpeg/jpg_encoder_block.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Lanes = JpgLanes;

inline uint32_t bitCount(uint32_t v)
{
    return v ? 32 - uint32_t(__builtin_clz(v)) : 0;
}

// One 8-point AAN fast forward DCT with 8-bit constants (the IJG fast integer method),
// on every lane at once: p[i] holds sample i of eight independent lines. Each product
// is (v * c) >> 8.
JPG_LANE_INLINE void forwardDct8(Lanes* p)
{
    Lanes tmp0 = p[0] + p[7], tmp7 = p[0] - p[7];
    Lanes tmp1 = p[1] + p[6], tmp6 = p[1] - p[6];
    Lanes tmp2 = p[2] + p[5], tmp5 = p[2] - p[5];
    Lanes tmp3 = p[3] + p[4], tmp4 = p[3] - p[4];

    Lanes tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    Lanes tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    p[0] = tmp10 + tmp11;
    p[4] = tmp10 - tmp11;
    Lanes z1 = ((tmp12 + tmp13) * 181 >> 8);
    p[2] = tmp13 + z1;
    p[6] = tmp13 - z1;

    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;
    Lanes z5 = ((tmp10 - tmp12) * 98 >> 8);
    Lanes z2 = (tmp10 * 139 >> 8) + z5;
    Lanes z4 = (tmp12 * 334 >> 8) + z5;
    Lanes z3 = (tmp11 * 181 >> 8);
    Lanes z11 = tmp7 + z3, z13 = tmp7 - z3;
    p[5] = z13 + z2;
    p[3] = z13 - z2;
    p[1] = z11 + z4;
    p[7] = z11 - z4;
}

// The block's samples less 128, one line per lane vector.
JPG_LANE_INLINE void levelShiftedLines(const uint8_t* src, int32_t stride, Lanes* lines)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128);
    JPG_LANE_UNROLL
    for (int r = 0; r < 8; ++r) {
        const __m128i line = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + r * stride));
        const __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(line, zero), bias);
        const __m128i halves[2] = {_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16),
                                   _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)};
        std::memcpy(&lines[r], halves, sizeof(halves));
    }
#else
    alignas(32) int32_t samples[64];
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) samples[8 * r + k] = int32_t(src[r * stride + k]) - 128;
    std::memcpy(lines, samples, sizeof(samples));
#endif
}

// Forward DCT of a block of level-shifted samples (natural order): the rows first, then
// the columns, as the scalar method orders them, so every rounding is the same. Result
// in natural order, one line of the block per entry.
JPG_LANE_INLINE void forwardDct(const Lanes* lines, Lanes* out)
{
    Lanes p[8];
    jpgLaneTranspose(lines, p);  // p[k], lane r: sample k of row r
    forwardDct8(p);
    jpgLaneTranspose(p, out);
    forwardDct8(out);
}

// Truncating division of the coefficients, toward zero (natural order).
JPG_LANE_INLINE void divide(const Lanes* coef, const JpgReciprocals& r, Lanes* quotients)
{
    JPG_LANE_UNROLL
    for (int u = 0; u < 8; ++u) {
        Lanes sign = coef[u] >> 31;
        Lanes m = (coef[u] ^ sign) - sign;
        Lanes q = (m * r.high[u] + ((m * r.low[u]) >> 16)) >> 15;
        quotients[u] = (q ^ sign) - sign;
    }
}

// Per line of a block, the bit of each position's zig-zag index, split in the low and
// the high 32 bits of a 64-bit mask (built from pZz2Org, a constant table, so it is
// ready before this one is).
struct ZigzagOfNatural {
    Lanes low[8];
    Lanes high[8];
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
const ZigzagOfNatural kZigzagOfNatural;

JPG_LANE_INLINE uint32_t orOfLanes(const Lanes& lanes)
{
    Lanes v = lanes;
    v |= __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    v |= __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5);
    v |= __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    return uint32_t(v[0]);
}

// Codes a value of `size` bits after its symbol's code; negative values as v - 1.
inline void putValue(JpgBitWriter& w, const JpgSymbolCodes& t, uint32_t symbol, int32_t v, uint32_t size)
{
    uint32_t bits = uint32_t(v < 0 ? v - 1 : v) & ((1u << size) - 1);
    w.put((t.code[symbol] << size) | bits, t.length[symbol] + size);
}

}  // namespace

void JpgReciprocals::set(const int32_t* divisors)
{
    alignas(32) int32_t h[64], l[64];
    for (int k = 0; k < 64; ++k) {
        uint32_t r = uint32_t((uint64_t(1) << 31) / uint64_t(divisors[k] > 0 ? divisors[k] : 1) + 1);
        h[k] = int32_t(r >> 16);
        l[k] = int32_t(r & 0xFFFF);
    }
    std::memcpy(high, h, sizeof(h));
    std::memcpy(low, l, sizeof(l));
}

void JpgSymbolCodes::set(const JPGHuffTable& t)
{
    for (int s = 0; s < 256; ++s) {
        uint32_t idx = t.indexOfValue[s];
        code[s] = t.codes[idx];
        length[s] = t.lengths[idx];
    }
}

namespace {

// The body of jpgEncodeBlock, built for each target.
JPG_LANE_INLINE void encodeBlockBody(JpgBitWriter& w, const uint8_t* src, int32_t stride,
                                     const JpgComponentCoder& coder, int32_t& predictor)
{
    alignas(32) Lanes lines[8];
    levelShiftedLines(src, stride, lines);
    alignas(32) Lanes coef[8];
    forwardDct(lines, coef);
    alignas(32) Lanes quotients[8];
    divide(coef, coder.reciprocals, quotients);
    alignas(32) int32_t natural[64];
    std::memcpy(natural, quotients, sizeof(natural));

    int32_t d = natural[0] < 0 ? natural[0] - 1 : natural[0];
    int32_t diff = d - predictor;
    predictor = d;
    uint32_t size = bitCount(uint32_t(diff < 0 ? -diff : diff));
    putValue(w, *coder.dc, size, diff, size);

    // Zig-zag positions of the non-zero AC quotients.
    Lanes low = {}, high = {};
    JPG_LANE_UNROLL
    for (int u = 0; u < 8; ++u) {
        const Lanes set = quotients[u] != 0;
        low |= set & kZigzagOfNatural.low[u];
        high |= set & kZigzagOfNatural.high[u];
    }
    uint64_t nonZero = (uint64_t(orOfLanes(high)) << 32 | orOfLanes(low)) & ~uint64_t(1);

    // Each AC value as it is coded, for all positions at once: negative quotients one
    // step further from zero, at most 10 bits (baseline), its size (from the exponent of
    // its magnitude as a float, exact for these values) and its size low bits, negative
    // values as v - 1.
    alignas(32) int32_t sizes[64], bits[64];
    JPG_LANE_UNROLL
    for (int u = 0; u < 8; ++u) {
        Lanes v = quotients[u] + (quotients[u] >> 31);
        const Lanes over = v > 1023, under = v < -1023;
        v = (v & ~over) | (1023 & over);
        v = (v & ~under) | (-1023 & under);
        const Lanes sign = v >> 31;
        const Lanes magnitude = (v ^ sign) - sign;
        const Lanes exponent = (Lanes)__builtin_convertvector(magnitude, JpgFloats) >> 23;
        const Lanes size = (exponent - 126) & (magnitude != 0);
        const Lanes one = {1, 1, 1, 1, 1, 1, 1, 1};
        const Lanes valueBits = (v + sign) & ((one << size) - 1);
        std::memcpy(sizes + 8 * u, &size, sizeof(size));
        std::memcpy(bits + 8 * u, &valueBits, sizeof(valueBits));
    }
    const JpgSymbolCodes& ac = *coder.ac;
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

JPG_LANE_KERNEL(encodeBlock,
                (JpgBitWriter& w, const uint8_t* src, int32_t stride, const JpgComponentCoder& coder,
                 int32_t& predictor),
                (w, src, stride, coder, predictor))

}  // namespace

void jpgEncodeBlock(JpgBitWriter& w, const uint8_t* src, int32_t stride, const JpgComponentCoder& coder,
                    int32_t& predictor)
{
    encodeBlock(w, src, stride, coder, predictor);
}
