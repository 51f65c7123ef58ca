// This file contains the encoder's block coding: the quotients of a block
// (jpg_encoder_quotients.h) and their baseline Huffman coding (T.81 F.1.2).
#include "imagelib/jpeg/jpg_encoder_block.h"

#include "imagelib/jpeg/jpg_encoder_huff.h"

namespace {

using Lanes = JpgLanes;

inline uint32_t bitCount(uint32_t v)
{
    return v ? 32 - uint32_t(__builtin_clz(v)) : 0;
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

// Codes a block's quotients (natural order, one line per entry): the DC difference,
// then the AC quotients. The writer works on a local copy: its fields stay in
// registers, where stores of the bytes it writes would otherwise make them reload on
// every code.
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

    jpgEncodingHuff(w, quotients, *coder.ac);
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

void jpgEncodeMCU(JpgBitWriter& segment, const JpgComponentCoder* coders, const JpgBlockStore& store,
                  int32_t* dcPred)
{
    for (int c = 0; c < 4; ++c)
        for (int32_t b = 0; b < store.blockCount[c]; ++b)
            jpgEncodeBlock(segment, store.samples[c][b], 8, coders[c], dcPred[c]);
}
