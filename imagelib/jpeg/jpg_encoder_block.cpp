// This file contains the encoder's block coding: the quotients of a block
// (jpg_encoder_quotients.h) and their baseline Huffman coding (T.81 F.1.2).
#include "imagelib/jpeg/jpg_encoder_block.h"

namespace {

using Lanes = JpgLanes;

inline uint32_t bitCount(uint32_t v)
{
    return v ? 32 - uint32_t(__builtin_clz(v)) : 0;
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

void JpgSymbolCodes::set(const JPGHuffTable& t)
{
    for (int s = 0; s < 256; ++s) {
        uint32_t idx = t.indexOfValue[s];
        code[s] = t.codes[idx];
        length[s] = t.lengths[idx];
    }
}

namespace {

// Codes a block's quotients (natural order, one line per entry). The writer works on a
// local copy: its fields stay in registers, where stores of the bytes it writes would
// otherwise make them reload on every code.
JPG_LANE_INLINE void codeQuotients(JpgBitWriter& out, const Lanes* quotients, const JpgComponentCoder& coder,
                                   int32_t& predictor)
{
    JpgBitWriter w = out;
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
    out = w;
}

// The block coding in 32-bit lanes, built for each target.
JPG_LANE_INLINE void encodeBlockBody(JpgBitWriter& w, const uint8_t* src, int32_t stride,
                                     const JpgComponentCoder& coder, int32_t& predictor)
{
    alignas(32) Lanes quotients[8];
    jpgBlockQuotients(src, stride, coder.reciprocals, quotients);
    codeQuotients(w, quotients, coder, predictor);
}

JPG_LANE_KERNEL(encodeBlock,
                (JpgBitWriter& w, const uint8_t* src, int32_t stride, const JpgComponentCoder& coder,
                 int32_t& predictor),
                (w, src, stride, coder, predictor))

#if defined(__SSE2__)
// The block coding with the quotients from 16-bit lanes, built for each target.
JPG_LANE_INLINE void encodeBlockShortBody(JpgBitWriter& w, const uint8_t* src, int32_t stride,
                                          const JpgComponentCoder& coder, int32_t& predictor)
{
    JpgShortLanes narrow[8];
    jpgBlockQuotientsShort(src, stride, coder.reciprocals, narrow);
    alignas(32) Lanes quotients[8];
    JPG_LANE_UNROLL
    for (int u = 0; u < 8; ++u) quotients[u] = __builtin_convertvector(narrow[u], Lanes);
    codeQuotients(w, quotients, coder, predictor);
}

JPG_LANE_KERNEL(encodeBlockShort,
                (JpgBitWriter& w, const uint8_t* src, int32_t stride, const JpgComponentCoder& coder,
                 int32_t& predictor),
                (w, src, stride, coder, predictor))
#endif

}  // namespace

void jpgEncodeBlock(JpgBitWriter& w, const uint8_t* src, int32_t stride, const JpgComponentCoder& coder,
                    int32_t& predictor)
{
#if defined(__SSE2__)
    if (coder.reciprocals.shortLanesExact && jpgKernelLevelInForce() != JpgKernelLevel::Plain)
        return encodeBlockShort(w, src, stride, coder, predictor);
#endif
    encodeBlock(w, src, stride, coder, predictor);
}
