// Huffman decoding of the decoder: the bit reader over a segment, the look-up tables
// of a job's code tables, and the decoding of one block's coefficients (T.81 F.2.2).
#pragma once

#include "imagelib/jpeg/jpg_job.h"

#include <cstdint>
#include <cstring>

// Bit reader over an unstuffed segment: a 64-bit window whose top bit is the next one,
// refilled four bytes at a time. The buffer carries kEcsPadding zero bytes behind the
// data, every caller checks the position against the size before a block or a
// coefficient, and at most 12 bytes are read ahead of the position, so every read
// stays inside the buffer.
struct JpgBitReader {
    const uint8_t* data;
    uint64_t window;   // unread bits at the top, zeros below them
    uint32_t avail;    // bits in the window
    uint32_t next;     // first byte not yet in the window
    bool cutShort = false;  // a block wanted bits behind the data

    JpgBitReader(const uint8_t* d, uint32_t pos, uint32_t bit) : data(d)
    {
        uint64_t v;
        std::memcpy(&v, data + pos, 8);
        window = __builtin_bswap64(v) << bit;
        avail = 64 - bit;
        next = pos + 8;
    }
    // Byte of the next unread bit, and the bits of it already used.
    uint32_t pos() const { return next - (avail + 7) / 8; }
    uint32_t bit() const { return (8 - avail % 8) % 8; }
    // pos() < size; the position is never past the window's end.
    bool before(uint32_t size) const { return next < size || pos() < size; }
    // Bits taken from behind the data (the zero padding).
    bool past(uint32_t size) const { return pos() > size || (pos() == size && bit() > 0); }
    // At least 32 valid bits at the top of the window afterwards.
    void fill()
    {
        if (avail >= 32) return;
        uint32_t w;
        std::memcpy(&w, data + next, 4);
        window |= uint64_t(__builtin_bswap32(w)) << (32 - avail);
        avail += 32;
        next += 4;
    }
    void skip(uint32_t n)
    {
        window <<= n;
        avail -= n;
    }
};

constexpr uint32_t kJpgFastBits = 9;

// Codes of up to kJpgFastBits bits by one look-up of the window's top bits: entry =
// index | length << 8 | 0x8000, or 0 where a longer code (or none) starts. For AC
// tables also, where a code and all its value bits fit in those bits, the whole
// coefficient: value << 16 | run << 8 | bits used (0 where not). Built with the
// search of the longer codes itself, so both ways find the same code.
struct JpgFastTable {
    uint16_t entry[1 << kJpgFastBits];
    int32_t coefficient[1 << kJpgFastBits];

    void set(const JPGHuffTable* t);
};

// The fast tables of a job's four DC and four AC slots.
struct JpgFastTables {
    JpgFastTable dc[4];
    JpgFastTable ac[4];

    explicit JpgFastTables(const JPGJob& job)
    {
        for (int slot = 0; slot < 4; ++slot) {
            dc[slot].set(job.dc[slot]);
            ac[slot].set(job.ac[slot]);
        }
    }
};

// Decodes the 64 coefficients of one block (natural order) into coef, which is all
// zero on entry; the natural positions of the AC values written go to written[], their
// count is returned through count so the caller can clear them again. The predictor
// moves by the block's DC difference. Returns false for damaged data; a block whose
// data run out ends quietly and sets br.cutShort.
bool jpgDecodeBlock(JpgBitReader& br, uint32_t size, const JPGHuffTable& dc, const JpgFastTable& dcFast,
                    const JPGHuffTable& ac, const JpgFastTable& acFast, int32_t& predictor, int32_t* coef,
                    uint8_t* written, int& count);
