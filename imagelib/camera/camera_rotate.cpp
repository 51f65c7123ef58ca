/*
 * Cuts a turned rectangle out of an image and reduces colour pixels to gray. CDFCDeskewOnly maps
 * each output pixel back into the source and blends the four pixels around that point, with
 * PutColour placing the bytes for colour output. CDFCColor2Gray makes one pass over packed pixels
 * and takes its size from InImage. Both write into buffers the caller supplies and also change the
 * OutImage part of the record: the first may fill in OutMode, the second sets the image size.
 */
#include "imagelib/camera/camera_rotate.h"

#include <cmath>
#include <cstring>

#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

namespace {

// Writes the three interpolated channels in the byte order of the output mode.
inline void PutColour(uint8_t* out, uint16_t outMode, const uint32_t c[3])
{
    // Modes 8 and 16 use four bytes a pixel, with the zero byte last in 8 and first in 16. Another
    // mode writes nothing.
    switch (outMode) {
    case 4: out[0] = uint8_t(c[0]), out[1] = uint8_t(c[1]), out[2] = uint8_t(c[2]); break;
    case 8: out[0] = uint8_t(c[0]), out[1] = uint8_t(c[1]), out[2] = uint8_t(c[2]), out[3] = 0; break;
    case 16: out[0] = 0, out[1] = uint8_t(c[0]), out[2] = uint8_t(c[1]), out[3] = uint8_t(c[2]); break;
    default: break;
    }
}

}  // namespace

int32_t CDFCDeskewOnly(const uint8_t* src, uint64_t srcWidth, uint64_t srcHeight, int32_t left,
                       int32_t top, int32_t right, double angle, int32_t bottom, uint8_t* dst,
                       int32_t kind, int32_t shiftX, int32_t shiftY, NIDATA* pNi)
{
    const double sn = std::sin(angle), cs = std::cos(angle);
    MDBG(kLogPlain, "", "", "[%s:%d] %s in: \n", VELTRO_HERE);
    const uint8_t mode = pNi->InImage.ScanMode & 0x7F;
    int srcStep = 0, first = 0;
    if (mode == 4) srcStep = 3;
    // Four-byte input forces the colour path whatever kind was passed; `first` steps over the
    // leading byte of mode 16.
    if (mode == 8 || mode == 16) srcStep = 4, first = mode == 16, kind = 4;
    // Must be settled before outStep, which is derived from it.
    if (pNi->OutImage.OutMode == 0) pNi->OutImage.OutMode = pNi->InImage.ScanMode;
    const uint16_t outMode = pNi->OutImage.OutMode;
    const int outLow = outMode & 0x7F;
    const int outStep = outLow == 4 ? 3 : (outLow == 8 || outLow == 16) ? 4 : 0;
    const int64_t outW = int64_t(right) - left;

    // With no turn, no shift and an unchanged size, a plain copy also brings over the last row and
    // column, which the sampling loop leaves out.
    if (shiftX == 0 && angle == 0.0 && shiftY == 0 && uint64_t(outW) == srcWidth &&
        uint64_t(int64_t(bottom) - top) == srcHeight) {
        if (kind == 3 || kind == 1)
            std::memcpy(dst, src, srcWidth * srcHeight * (kind == 3 ? 3 : 1));
        MDBG(kLogPlain, "", "", "[%s:%d] %s out(Success): \n", VELTRO_HERE);
        return 0;
    }
    // 2048 stands for 1.0 and the fraction is cut: at 10 degrees the cosine becomes 2016 and the
    // sine 355.
    const int32_t kc = int32_t(2048 * cs), ks = int32_t(2048 * sn);
    const bool colour = kind == 3 || kind == 4;
    const int64_t lastX = int64_t(srcWidth) - 2, lastY = int64_t(srcHeight) - 2;
    for (int32_t y = top; y < bottom; ++y) {
        const int32_t yy = y + shiftY;
        // The source position steps by (kc, ks) along a row.
        int32_t u = (left + shiftX) * kc - yy * ks - kc, v = (left + shiftX) * ks + yy * kc - ks;
        for (int32_t x = left; x < right; ++x) {
            u += kc, v += ks;
            // The shift rounds down, so -5 gives -1 and is rejected, where a division would give 0
            // and let it through.
            const int32_t xi = u >> 11, yi = v >> 11;
            // The base sample may be at most the last but one in each direction, since its right
            // and lower neighbours are read too.
            if (xi < 0 || yi < 0 || xi > lastX || yi > lastY) continue;
            const uint32_t fx = uint32_t(u - (xi << 11)), fy = uint32_t(v - (yi << 11));
            // The four weights add up to 2048 * 2048, or 2 to the 22nd, which the final shift by
            // 22 divides out; even 255 at full weight fits 32 bits. With fx = 1024 and fy = 0,
            // samples 100 and 200 give 150.
            const uint32_t w00 = (2048 - fx) * (2048 - fy), w10 = fx * (2048 - fy);
            const uint32_t w01 = (2048 - fx) * fy, w11 = fx * fy;
            const int64_t outIndex = int64_t(y - top) * outW + (x - left);
            if (!colour) {
                const uint8_t* s = src + uint64_t(yi) * srcWidth + xi;
                dst[outIndex] = uint8_t((w00 * s[0] + w10 * s[1] + w01 * s[srcWidth] + w11 * s[srcWidth + 1]) >> 22);
                continue;
            }
            const uint8_t* s = src + (uint64_t(yi) * srcWidth + xi) * srcStep + first;
            // Source rows are taken as packed without padding.
            const uint64_t down = uint64_t(srcStep) * srcWidth;
            uint32_t c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = (w00 * s[k] + w10 * s[srcStep + k] + w01 * s[down + k] + w11 * s[down + srcStep + k]) >> 22;
            PutColour(dst + outIndex * outStep, outMode, c);
        }
    }
    MDBG(kLogPlain, "", "", "[%s:%d] %s out(Success): \n", VELTRO_HERE);
    return 0;
}

int32_t CDFCColor2Gray(uint8_t* dst, const uint8_t* src, int32_t w0, int32_t w1, int32_t w2, NIDATA* pNi)
{
    const uint32_t lines = pNi->InImage.Line, pixels = pNi->InImage.Pixel;
    const uint8_t filter = pNi->OutImage.Gray.ColorFilter;
    MDBG(kLogPlain, "", "", "[%s:%d] %s In: filter=%d, lines=%d, pixels=%d\n", VELTRO_HERE, filter,
         int(lines), int(pixels));
    // 8-bit input ignores both filter and weights, and with a null dst the recorded output size
    // stays as it was.
    if (pNi->InImage.BitsPerPixel == 8) {
        if (dst) {
            std::memcpy(dst, src, uint64_t(pixels) * lines);
            pNi->OutImage.ImageHeight = lines;
            pNi->OutImage.ImageWidth = pixels;
        }
        MDBG(kLogPlain, "", "", "[%s:%d] %s Out: Success - 8 bit input so bypass\n", VELTRO_HERE);
        return 0;
    }
    // True just for calls that reach the general division at the end of the loop, so the zero-sum
    // check guards that divisor without refusing calls that use a filter.
    const bool weighted = filter == 0 && !(w0 == 1 && w1 == 0 && w2 == 0) && !(w0 == 0 && w1 == 1 && w2 == 0) &&
                          !(w0 == 0 && w1 == 0 && w2 == 1) && !(w0 == 3 && w1 == 6 && w2 == 1);
    if (weighted && w0 + w1 + w2 == 0) return SS_BITSUNSUPPORTED;  // no defined gray
    // Filter 2 is the second byte and 3 the third; another non-zero value falls to the first.
    const int channel = filter == 2 ? 1 : filter == 3 ? 2 : 0;
    const uint64_t count = uint64_t(pixels) * lines;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* p = src + 3 * i;
        int32_t g;
        // The filter goes before the weights. With weights 3, 6, 1 a pixel of 100, 150, 50 gives
        // 1250 / 10 = 125.
        if (filter != 0) g = p[channel];
        else if (w0 == 1 && w1 == 0 && w2 == 0) g = p[0];
        else if (w0 == 0 && w1 == 1 && w2 == 0) g = p[0] == 255 ? 255 : p[0] + 1;
        else if (w0 == 0 && w1 == 0 && w2 == 1) g = p[0] >= 254 ? 255 : p[0] + 2;
        else if (w0 == 3 && w1 == 6 && w2 == 1) g = (3 * p[0] + 6 * p[1] + p[2]) / 10;
        else g = (w0 * p[0] + w1 * p[1] + w2 * p[2]) / (w0 + w1 + w2);
        dst[i] = uint8_t(g);
    }
    pNi->OutImage.ImageHeight = lines;
    pNi->OutImage.ImageWidth = pixels;
    MDBG(kLogPlain, "", "", "[%s:%d] %s Out: Success\n", VELTRO_HERE);
    return 0;
}
