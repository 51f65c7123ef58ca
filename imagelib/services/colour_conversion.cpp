// Colour conversions. The 1-bit packers test eight pixels per output byte in vector
// code; Color2Gray uses integer arithmetic only.
#include "imagelib/services/colour_conversion.h"

#include <algorithm>
#include <cstring>

#include "imagelib/services/bw_row_padding.h"
#include "imagelib/services/logger.h"

namespace {

// Packs one row; `step` is the distance between compared bytes. The whole bytes, eight
// compares each, go in a counted loop that the compiler turns into vector code; the bits
// past the row's pixels are white.
template <int step>
void packRow(uint8_t* out, const uint8_t* in, int64_t pixels, int64_t outBytes, uint8_t threshold)
{
    // Bounded by both the pixels and the output room, so neither row is overrun. With 20 pixels
    // and 4 output bytes, whole is 2 and four pixels are left for the partial byte.
    const int64_t whole = std::min(pixels / 8, outBytes);
    for (int64_t o = 0; o < whole; ++o) {
        const uint8_t* s = in + 8 * step * o;
        // The leftmost pixel lands in bit 7. A sample equal to the threshold counts as white (1).
        out[o] = static_cast<uint8_t>(
            (s[0] >= threshold) << 7 | (s[step] >= threshold) << 6 | (s[2 * step] >= threshold) << 5 |
            (s[3 * step] >= threshold) << 4 | (s[4 * step] >= threshold) << 3 | (s[5 * step] >= threshold) << 2 |
            (s[6 * step] >= threshold) << 1 | (s[7 * step] >= threshold));
    }
    // Runs only when pixels remain and the output row has a byte for them; a shorter output row
    // simply crops the input.
    if (whole < outBytes && whole * 8 < pixels) {
        uint8_t bits = 0;
        for (int64_t p = whole * 8; p < pixels; ++p)
            bits |= static_cast<uint8_t>((in[p * step] >= threshold) << (7 - p % 8));
        out[whole] = bits;
    }
    // Must follow the partial byte, which is assigned whole and would wipe the padding bits. For
    // 20 pixels in 4 bytes, this sets the low four bits of byte 2 and all of byte 3.
    WhitenBitsPastWidth(out, uint64_t(pixels), uint64_t(outBytes));
}

}  // namespace

void PackGrayRow(uint8_t* out, const uint8_t* in, int64_t pixels, int64_t outBytes, uint8_t threshold)
{
    packRow<1>(out, in, pixels, outBytes, threshold);
}

int64_t Gray2BW(uint8_t* dst, const uint8_t* src, int64_t lines, int64_t inBytes,
                int64_t outBytes, uint8_t threshold, uint8_t background)
{
    MDBG(kLogPlain, "", "", "[%s:%d] %s In: length=%d, inbytes=%d, outbytes=%d, threshold=%d, BackgroundColor=%d\n",
         VELTRO_HERE, static_cast<int>(lines), static_cast<int>(inBytes), static_cast<int>(outBytes),
         threshold, background);
    // inBytes is both the row stride and the pixel count, so any padding at the end of an input
    // row is packed as pixels too. The background value is only logged.
    for (int64_t y = 0; y < lines; ++y)
        packRow<1>(dst + y * outBytes, src + y * inBytes, inBytes, outBytes, threshold);
    MDBG(kLogPlain, "", "", "[%s:%d] %s Out: Success\n", VELTRO_HERE);
    MDBG_IMG(0, dst, static_cast<int32_t>(outBytes * 8), static_cast<int32_t>(lines),
             static_cast<int32_t>(outBytes), 1, 200, 200, "dropbw_out.tif");
    return 0;
}

int64_t Color2BW(uint8_t* dst, const uint8_t* src, int64_t lines, int64_t inBytes,
                 int64_t outBytes, uint8_t threshold, uint8_t background, uint8_t filter)
{
    MDBG(kLogPlain, "", "",
         "[%s:%d] %s In: length=%d, inbytes=%d, outbytes=%d, threshold=%d, BackgroundColor=%d, filter=%d\n",
         VELTRO_HERE, static_cast<int>(lines), static_cast<int>(inBytes), static_cast<int>(outBytes),
         threshold, background, filter);
    // Selects the one byte of each 3-byte pixel that is compared: the second for filter 2, the
    // third for 3, the first for any other value. Filter 0 does not mix channels here, unlike in
    // Color2Gray.
    const int offset = filter == 2 ? 1 : filter == 3 ? 2 : 0;
    // The offset shifts only the starting byte; packRow then steps 3 bytes, so every comparison in
    // the row stays on the same channel. A row of 300 bytes yields 100 pixels.
    for (int64_t y = 0; y < lines; ++y)
        packRow<3>(dst + y * outBytes, src + y * inBytes + offset, inBytes / 3, outBytes, threshold);
    MDBG(kLogPlain, "", "", "[%s:%d] %s Out: Success\n", VELTRO_HERE);
    return 0;
}

int64_t Color2Gray(uint8_t* dst, const uint8_t* src, NIDATA* pNi)
{
    // This exit and the one for null buffers return 0, as success does, and leave the output size
    // fields unchanged.
    if (!pNi)
        return 0;
    const NIInImage& in = pNi->InImage;
    const uint8_t filter = pNi->OutImage.Gray.ColorFilter;
    MDBG(kLogPlain, "", "", "[%s:%d] %s In: filter=%d, lines=%d, pixels=%d\n", VELTRO_HERE, filter,
         static_cast<int>(in.Line), static_cast<int>(in.Pixel));
    if (!dst || !src)
        return 0;
    // Widened first so that the product is formed in 64 bits. Rows are treated as one continuous
    // run, so both buffers must hold their pixels without row padding.
    const uint64_t pixels = uint64_t(in.Pixel) * in.Line;
    // Gray input is copied as it is and the filter has no effect; the buffers must not overlap, as
    // memcpy requires.
    if (in.BitsPerPixel == 8) {
        std::memcpy(dst, src, pixels);
        pNi->OutImage.ImageHeight = in.Line;
        pNi->OutImage.ImageWidth = in.Pixel;
        MDBG(kLogPlain, "", "", "[%s:%d] %s Out: Success - 8 bit input so bypass\n", VELTRO_HERE);
        return 0;
    }
    const int pick = filter == 2 ? 1 : filter == 3 ? 2 : 0;
    for (uint64_t i = 0; i < pixels; ++i) {
        const uint8_t* p = src + 3 * i;
        // The weights 3, 6 and 1 add up to 10, so the result stays within 0..255 and the division
        // truncates. Bytes 200, 100, 50 give 1250 / 10 = 125. A nonzero filter copies the picked
        // channel unchanged.
        dst[i] = filter == 0 ? static_cast<uint8_t>((3 * p[0] + 6 * p[1] + p[2]) / 10) : p[pick];
    }
    pNi->OutImage.ImageWidth = in.Pixel;
    pNi->OutImage.ImageHeight = in.Line;
    MDBG(kLogPlain, "", "", "[%s:%d] %s Out: Success\n", VELTRO_HERE);
    return 0;
}
