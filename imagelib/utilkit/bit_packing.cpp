// Packing and unpacking of 1-bit rows (most significant bit leftmost).
#include "imagelib/utilkit/kit_output.h"
#include "imagelib/utilkit/kit_pixels.h"

// In place the rows run last to first and each row right to left: with stride <= width
// an output byte never lands on a packed byte still to be read.
int ikUnpackBits(uint8_t* packed, int width, int height, int stride, int polarity,
                 uint8_t** out)
{
    uint8_t* dst = ikResolveOutput(packed, out, ikPixels(width, height), false);
    if (!dst) return kKitLowMemory;
    const uint8_t set = polarity ? 255 : 0;
    for (int64_t y = int64_t(height) - 1; y >= 0; --y) {
        for (int64_t x = int64_t(width) - 1; x >= 0; --x) {
            const uint8_t byte = packed[y * stride + (x >> 3)];
            dst[y * width + x] = (byte & (0x80 >> (x & 7))) ? set : uint8_t(~set);
        }
    }
    return 0;
}

// Each pixel gives the bit of its own value at its position in the group of 8; the
// packed rows never pass the pixels still to be read, so in place is safe.
int ikPackBits(uint8_t* pixels, int width, int height, int polarity, uint8_t** out)
{
    const int64_t rowBytes = width > 0 ? (int64_t(width) + 7) / 8 : 0;
    uint8_t* dst = ikResolveOutput(pixels, out, height > 0 ? uint64_t(rowBytes) * height : 0, false);
    if (!dst) return kKitLowMemory;
    const uint8_t flip = polarity ? 0 : 0xFF;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + y * width;
        for (int64_t k = 0; k < rowBytes; ++k) {
            uint8_t acc = 0;
            for (int64_t b = 0; b < 8 && k * 8 + b < width; ++b) acc |= row[k * 8 + b] & (0x80 >> b);
            dst[y * rowBytes + k] = acc ^ flip;
        }
    }
    return 0;
}
