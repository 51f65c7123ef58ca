// Tables shared by the encoder and the decoder: quantisation tables with the codec's
// quality curve, Huffman tables held ready for coding and decoding, the decoder's
// auxiliary tables and the channel-sequence positions of R, G and B in a pixel.
#pragma once

#include <cstdint>

// Internal results of the codec.
enum JpgResult : int32_t {
    JPGMsg_Ok = 1,
    JPGMsg_WrongParam = -2,
    JPGMsg_InnerFail = -3,
    JPGMsg_NotSupported = -4,
    JPGMsg_WrongSequence = -6,
    JPGMsg_NoFreeId = -8,
    JPGMsg_Memory = -9,
    JPGMsg_BadBuffer = -10,
    JPGMsg_DamagedData = -301,
    JPGMsg_DamagedHeader = -302,
};

struct JPGQuantTable {
    uint8_t values[64];   // natural (row-major) order
    int32_t scaled[64];   // (values[k] * AAN[k] + 2^(s-1)) >> s
};

struct JPGHuffTable {
    int32_t count;            // number of code values
    uint8_t counts[16];       // codes of each length 1..16 (BITS)
    uint8_t values[256];      // HUFFVAL, in code order
    uint16_t codes[256];
    uint8_t lengths[256];
    uint8_t indexOfValue[256];  // encoder tables only
    uint16_t groupStarts[20];   // entry m: first index whose code starts with m one-bits
    int32_t shortCount;         // codes of at most 8 bits
    uint8_t lookup[256];        // 8-bit prefix -> index of its short code, or 0xFF
    // Decoder's search of longer codes (T.81 F.2.2.3): per length, the largest code
    // (-1 when none) and the value index of code 0 of that length.
    int32_t maxCode[18];
    int32_t valOffset[18];
};

extern const uint8_t pZz2Org[64 + 16];  // zig-zag index -> natural index (16 spare 63s)
extern const uint8_t pRangeBYTE[384];   // x in -64..319 at index x + 64, clamped
extern const int32_t kAanScales[64];    // AAN scale factors, 14 fraction bits
extern const uint8_t kStdLumaQuant[64];
extern const uint8_t kStdChromaQuant[64];

// Fills slot 0 from K.1 and slot 1 from K.2 by the quality curve; a missing slot is
// passed over. 1, or -2 without the array.
int32_t jpgInitBaselineDCTQuantTb(JPGQuantTable* tables[2], int32_t lQuality);
// Scaled values with the given shift (11 encoder, 12 decoder). 1, or -2 without a table.
int32_t jpgBuildQuantTb(int32_t flag, JPGQuantTable* table, int32_t shift);
// DC 0 = K.3, DC 1 = K.4, AC 0 = K.5, AC 1 = K.6. 1, or -2 when an array is missing.
int32_t jpgInitBaselineDCTHuffmanTb(JPGHuffTable* dc[2], JPGHuffTable* ac[2]);
// Codes, lengths, group starts, short count and lookup of a table whose count, counts
// and values are set. 1; -302 when the counts describe more codes than fit (over-full).
int32_t jpgBuildHuffTb(JPGHuffTable* table);
int32_t jpgSortHuffTb(JPGHuffTable* table);
// Number of one-bits at the top of each byte value (0xFF for 255). Always 1.
int32_t jpgBuildZeroPositionTable(int32_t flag, uint8_t* table);
// Byte positions of R, G, B and the fourth byte for a channel-sequence code.
// 1, or -2 for a count other than 1, 3, 4, a code above 5 or a missing address.
int32_t jpgGetRGBChannelSequence(int32_t components, int32_t code, int32_t positions[4]);
// Codes 2, 4 and 5 place a fourth byte in the pixel: they describe 32-bit pixels only,
// and with 3-byte pixels code 5 would reach past the pixel.
inline bool jpgChannelSequenceNeedsFourBytes(int32_t code)
{
    return code == 2 || code == 4 || code == 5;
}
