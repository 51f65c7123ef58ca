// Colour conversions. The 1-bit packers test eight pixels per output byte without a
// loop over bits; Color2Gray uses integer arithmetic only.
#include "imagelib/services/colour_conversion.h"

#include <cstring>

#include "imagelib/services/logger.h"

namespace {

// Packs one row; `step` is the distance between compared bytes.
template <int step>
void packRow(uint8_t* out, const uint8_t* in, int64_t pixels, int64_t outBytes, uint8_t threshold,
             uint8_t background)
{
    int64_t o = 0;
    int64_t p = 0;
    for (; p + 8 <= pixels && o < outBytes; p += 8, ++o) {
        const uint8_t* s = in + p * step;
        out[o] = static_cast<uint8_t>(
            (s[0] >= threshold) << 7 | (s[step] >= threshold) << 6 |
            (s[2 * step] >= threshold) << 5 | (s[3 * step] >= threshold) << 4 |
            (s[4 * step] >= threshold) << 3 | (s[5 * step] >= threshold) << 2 |
            (s[6 * step] >= threshold) << 1 | (s[7 * step] >= threshold));
    }
    if (o < outBytes) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const bool white = p + bit < pixels ? in[(p + bit) * step] >= threshold
                                                : background >= threshold;
            byte |= static_cast<uint8_t>(white << (7 - bit));
        }
        out[o++] = byte;
    }
    if (o < outBytes)
        std::memset(out + o, background, static_cast<size_t>(outBytes - o));
}

}  // namespace

int64_t Gray2BW(uint8_t* dst, const uint8_t* src, int64_t lines, int64_t inBytes,
                int64_t outBytes, uint8_t threshold, uint8_t background)
{
    MDBG(kLogPlain, "", "", "[%s:%d] %s In: length=%d, inbytes=%d, outbytes=%d, threshold=%d, BackgroundColor=%d\n",
         VELTRO_HERE, static_cast<int>(lines), static_cast<int>(inBytes), static_cast<int>(outBytes),
         threshold, background);
    for (int64_t y = 0; y < lines; ++y)
        packRow<1>(dst + y * outBytes, src + y * inBytes, inBytes, outBytes, threshold, background);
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
    const int offset = filter == 2 ? 1 : filter == 3 ? 2 : 0;
    for (int64_t y = 0; y < lines; ++y)
        packRow<3>(dst + y * outBytes, src + y * inBytes + offset, inBytes / 3, outBytes, threshold,
                   background);
    MDBG(kLogPlain, "", "", "[%s:%d] %s Out: Success\n", VELTRO_HERE);
    return 0;
}

int64_t Color2Gray(uint8_t* dst, const uint8_t* src, NIDATA* pNi)
{
    if (!pNi)
        return 0;
    const NIInImage& in = pNi->InImage;
    const uint8_t filter = pNi->OutImage.Gray.ColorFilter;
    MDBG(kLogPlain, "", "", "[%s:%d] %s In: filter=%d, lines=%d, pixels=%d\n", VELTRO_HERE, filter,
         static_cast<int>(in.Line), static_cast<int>(in.Pixel));
    if (!dst || !src)
        return 0;
    const uint64_t pixels = uint64_t(in.Pixel) * in.Line;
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
        dst[i] = filter == 0 ? static_cast<uint8_t>((3 * p[0] + 6 * p[1] + p[2]) / 10) : p[pick];
    }
    pNi->OutImage.ImageWidth = in.Pixel;
    pNi->OutImage.ImageHeight = in.Line;
    MDBG(kLogPlain, "", "", "[%s:%d] %s Out: Success\n", VELTRO_HERE);
    return 0;
}
