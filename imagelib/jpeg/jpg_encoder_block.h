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
    uint32_t n;  // pending bits in the low end of acc

    void byte(uint32_t b)
    {
        data[pos++] = uint8_t(b);
        if (b == 0xFF) data[pos++] = 0x00;
    }
    void put(uint32_t bits, uint32_t length)
    {
        acc = (acc << length) | bits;
        n += length;
        if (n >= 32) {
            n -= 32;
            uint32_t w = uint32_t(acc >> n);
            if (((w & 0x7F7F7F7Fu) + 0x01010101u) & w & 0x80808080u) {  // an FF byte among the four
                for (int shift = 24; shift >= 0; shift -= 8) byte((w >> shift) & 0xFF);
                return;
            }
            w = __builtin_bswap32(w);
            std::memcpy(data + pos, &w, 4);
            pos += 4;
        }
    }
    // Writes the whole bytes; the bits of an unfinished byte stay in data[pos], 0-padded.
    void save(JPGECS& seg)
    {
        while (n >= 8) {
            n -= 8;
            byte(uint32_t(acc >> n) & 0xFF);
        }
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
