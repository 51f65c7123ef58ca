// Conversions among gray, RGB, RGBX and XRGB, in place or into an output buffer.
#include "imagelib/utilkit/kit_output.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

// Runs pixel(s, d) over every pixel. Shrinking and same-size conversions run front to
// back; expansions run back to front so an in-place source pixel is read before the
// output overwrites it. Every pixel is read whole before it is written, so a 4 -> 4
// conversion is safe in place too.
template <int SrcBpp, int DstBpp, typename Pixel>
int ConvertPixels(uint8_t* src, int width, int height, uint8_t** out, bool zeroFill,
                  Pixel pixel)
{
    // A zero or negative dimension gives n = 0: the output pointer is still resolved, but no pixel
    // is touched and the result is 0.
    const uint64_t n = ikPixels(width, height);
    uint8_t* dst = ikResolveOutput(src, out, n * DstBpp, zeroFill);
    if (!dst) return kKitLowMemory;
    // True for a null out and also when *out already holds the source address.
    const bool inPlace = dst == src;
    if (DstBpp > SrcBpp) {
        // For two pixels going from 3 to 4 bytes, pixel 1 moves from bytes 3..5 to 4..7 first.
        // Starting with pixel 0 would write byte 3 while pixel 1 still needs it. In place, the
        // buffer must already have room for the larger pixels.
        for (uint64_t i = n; i-- > 0;) {
            uint8_t s[SrcBpp];
            for (int c = 0; c < SrcBpp; ++c) s[c] = src[i * SrcBpp + c];
            pixel(s, dst + i * DstBpp, inPlace);
        }
    } else {
        // The write position never passes the read position: from 4 bytes to 1, pixel 5 is read
        // from bytes 20..23 and written to byte 5.
        for (uint64_t i = 0; i < n; ++i) {
            uint8_t s[SrcBpp];
            for (int c = 0; c < SrcBpp; ++c) s[c] = src[i * SrcBpp + c];
            pixel(s, dst + i * DstBpp, inPlace);
        }
    }
    return 0;
}

}  // namespace

// Gray and RGB must match exactly, while the 4-byte modes are found by bit. So 10 gives 4,
// although it also contains the gray bit, and 6 gives 0.
int ikBytesPerPixel(int mode)
{
    if (mode == kKitGray) return 1;
    if (mode == kKitRGB) return 3;
    if (mode & (kKitRGBX | kKitXRGB)) return 4;
    return 0;
}

// Stricter than ikBytesPerPixel: a combined code such as 10 is refused, and the layout is then
// left untouched.
bool ikColourLayout(int mode, ikChannelLayout* layout)
{
    switch (mode) {
    case kKitGray: *layout = {1, 0, 1}; return true;
    case kKitRGB: *layout = {3, 0, 3}; return true;
    case kKitRGBX: *layout = {4, 0, 3}; return true;
    case kKitXRGB: *layout = {4, 1, 3}; return true;
    default: return false;
    }
}

// The colours pass through locals, so s and d may be the same pixel. An unsupported pair of modes
// leaves d unchanged without any report.
void ikConvertPixel(const uint8_t* s, int srcMode, uint8_t* d, int dstMode, bool writePad)
{
    uint8_t r, g, b, pad;
    switch (srcMode) {
    case kKitGray:
        if (dstMode == kKitGray) d[0] = s[0];
        return;
    case kKitRGB: r = s[0], g = s[1], b = s[2], pad = 0; break;
    case kKitRGBX: r = s[0], g = s[1], b = s[2], pad = s[3]; break;
    case kKitXRGB: r = s[1], g = s[2], b = s[3], pad = s[0]; break;
    default: return;
    }
    switch (dstMode) {
    case kKitGray: d[0] = ikLuminance(r, g, b); break;
    case kKitRGB: d[0] = r, d[1] = g, d[2] = b; break;
    case kKitRGBX:
        d[0] = r, d[1] = g, d[2] = b;
        if (writePad) d[3] = pad;
        break;
    case kKitXRGB:
        if (writePad) d[0] = pad;
        d[1] = r, d[2] = g, d[3] = b;
        break;
    default: break;
    }
}

// The weights 10, 19 and 3 add up to 32, so the shift by 5 keeps white at 255; (100, 50, 200)
// gives 2550 >> 5 = 79. In place, the gray image takes the first width * height bytes and the rest
// keep their old content.
int ikRGBToGray(uint8_t* src, int width, int height, uint8_t** out)
{
    return ConvertPixels<3, 1>(src, width, height, out, false,
                               [](const uint8_t* s, uint8_t* d, bool) { d[0] = ikLuminance(s[0], s[1], s[2]); });
}

// Into a caller's buffer only R, G, B are written; in place the pad becomes 0.
int ikRGBToXRGB(uint8_t* src, int width, int height, uint8_t** out)
{
    // The zero fill supplies the pad of a newly allocated buffer, since the pixel function writes
    // it only in place.
    return ConvertPixels<3, 4>(src, width, height, out, true, [](const uint8_t* s, uint8_t* d, bool inPlace) {
        if (inPlace) d[0] = 0;
        d[1] = s[0], d[2] = s[1], d[3] = s[2];
    });
}

int ikRGBToRGBX(uint8_t* src, int width, int height, uint8_t** out)
{
    // As in ikRGBToXRGB, a caller's separate buffer keeps the pad bytes it had, here at byte 3 of
    // each pixel.
    return ConvertPixels<3, 4>(src, width, height, out, true, [](const uint8_t* s, uint8_t* d, bool inPlace) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
        if (inPlace) d[3] = 0;
    });
}

int ikXRGBToGray(uint8_t* src, int width, int height, uint8_t** out)
{
    return ConvertPixels<4, 1>(src, width, height, out, false,
                               [](const uint8_t* s, uint8_t* d, bool) { d[0] = ikLuminance(s[1], s[2], s[3]); });
}

int ikXRGBToRGB(uint8_t* src, int width, int height, uint8_t** out)
{
    return ConvertPixels<4, 3>(src, width, height, out, false,
                               [](const uint8_t* s, uint8_t* d, bool) { d[0] = s[1], d[1] = s[2], d[2] = s[3]; });
}

// The pad value moves along instead of being cleared: (9, 1, 2, 3) becomes (1, 2, 3, 9). In place
// this relies on the pixel copy made by ConvertPixels, because d[0] overwrites the pad before d[3]
// receives it.
int ikXRGBToRGBX(uint8_t* src, int width, int height, uint8_t** out)
{
    return ConvertPixels<4, 4>(src, width, height, out, false, [](const uint8_t* s, uint8_t* d, bool) {
        d[0] = s[1], d[1] = s[2], d[2] = s[3], d[3] = s[0];
    });
}

int ikRGBXToGray(uint8_t* src, int width, int height, uint8_t** out)
{
    return ConvertPixels<4, 1>(src, width, height, out, false,
                               [](const uint8_t* s, uint8_t* d, bool) { d[0] = ikLuminance(s[0], s[1], s[2]); });
}

// Drops the pad and closes the gaps, so in place the result fills the first three quarters of the
// buffer.
int ikRGBXToRGB(uint8_t* src, int width, int height, uint8_t** out)
{
    return ConvertPixels<4, 3>(src, width, height, out, false,
                               [](const uint8_t* s, uint8_t* d, bool) { d[0] = s[0], d[1] = s[1], d[2] = s[2]; });
}

// Exact inverse of ikXRGBToRGBX, pad included, so converting there and back restores every byte.
int ikRGBXToXRGB(uint8_t* src, int width, int height, uint8_t** out)
{
    return ConvertPixels<4, 4>(src, width, height, out, false, [](const uint8_t* s, uint8_t* d, bool) {
        d[0] = s[3], d[1] = s[0], d[2] = s[1], d[3] = s[2];
    });
}
