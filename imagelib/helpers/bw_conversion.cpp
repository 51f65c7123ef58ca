// 1-bit rasters to byte masks and 8-bit gray.
#include "imagelib/helpers/helper_alloc.h"
#include "imagelib/helpers/image_sampling.h"
#include "imagelib/helpers/sampling_grid.h"

namespace {

// Gray of pixel x of a 1-bit line of `bytes` bytes: set bit 0, clear bit or missing byte 255.
uint8_t GrayOfBit(const uint8_t* line, uint64_t bytes, uint64_t x)
{
    // A 2-byte line holds pixels 0 to 15; pixel 16 gives 16 >> 3 = 2 and reads as white instead of
    // running into the next line.
    if ((x >> 3) >= bytes) return 255;
    return BitAt(line, x) ? 0 : 255;
}

// Fills a (width / factor) x (height / factor) byte picture on the top-left grid.
template <class Value>
int32_t SampleBits(uint8_t** out, uint64_t width, uint64_t height, uint64_t* outWidth, uint64_t* outHeight,
                   int32_t factor, Value value)
{
    // Returning here keeps the divisions below from a zero factor; as on a failed allocation, the
    // answer is 0 and the outputs stay untouched.
    if (factor <= 0) return 0;
    // Rounds down: width 100 with factor 3 gives 33 columns.
    const uint64_t W = width / uint64_t(factor), H = height / uint64_t(factor);
    uint8_t* buffer = AllocateZeroed<uint8_t>(W * H);
    if (!buffer) return 0;
    ForEachTopLeft(width, height, uint64_t(factor), uint64_t(factor),
                   [&](uint64_t i, uint64_t j, uint64_t line, uint64_t pixel) { buffer[i * W + j] = value(line, pixel); });
    *out = buffer;
    *outWidth = W;
    *outHeight = H;
    return 1;
}

}  // namespace

// Whole source bytes only: width 1003 is cut to 1000 before sampling. A set bit becomes 0xFF, the
// opposite of the gray conversions, and bytesPerLine is not checked against the width.
int32_t BWImageToByteMask(const uint8_t* src, uint8_t** out, uint64_t width, uint64_t height,
                          uint64_t bytesPerLine, uint64_t* outWidth, uint64_t* outHeight, int32_t factor)
{
    return SampleBits(out, width & ~uint64_t(7), height, outWidth, outHeight, factor,
                      [&](uint64_t line, uint64_t pixel) { return uint8_t(BitAt(src + line * bytesPerLine, pixel) ? 0xFF : 0); });
}

// Stores `out` only on success, so after a 0 the caller's pointer is unchanged.
int32_t BWImageToGray(const uint8_t* src, uint64_t bytesPerLine, uint8_t** out, uint64_t width, uint32_t height)
{
    uint8_t* buffer = AllocateZeroed<uint8_t>(width * height);
    if (!buffer) return 0;
    for (uint64_t y = 0; y < height; ++y)
        for (uint64_t x = 0; x < width; ++x)
            buffer[y * width + x] = GrayOfBit(src + y * bytesPerLine, bytesPerLine, x);
    *out = buffer;
    return 1;
}

// Unlike the byte mask it keeps the width's odd last pixels, and GrayOfBit answers white for those
// the line does not hold.
int32_t BWImageToGrayScaled(const uint8_t* src, uint64_t bytesPerLine, uint8_t** out, uint64_t width,
                            uint64_t height, uint64_t* outWidth, uint64_t* outHeight, int32_t factor)
{
    return SampleBits(out, width, height, outWidth, outHeight, factor, [&](uint64_t line, uint64_t pixel) {
        return GrayOfBit(src + line * bytesPerLine, bytesPerLine, pixel);
    });
}

int32_t GetBitOfByte(int32_t bit, uint8_t byte)
{
    // The mask keeps the shift below 32, where it is defined: bits 8 to 31 give 0, and 32 reads
    // bit 0 again.
    return (uint32_t(byte) >> (uint32_t(bit) & 31)) & 1;
}
