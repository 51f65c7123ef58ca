// This file holds the codec's constant tables (T.81 Annex K, Figure A.6), the quality
// curve that scales the quantisation tables, and the preparation of Huffman tables for
// coding and for the decoder's 8-bit look-up.
#include "imagelib/jpeg/jpg_tables.h"

#include "imagelib/jpeg/jpg_log.h"

#include <cstring>

// Figure A.6: zig-zag sequence. Spare entries let a damaged run index past 63 safely.
const uint8_t pZz2Org[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
    63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

#define Z8 0, 0, 0, 0, 0, 0, 0, 0
#define F8 255, 255, 255, 255, 255, 255, 255, 255
// The arguments are pasted without parentheses, which works for the sums used here; an operator
// that binds less tightly than + would break the expansion.
#define R8(b) b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7
#define R64(b) R8(b), R8(b + 8), R8(b + 16), R8(b + 24), R8(b + 32), R8(b + 40), R8(b + 48), R8(b + 56)
// A clamp by look-up: entry 64 + v holds v limited to 0..255, for v from -64 to 319. For example v
// = -5 reads entry 59, which is 0, and v = 300 reads entry 364, which is 255.
const uint8_t pRangeBYTE[384] = {Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8,
                                 R64(0), R64(64), R64(128), R64(192),
                                 F8, F8, F8, F8, F8, F8, F8, F8};
#undef R64
#undef R8
#undef F8
#undef Z8

// Scale factors of the AAN fast DCT, round(16384 * s(r) * s(c)), s(0) = 1,
// s(n) = sqrt(2) * cos(n * pi / 16).
const int32_t kAanScales[64] = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,
    22725, 31521, 29692, 26722, 22725, 17855, 12299, 6270,
    21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,
    19266, 26722, 25172, 22654, 19266, 15137, 10426, 5315,
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,
    12873, 17855, 16819, 15137, 12873, 10114, 6967,  3552,
    8867,  12299, 11585, 10426, 8867,  6967,  4799,  2446,
    4520,  6270,  5906,  5315,  4520,  3552,  2446,  1247};

// Table K.1: luminance quantisation table, natural order.
const uint8_t kStdLumaQuant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,
    12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,
    14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,
    24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103, 99};

// Table K.2: chrominance quantisation table, natural order.
const uint8_t kStdChromaQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99,
    18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,
    47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99};

namespace {

// Sized for the largest AC table. The DC tables fill 12 values and leave the rest zero, so count,
// which equals the sum of counts, tells how many are valid.
struct StdHuffman {
    uint8_t counts[16];
    uint8_t values[162];
    int count;
};

// Table K.3: DC luminance.
const StdHuffman kDcLuma = {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12};
// Table K.4: DC chrominance.
const StdHuffman kDcChroma = {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                              {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12};
// Table K.5: AC luminance.
const StdHuffman kAcLuma = {
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51,
     0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1,
     0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18,
     0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
     0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57,
     0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75,
     0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92,
     0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
     0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
     0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8,
     0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2,
     0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa},
    162};
// Table K.6: AC chrominance.
const StdHuffman kAcChroma = {
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07,
     0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09,
     0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25,
     0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38,
     0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56,
     0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74,
     0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
     0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
     0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
     0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6,
     0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2,
     0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa},
    162};

// The codec's quality curve: the divisor b of the base tables (single precision, as
// the streams of earlier releases were made with it).
float qualityDivisor(int32_t lQuality)
{
    // The curve works on quality plus one, capped at 128. Quality -1 therefore gives a divisor of
    // 0, and lower values a negative one; scaleBaseTable handles both.
    int32_t a = lQuality + 1;
    if (a > 128) a = 128;
    if (a < 0) return float(a);
    if (a <= 50) {
        // Small a gives a divisor below 1, which enlarges the base entries: a = 25 gives t = 0.8
        // and b = 0.64.
        float t = float(a) * 0.025f / 50.0f * 64.0f;
        return t * t;
    }
    if (a <= 75) return float(lQuality - 49) * 0.045f / 25.0f * 32.0f + 1.0f;
    if (a <= 90) return float(lQuality - 74) * 1.5f / 15.0f * 20.0f + 1.44f;
    // The steepest part, 7.2 per step: a = 128 gives 38 * 7.2 + 31.44 = 305.04, the largest
    // divisor.
    return float(a - 90) * 6.0f / 10.0f * 12.0f + 31.44f;
}

void scaleBaseTable(const uint8_t* base, float b, uint8_t* out)
{
    // The offset keeps large divisors from pushing entries to zero. With b = 305.04, c is 304 and
    // a base of 16 gives 320 / 305.04, which truncates to 1. With b = 2.44, c is 1 and the same
    // base gives 17 / 2.44, truncated to 6.
    float c = b > 1.0f ? float(int32_t(b) - 1) : 0.0f;
    float inv = 1.0f / b;
    for (int i = 0; i < 64; ++i) {
        int32_t v;
        // Also catches b = 0, where inv is infinite and must not be used. The rounding below
        // leaves these entries at 1, since 0.9 + 0.5 and 0.95 + 0.5 both truncate to 1.
        if (b <= 0.0f) {
            v = 1;  // negative quality: every entry 1
        } else {
            float f = (c + float(base[i])) * inv;
            v = f > 65535.0f ? 65535 : int32_t(f);
        }
        int z = pZz2Org[i];
        if (z <= 6)
            v = int32_t(float(v) * 0.9f + 0.5f);
        else if (z <= 15)
            v = int32_t(float(v) * 0.95f + 0.5f);
        // Entries must fit the 8-bit form of the DQT segment, and a zero entry would make
        // quantisation divide by zero.
        if (v > 255) v = 255;
        if (v <= 0) v = 1;
        out[i] = uint8_t(v);
    }
}

void loadStdHuffman(const StdHuffman& std, JPGHuffTable* table)
{
    // Clears the derived fields as well, so jpgBuildHuffTb has to run after this before codes or
    // look-ups can be used.
    std::memset(table, 0, sizeof(*table));
    table->count = std.count;
    std::memcpy(table->counts, std.counts, 16);
    std::memcpy(table->values, std.values, size_t(std.count));
    // Inverse of values, from symbol to its index. In the luminance AC table symbol 0x00 sits at
    // index 3. Symbols the table lacks keep 0, which is also the index of the first symbol, so a 0
    // does not prove that a symbol exists.
    for (int i = 0; i < std.count; ++i) table->indexOfValue[std.values[i]] = uint8_t(i);
}

// Counts the ones at the top of a code that is length bits wide: 11100 with length 5 gives 3. Bits
// above the length are ignored.
int leadingOnes(uint32_t code, int length)
{
    int m = 0;
    for (int bit = length - 1; bit >= 0 && ((code >> bit) & 1); --bit) ++m;
    return m;
}

}  // namespace

int32_t jpgInitBaselineDCTQuantTb(JPGQuantTable* tables[2], int32_t lQuality)
{
    if (!tables) {
        JPG_LOG_ERROR("Error!!MSGOut: %d\n", JPGMsg_WrongParam);
        return JPGMsg_WrongParam;
    }
    float b = qualityDivisor(lQuality);
    // A null entry is skipped, so a caller can have just one of the two tables filled.
    if (tables[0]) scaleBaseTable(kStdLumaQuant, b, tables[0]->values);
    if (tables[1]) scaleBaseTable(kStdChromaQuant, b, tables[1]->values);
    return JPGMsg_Ok;
}

// Folds the AAN scale factors into the quantisation entries, so the transform need not apply them
// separately. Both tables are in natural order and are multiplied index by index.
int32_t jpgBuildQuantTb(int32_t /*flag*/, JPGQuantTable* table, int32_t shift)
{
    if (!table) return JPGMsg_WrongParam;
    // Half of the final divisor, so the shift rounds to nearest. An entry of 16 at k = 0 with
    // shift 12 gives (16 * 16384 + 2048) >> 12 = 64. With shift 0 the full product is kept.
    int32_t round = shift > 0 ? (1 << (shift - 1)) : 0;
    for (int k = 0; k < 64; ++k)
        table->scaled[k] = (int32_t(table->values[k]) * kAanScales[k] + round) >> shift;
    return JPGMsg_Ok;
}

int32_t jpgInitBaselineDCTHuffmanTb(JPGHuffTable* dc[2], JPGHuffTable* ac[2])
{
    if (!dc || !ac) {
        JPG_LOG_ERROR("Error!!MSGOut: %d\n", JPGMsg_WrongParam);
        return JPGMsg_WrongParam;
    }
    if (dc[0]) loadStdHuffman(kDcLuma, dc[0]);
    if (dc[1]) loadStdHuffman(kDcChroma, dc[1]);
    if (ac[0]) loadStdHuffman(kAcLuma, ac[0]);
    if (ac[1]) loadStdHuffman(kAcChroma, ac[1]);
    return JPGMsg_Ok;
}

// Records the index of the first code for each number of leading ones. Codes and lengths must be
// filled in already, in canonical order, because the scan relies on the number of leading ones not
// falling from one code to the next.
int32_t jpgSortHuffTb(JPGHuffTable* table)
{
    table->groupStarts[0] = 0;
    // Groups without a code keep this end value. In the luminance DC table group 1 starts at index
    // 3 (code 100), group 2 at 5 (code 110), and groups 9 to 16 stay at 12.
    for (int m = 1; m <= 16; ++m) table->groupStarts[m] = uint8_t(table->count);
    int previous = 0;
    for (int i = 0; i < table->count; ++i) {
        int m = leadingOnes(table->codes[i], table->lengths[i]);
        if (m != previous) table->groupStarts[m] = uint8_t(i);
        previous = m;
    }
    return JPGMsg_Ok;
}

int32_t jpgBuildHuffTb(JPGHuffTable* table)
{
    if (!table) {
        JPG_LOG_ERROR("Error!!MSGOut: %d\n", JPGMsg_WrongParam);
        return JPGMsg_Ok;
    }
    // Figure C.1 and C.2: code lengths and canonical codes. A table whose codes do not
    // fit their lengths (over-full) or that lists more than 256 values is refused.
    int total = 0;
    for (int l = 0; l < 16; ++l) total += table->counts[l];
    // Checked before the loops below, which use these counts to index codes and lengths.
    if (total != table->count || total > 256) return JPGMsg_DamagedHeader;
    uint32_t code = 0;
    int index = 0;
    table->maxCode[17] = 0x7FFFFFFF;  // ends the search
    for (int length = 1; length <= 16; ++length) {
        for (int n = 0; n < table->counts[length - 1]; ++n) {
            table->codes[index] = uint16_t(code);
            table->lengths[index] = uint8_t(length);
            ++index;
            ++code;
        }
        // At this point code is one past the last code given out, so reaching 1 << length means
        // that a code of all ones was used, which JPEG reserves. Three codes of length 2 leave
        // code at 3 and pass; four leave it at 4 and are refused. A refused table is left partly
        // filled.
        if (code >= (1u << length)) return JPGMsg_DamagedHeader;
        int n = table->counts[length - 1];
        // -1 is below any code, so a search by length passes over lengths that have none.
        table->maxCode[length] = n ? int32_t(code) - 1 : -1;
        // Adding this to a code of the given length yields its index. In the luminance DC table
        // length 3 ends with index 6 and code 7, so the offset is -1 and code 010 maps to index 1.
        table->valOffset[length] = index - int32_t(code);
        // Canonical codes continue at the next length with a zero appended: 7 after length 3
        // becomes 14, which is 1110.
        code <<= 1;
    }
    jpgSortHuffTb(table);
    // 0xFF marks prefixes of codes longer than 8 bits and unused prefixes. It cannot clash with an
    // index: the all-ones check allows at most 255 codes of up to 8 bits, so their indexes end at
    // 254.
    std::memset(table->lookup, 0xFF, sizeof(table->lookup));
    table->shortCount = 0;
    for (int i = 0; i < table->count; ++i) {
        int length = table->lengths[i];
        // Lengths do not decrease with the index, so the first long code ends the short ones. The
        // luminance DC table has shortCount 11, as its twelfth code takes 9 bits.
        if (length > 8) break;
        // A short code owns each byte that begins with it: code 010 at index 1 fills 32 entries
        // from 64 to 95.
        int first = table->codes[i] << (8 - length);
        int span = 1 << (8 - length);
        std::memset(table->lookup + first, i, size_t(span));
        table->shortCount = i + 1;
    }
    return JPGMsg_Ok;
}

int32_t jpgBuildZeroPositionTable(int32_t flag, uint8_t* table)
{
    // With another flag or a null table nothing is written, and the call still reports success.
    if (flag == 0 && table) {
        for (int v = 0; v < 256; ++v) table[v] = uint8_t(leadingOnes(uint32_t(v), 8));
        // A byte of all ones does not show where the run ends, so it gets a mark instead of the
        // count 8. Other bytes hold 0 to 7, for example 3 for 0xE5.
        table[255] = 0xFF;
    }
    JPG_LOG_INNER("MSGOut: %d, Return: JPGMsg_Ok\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

int32_t jpgGetRGBChannelSequence(int32_t components, int32_t code, int32_t positions[4])
{
    // The range check on code also protects the row index into kPositions.
    if ((components != 1 && components != 3 && components != 4) || code < 0 || code > 5 ||
        !positions) {
        MDBG(0x80000006, "", "", "[%s:%d] %s Error!! Wrong parameters.\n", VELTRO_HERE);
        return JPGMsg_WrongParam;
    }
    static const int32_t kPositions[6][4] = {
        {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 3}, {2, 1, 0, 0}, {2, 1, 0, 3}, {1, 2, 3, 0}};
    // With a single component all positions are 0, whatever the code.
    if (components == 1) {
        positions[0] = positions[1] = positions[2] = positions[3] = 0;
        return JPGMsg_Ok;
    }
    // All four entries are copied even for three components, so positions must have room for four.
    // Code 3 gives 2, 1, 0, 0, the reverse of the 0, 1, 2 order of code 0.
    for (int i = 0; i < 4; ++i) positions[i] = kPositions[code][i];
    return JPGMsg_Ok;
}
