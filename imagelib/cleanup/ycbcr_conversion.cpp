// Table-driven full-range YCbCr conversion (JFIF coefficients truncated at the shift).
#include <cmath>
#include <cstring>

#include "imagelib/cleanup/cleanup_log.h"
#include "imagelib/cleanup/common_helpers.h"
#include "imagelib/cleanup/filter_settings.h"

namespace {

// Converts 8-bit pages between RGB and full-range YCbCr in integer arithmetic, with coefficients
// scaled by 2^shift and truncated. Both directions go through PrepareConversion first, which
// refuses bad arguments, finishes empty and one-channel pages itself, or lets the pixel loop run.
// The forward loop sums entries of tables built anew for the call, while the inverse multiplies
// directly. Either way half a unit is added before shifting down, and the result is clamped to a
// byte.
inline int32_t Fixed(double c, int shift) { return int32_t(std::trunc(c * double(int64_t(1) << shift))); }
inline uint8_t Clamp255(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// The part both directions share: validation (the code, or 1 to go on), then the cases
// that need no conversion (an empty page, one channel copied): 0 when done.
// Sequences that place a colour in a fourth byte need four-byte pixels.
int PrepareConversion(const uint8_t* source, uint8_t* destination, int bits, int channels, int width,
                      int height, int sourceStep, int destinationStep, int shift, int sequence)
{
    if (!source || !destination) return -10;
    // The 64-bit products keep a large width from wrapping. A shift of at least 1 keeps the
    // rounding term 1 << (shift - 1) valid, and at most 16 keeps the table products well inside 32
    // bits: 255 x 38469 is about 9.8 million.
    if (bits != 8 || (channels != 1 && channels != 3 && channels != 4) ||
        int64_t(sourceStep) < int64_t(channels) * width ||
        int64_t(destinationStep) < int64_t(channels) * width || shift > 16 || shift < 1 ||
        (channels == 3 && sequence == 5))
        return -2;
    if (width < 1 || height < 1) return 0;
    if (channels != 1) return 1;
    // Equal pointers mean the rows are already in place. Otherwise only width bytes of a row are
    // copied, so padding in the destination keeps its contents.
    if (source != destination)
        for (int y = 0; y < height; ++y)
            std::memmove(destination + int64_t(y) * destinationStep, source + int64_t(y) * sourceStep, size_t(width));
    return 0;
}

}  // namespace

int fConvertRGBToYCbCr_8u_C3(const uint8_t* source, uint8_t* destination, int sequence, int bits,
                             int channels, int width, int height, int sourceStep,
                             int destinationStep, int shift)
{
    CLEANUP_IN(kLogCleanupKernel);
    int r = PrepareConversion(source, destination, bits, channels, width, height, sourceStep,
                              destinationStep, shift, sequence);
    if (r < 0) MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Wrong parameters!!\n", VELTRO_HERE);
    // A 0 from PrepareConversion means the page is finished, which the caller sees as 1, the same
    // result as a full conversion.
    if (r != 1) return r < 0 ? r : 1;
    int32_t yr[256], yg[256], yb[256], ur[256], ug[256], ub[256], vr[256], vg[256], vb[256];
    // At shift 16 these are 19595, 38469 and 7471, one short of 65536 in sum. White still gives
    // (255 x 65535 + 32768) >> 16 = 255 because of the rounding term.
    const int32_t cyr = Fixed(0.299, shift), cyg = Fixed(0.587, shift), cyb = Fixed(0.114, shift);
    const int32_t cur = Fixed(-0.16874, shift), cug = Fixed(-0.33126, shift), cub = Fixed(0.5, shift);
    const int32_t cvr = Fixed(0.5, shift), cvg = Fixed(-0.41869, shift), cvb = Fixed(-0.08131, shift);
    for (int v = 0; v < 256; ++v) {
        yr[v] = v * cyr, yg[v] = v * cyg, yb[v] = v * cyb;
        ur[v] = v * cur, ug[v] = v * cug, ub[v] = v * cub;
        vr[v] = v * cvr, vg[v] = v * cvg, vb[v] = v * cvb;
    }
    const int64_t half = int64_t(1) << (shift - 1);
    const int64_t offset = int64_t(128) << shift;
    ChannelPositions p = ChannelPositionsOf(unsigned(sequence));
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = source + int64_t(y) * sourceStep;
        uint8_t* out = destination + int64_t(y) * destinationStep;
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = in + int64_t(x) * channels;
            // All three values are read before the pixel is written, so a page can be converted in
            // place with equal steps.
            const int R = s[p.r], G = s[p.g], B = s[p.b];
            uint8_t* d = out + int64_t(x) * channels;
            d[0] = Clamp255((int64_t(yr[R]) + yg[G] + yb[B] + half) >> shift);
            // Pure blue at shift 16 gives (255 x 32768 + 128 x 65536 + 32768) >> 16 = 256, one
            // more than a byte holds, hence the clamp.
            d[1] = Clamp255((int64_t(ur[R]) + ug[G] + ub[B] + offset + half) >> shift);
            d[2] = Clamp255((int64_t(vr[R]) + vg[G] + vb[B] + offset + half) >> shift);
        }
    }
    CLEANUP_OUT(kLogCleanupKernel, 1);
    return 1;
}

int fConvertYCbCrToRGB_8u_C3(const uint8_t* source, uint8_t* destination, int sequence, int bits,
                             int channels, int width, int height, int sourceStep,
                             int destinationStep, int shift)
{
    CLEANUP_IN(kLogCleanupKernel);
    int r = PrepareConversion(source, destination, bits, channels, width, height, sourceStep,
                              destinationStep, shift, sequence);
    if (r < 0) MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Wrong parameters!!\n", VELTRO_HERE);
    if (r != 1) return r < 0 ? r : 1;
    const int64_t crR = Fixed(1.402, shift), cbG = Fixed(-0.34414, shift), crG = Fixed(-0.71414, shift);
    const int64_t cbB = Fixed(1.772, shift);
    const int64_t half = int64_t(1) << (shift - 1);
    ChannelPositions p = ChannelPositionsOf(unsigned(sequence));
    // The pad byte is written only inside a four-byte pixel.
    const bool writesPad = channels == 4 && p.fourth != 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = source + int64_t(y) * sourceStep;
        uint8_t* out = destination + int64_t(y) * destinationStep;
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = in + int64_t(x) * channels;
            // Y, Cb and Cr of 76, 85, 255 become 76 (scaled), -43 and 127, which at shift 16 yield
            // R, G, B of 254, 0, 0.
            const int64_t Y = int64_t(s[0]) << shift, Cb = s[1] - 128, Cr = s[2] - 128;
            uint8_t* d = out + int64_t(x) * channels;
            // The pad is cleared before the colours are stored. A fourth position of 0 does not
            // count as a pad here, so sequence 5 clears byte 0 in its own branch.
            if (writesPad) d[p.fourth] = 0;
            else if (channels == 4 && sequence == 5) d[0] = 0;
            d[p.r] = Clamp255((Y + Cr * crR + half) >> shift);
            d[p.g] = Clamp255((Y + Cb * cbG + Cr * crG + half) >> shift);
            d[p.b] = Clamp255((Y + Cb * cbB + half) >> shift);
        }
    }
    CLEANUP_OUT(kLogCleanupKernel, 1);
    return 1;
}
