// Block coding of the encoder: the bit writer of a segment, the tables of a component
// ready for coding, and the Huffman coding of one block's quotients.
#pragma once

#include "imagelib/jpeg/jpg_job.h"
#include "imagelib/jpeg/jpg_encoder_quotients.h"

#include <cstdint>
#include <cstring>

// Packs bits most significant first and inserts the 00 behind every FF byte as it goes
// (T.81 B.1.1.5), so the segment already holds the stream's scan data.
struct JpgBitWriter {
    uint8_t* data;
    uint32_t pos;
    uint64_t acc;
    uint32_t n;  // pending bits in the low end of acc (fewer than 8 between codes)

    void byte(uint32_t b)
    {
        data[pos++] = uint8_t(b);
        if (b == 0xFF) data[pos++] = 0x00;
    }
    // Adds a code of up to 27 bits and writes the whole bytes: eight bytes at once (the
    // pending bits, then zeros, which later codes overwrite; the segment's padding
    // takes the overhang) unless an FF is among the whole ones. No branch on the number
    // of bits, which the data decide.
    void put(uint32_t bits, uint32_t length)
    {
        acc = (acc << length) | bits;
        n += length;
        const uint64_t pending = (acc << (63 - n)) << 1;  // most significant first
        const uint64_t whole = ~(~uint64_t(0) >> (8 * (n >> 3)));
        const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full, ones = 0x0101010101010101ull, highs = ~low7;
        if (((pending & low7) + ones) & pending & highs & whole) {  // an FF byte among them
            wholeBytes();
            return;
        }
        const uint64_t bytes = __builtin_bswap64(pending);
        std::memcpy(data + pos, &bytes, 8);
        pos += n >> 3;
        n &= 7;
    }
    // Writes the whole bytes one at a time.
    void wholeBytes()
    {
        while (n >= 8) {
            n -= 8;
            byte(uint32_t(acc >> n) & 0xFF);
        }
    }
    // Writes the whole bytes; the bits of an unfinished byte stay in data[pos], 0-padded.
    void save(JPGECS& seg)
    {
        wholeBytes();
        data[pos] = n ? uint8_t(acc << (8 - n)) : 0;
        seg.position = pos;
        seg.bitOffset = int32_t(n);
    }
    static JpgBitWriter resume(JPGECS& seg)
    {
        uint32_t n = uint32_t(seg.bitOffset);
        uint64_t acc = n ? uint64_t(seg.data[seg.position] >> (8 - n)) : 0;
        return JpgBitWriter{seg.data, seg.position, acc, n};
    }
};

// Code and length of each symbol of a table, looked up through its index-of-value map.
struct JpgSymbolCodes {
    uint32_t code[256];
    uint32_t length[256];

    void set(const JPGHuffTable& t);
};

// One component's tables, ready for coding.
struct JpgComponentCoder {
    const JpgSymbolCodes* dc;
    const JpgSymbolCodes* ac;
    JpgReciprocals reciprocals;
};

// Transforms, quantises and codes the 8 x 8 block at src (lines `stride` apart).
// Negative quotients are coded one step further from zero; the zero tests and the
// end-of-block decision use the plain quotients.
void jpgEncodeBlock(JpgBitWriter& w, const uint8_t* src, int32_t stride, const JpgComponentCoder& coder,
                    int32_t& predictor);

// The blocks of one MCU as the sampling leaves them: per component up to four 8 x 8
// blocks of samples (left to right, then top to bottom) and how many it has (0 for a
// component the image lacks).
struct JpgBlockStore {
    alignas(32) uint8_t samples[4][4][64];
    int32_t blockCount[4];
};

// Transforms, quantises and codes the blocks of one MCU into the segment, component by
// component, each with its component's tables and DC predictor.
void jpgEncodeMCU(JpgBitWriter& segment, const JpgComponentCoder* coders, const JpgBlockStore& store,
                  int32_t* dcPred);
