// Packs a page for the barcode recogniser. 1- and 8-bit rows are copied as they are,
// 24-bit pixels turned from R, G, B into B, G, R; 32-bit pages get the header only.
#include "imagelib/cleanup/barcode_bitmap.h"

#include <cstring>

#include "imagelib/services/allocator.h"

namespace {

// The bitmap header as the recogniser reads it: little-endian, no padding.
struct BitmapHeader {
    uint32_t headerSize, width, height;
    uint16_t planes, bitsPerPixel;
    uint32_t compression, imageSize, xPixelsPerMetre, yPixelsPerMetre, coloursUsed, coloursImportant;
};
static_assert(sizeof(BitmapHeader) == 40, "the header is 40 bytes");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the header is copied as it lies in memory");
constexpr uint32_t kHeaderSize = sizeof(BitmapHeader);

uint32_t pixelsPerMetre(uint16_t dpi) { return uint32_t(dpi * 39.37 + 0.5); }

// Entries of the colour table: black-and-white and gray pages of 1 or 8 bits only.
uint32_t tableEntriesOf(const NIInImage& in)
{
    if (in.ScanMode & 0x1C) return 0;
    return in.BitsPerPixel == 1 ? 2 : in.BitsPerPixel == 8 ? 256 : 0;
}

void copyRow(const uint8_t* src, uint8_t* dst, const NIInImage& in)
{
    if (in.BitsPerPixel == 1 || in.BitsPerPixel == 8) {
        std::memcpy(dst, src, in.BytesPerLine);
    } else if (in.BitsPerPixel == 24) {
        for (uint32_t p = 0; p + 3 <= in.BytesPerLine; p += 3) {
            dst[p] = src[p + 2];
            dst[p + 1] = src[p + 1];
            dst[p + 2] = src[p];
        }
    }
}

}  // namespace

bool BarcodePackBitmap(const uint8_t* page, const NIInImage& in, PackedBitmap* out)
{
    const uint64_t stride = (uint64_t(in.BytesPerLine) + 3) & ~uint64_t(3);
    const uint32_t entries = tableEntriesOf(in);
    const uint64_t imageSize = uint64_t(in.Line) * stride;
    const uint64_t size = kHeaderSize + 4ull * entries + imageSize;
    if (size > UINT32_MAX) return false;
    auto* block = static_cast<uint8_t*>(AllocateMemory(nullptr, size, kAllocZeroFill));
    if (!block) return false;
    const uint16_t bits = in.BitsPerPixel;
    const BitmapHeader header{kHeaderSize, in.Pixel, in.Line, 1, bits, 0, uint32_t(imageSize),
                              pixelsPerMetre(in.XRes), pixelsPerMetre(in.YRes),
                              bits == 8 ? 256u : bits == 1 ? 2u : 0u, bits == 1 ? 2u : 0u};
    std::memcpy(block, &header, sizeof header);
    uint8_t* table = block + kHeaderSize;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t level = entries == 2 ? uint8_t(i * 255) : uint8_t(i);
        table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = level;
    }
    uint8_t* rows = table + 4 * entries;
    for (uint32_t r = 0; r < in.Line; ++r)
        copyRow(page + uint64_t(r) * in.BytesPerLine, rows + uint64_t(in.Line - 1 - r) * stride, in);
    out->data = block;
    out->size = uint32_t(size);
    return true;
}
