// Changing elements from packed rows a 64-bit word at a time, and from byte rows.
#include "imagelib/blankpage/changing_elements.h"

namespace {

// Up to eight bytes of the row from byte `at`, big-endian, missing bytes 0.
uint64_t LoadWord(const uint8_t* row, uint32_t rowBytes, uint32_t at)
{
    uint64_t word = 0;
    if (at + 8 <= rowBytes) {
        for (int i = 0; i < 8; ++i) word = (word << 8) | row[at + i];
        return word;
    }
    for (uint32_t i = 0; i < 8; ++i) word = (word << 8) | (at + i < rowBytes ? row[at + i] : 0);
    return word;
}

uint32_t Close(int32_t* list, uint32_t count, uint32_t width)
{
    list[count] = list[count + 1] = list[count + 2] = int32_t(width);
    return count;
}

}  // namespace

uint32_t PackedRowChanges(const uint8_t* row, uint32_t width, int32_t* list)
{
    const uint32_t rowBytes = (width + 7) / 8;
    uint32_t count = 0;
    uint64_t previousBlack = 0;  // the pixel before the word, as a black bit
    for (uint32_t at = 0; at < rowBytes; at += 8) {
        const uint64_t black = ~LoadWord(row, rowBytes, at);
        uint64_t changes = black ^ ((black >> 1) | (previousBlack << 63));
        previousBlack = black & 1;
        const uint32_t base = at * 8;
        while (changes) {
            const uint32_t position = base + uint32_t(__builtin_clzll(changes));
            if (position >= width) break;
            list[count++] = int32_t(position);
            changes &= ~(uint64_t(1) << (63 - (position - base)));
        }
    }
    return Close(list, count, width);
}

uint32_t ByteRowChanges(const uint8_t* row, uint32_t width, int32_t* list)
{
    uint32_t count = 0;
    bool black = false;
    for (uint32_t x = 0; x < width; ++x) {
        const bool pixelBlack = row[x] < 128;
        if (pixelBlack != black) {
            list[count++] = int32_t(x);
            black = pixelBlack;
        }
    }
    return Close(list, count, width);
}
