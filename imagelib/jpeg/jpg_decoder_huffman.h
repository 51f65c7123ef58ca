// Huffman decoding of the decoder: the bit reader over a segment, the look-up tables
// of a job's code tables, and the decoding of one block's coefficients (T.81 F.2.2).
#pragma once

#include "imagelib/jpeg/jpg_job.h"

#include <cstdint>
#include <cstring>

// Bit reader over an unstuffed segment: a 64-bit window whose top `avail` bits are the
// next ones, refilled eight bytes at a time. Bits below those are the stream's own
// next bits or zeros, so a refill may OR the same bytes in again. The buffer carries
// kEcsPadding zero bytes behind the data, every caller checks the position against the
// size before a block or a coefficient (or knows the block cannot reach the end), and
// at most 15 bytes are read ahead of the position, so every read stays inside the
// buffer.
struct JpgBitReader {
    const uint8_t* data;
    uint64_t window;   // unread bits at the top
    uint32_t avail;    // bits in the window, at most 63
    uint32_t next;     // first byte not yet in the window
    bool cutShort = false;  // a block wanted bits behind the data

    JpgBitReader(const uint8_t* d, uint32_t pos, uint32_t bit) : data(d)
    {
        uint64_t v;
        std::memcpy(&v, data + pos, 8);
        window = __builtin_bswap64(v) << bit;
        avail = 56 - bit;
        next = pos + 7;
    }
    // Byte of the next unread bit, and the bits of it already used.
    uint32_t pos() const { return next - (avail + 7) / 8; }
    uint32_t bit() const { return (8 - avail % 8) % 8; }
    // pos() < size; the position is never past the window's end.
    bool before(uint32_t size) const { return next < size || pos() < size; }
    // Bits taken from behind the data (the zero padding).
    bool past(uint32_t size) const { return pos() > size || (pos() == size && bit() > 0); }
    // At least 56 valid bits at the top of the window afterwards, without a branch.
    void fill()
    {
        uint64_t v;
        std::memcpy(&v, data + next, 8);
        window |= __builtin_bswap64(v) >> avail;
        next += (63 - avail) >> 3;
        avail |= 56;
    }
    void skip(uint32_t n)
    {
        window <<= n;
        avail -= n;
    }
};

// Bits one block can take at most: 64 codes of 16 bits with 16 value bits each.
constexpr uint32_t kJpgBlockBytesMax = 64 * 32 / 8;

constexpr uint32_t kJpgFastBits = 11;
constexpr int32_t kJpgFastEnd = 0x80;

// Codes of up to kJpgFastBits bits by one look-up of the window's top bits: entry =
// index | length << 8 | 0x8000, or 0 where a longer code (or none) starts. For AC
// tables also, where a code and all its value bits fit in those bits, the whole
// coefficient: value << 16 | run << 8 | bits used, the end of block as kJpgFastEnd |
// bits used (0 where neither). Built with the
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

    void set(const JPGJob& job)
    {
        for (int slot = 0; slot < 4; ++slot) {
            dc[slot].set(job.dc[slot]);
            ac[slot].set(job.ac[slot]);
        }
    }
};

// The job's fast tables, built at the first call and kept with the job (they are a few
// times larger than a strip's work); null when they cannot be allocated.
const JpgFastTables* jpgJobFastTables(JPGJob& job);

// Decodes the 64 coefficients of one block (natural order) into coef, which is all
// zero on entry; the natural positions of the AC values written go to written[], their
// count is returned through count so the caller can clear them again. The predictor
// moves by the block's DC difference. Returns false for damaged data; a block whose
// data run out ends quietly and sets br.cutShort.
bool jpgDecodeBlock(JpgBitReader& br, uint32_t size, const JPGHuffTable& dc, const JpgFastTable& dcFast,
                    const JPGHuffTable& ac, const JpgFastTable& acFast, int32_t& predictor, int32_t* coef,
                    uint8_t* written, int& count);
