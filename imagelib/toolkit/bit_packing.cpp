// Packing of 8-bit planes into bilevel rows, most significant bit first.
#include <cstring>

#include "imagelib/toolkit/plane_conversion.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// One packed byte from up to eight pixels: bit set where the pixel lies in
// [low, high] == inside; missing pixels give the pad bit.
uint8_t PackByte(const uint8_t* p, int32_t count, int32_t low, int32_t high, bool inside, bool pad)
{
    uint8_t b = 0;
    // Pixel 0 ends in the top bit, because each turn shifts the earlier bits up by one. Three
    // pixels in, out, in with inside true and pad false give 10100000, or 0xA0; with inside false
    // and pad true they give 01011111, or 0x5F.
    for (int32_t i = 0; i < 8; ++i) {
        bool bit = pad;
        if (i < count) bit = (p[i] >= low && p[i] <= high) == inside;
        b = uint8_t(b << 1 | (bit ? 1 : 0));
    }
    return b;
}

}  // namespace

ZRResult zrPackBitsOutsideRange(int32_t pool, const uint8_t* source, int32_t width, int32_t height,
                                uint16_t sourceBytesPerLine, uint16_t destinationBytesPerLine,
                                uint8_t low, uint8_t high, void* destination, int32_t capacity,
                                int32_t mode, ZROwnerTag tag)
{
    // A source stride below width would let a row read into the next one, and a destination stride
    // below the rounded-up byte count would let packed rows overlap.
    if (!source || !destination || width < 0 || height < 0 || sourceBytesPerLine < width ||
        destinationBytesPerLine < (width + 7) / 8)
        return ZR_ERR_PARAM;
    const int64_t bytes = int64_t(destinationBytesPerLine) * height;
    uint8_t* out;
    if (mode == 1) {
        uint8_t** slot = static_cast<uint8_t**>(destination);
        // A block already in the slot is used as it stands; capacity is not consulted in this
        // mode, so the caller must know that it holds all rows.
        if (!*slot) {
            *slot = static_cast<uint8_t*>(ZR_ALLOC(pool, nullptr, uint32_t(bytes), 0, tag));
            if (!*slot) return ZR_ERR_NOMEM;
        }
        out = *slot;
    } else if (mode == 2 || mode == 4) {
        if (bytes > capacity) return ZR_ERR_SMALLBUF;
        out = static_cast<uint8_t*>(destination);
    } else {
        return ZR_ERR_PARAM;
    }
    // Bytes between the packed width and the destination stride are not written by the loop and
    // keep this fill, which equals the pad bit. With width 10 and a stride of 4, bytes 0 and 1 are
    // packed and bytes 2 and 3 stay 0xFF.
    std::memset(out, 0xFF, size_t(bytes));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = source + int64_t(y) * sourceBytesPerLine;
        uint8_t* row = out + int64_t(y) * destinationBytesPerLine;
        // The count passed is what remains of the row, so it exceeds 8 except near the end;
        // PackByte looks at eight pixels at most.
        for (int32_t x = 0; x < width; x += 8) row[x >> 3] = PackByte(in + x, width - x, low, high, false, true);
    }
    return ZR_SUCCESS;
}

ZRResult zrPackBitsInRange(int32_t pool, uint8_t** destination, int32_t* rowBytes, const uint8_t* source,
                           int32_t width, int32_t height, int32_t low, int32_t high, ZROwnerTag tag)
{
    if (width < 0 || height < 0) return ZR_ERR_PARAM;
    const int32_t perRow = (width + 7) >> 3;
    // Set before the pointer checks, so a call without a destination or source still learns the
    // row size, although it returns ZR_ERR_PARAM.
    if (rowBytes) *rowBytes = perRow;
    if (!destination || !source) return ZR_ERR_PARAM;
    if (!*destination) {
        *destination = static_cast<uint8_t*>(ZR_ALLOC(pool, nullptr, uint32_t(int64_t(perRow) * height), kZrZeroFill, tag));
        if (!*destination) return ZR_ERR_NOMEM;
    }
    for (int32_t y = 0; y < height; ++y) {
        // Source rows lie width bytes apart with no padding, unlike in zrPackBitsOutsideRange,
        // which takes a stride.
        const uint8_t* in = source + int64_t(y) * width;
        uint8_t* row = *destination + int64_t(y) * perRow;
        for (int32_t x = 0; x < width; x += 8) row[x >> 3] = PackByte(in + x, width - x, low, high, true, false);
    }
    return ZR_SUCCESS;
}
