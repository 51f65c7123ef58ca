/*
 * Chooses 200 or 300 dpi from the page height and resamples the page to it, as 1-bit, gray or
 * colour output according to the mode. Colour input for gray or 1-bit output first goes through a
 * temporary gray copy, and 1-bit output is thresholded only after the resize. Result codes of the
 * scaling and conversion calls are passed on to the caller. A given destination buffer is used by
 * the copy and threshold steps as it is, so it must be large enough.
 */
#include "imagelib/orientation/resolution_choice.h"

#include <cstring>

#include "imagelib/helpers/scaling.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/bw_row_length.h"
#include "imagelib/services/colour_conversion.h"

namespace {

constexpr int32_t kMethod = 3;

// A gray copy of a 24-bit page; null with *code set on failure.
uint8_t* GrayCopy(const uint8_t* src, int32_t width, int32_t lines, NIDATA* ni, int32_t* code)
{
    auto* gray = static_cast<uint8_t*>(AllocateMemory(nullptr, uint64_t(width) * uint64_t(lines), 0x40));
    if (!gray) {
        *code = kArNoMemory;
        return nullptr;
    }
    // Rows are packed, one byte per pixel. On failure the copy is released here, so the caller
    // owns a buffer only when the result is not null.
    const int64_t r = Color2Gray(gray, src, ni);
    if (r != 0) {
        FreeMemory(gray);
        *code = int32_t(r);
        return nullptr;
    }
    return gray;
}

int32_t ToBlackAndWhite(const uint8_t* page, int32_t width, int32_t lines, int32_t bpp, int32_t outW, int32_t outH,
                        uint8_t** pDst, NIDATA* ni, int32_t outMode)
{
    const int32_t bytes = bpp / 8;
    uint8_t* resized = nullptr;
    const int32_t r = KZScaling(page, width, lines, width * bytes, ni->InImage.ScanMode, &resized, outW, outH,
                                outW * bytes, outMode, bpp, kMethod);
    if (r != 0) return r;
    // 1-bit rows are rounded up to whole bytes: a width of 1654 takes 207.
    const int32_t outBytes = (outW + 7) / 8;
    const bool allocated = *pDst == nullptr;
    if (allocated) *pDst = static_cast<uint8_t*>(AllocateMemory(nullptr, uint64_t(outBytes) * uint64_t(outH), 0x40));
    if (!*pDst) {
        FreeMemory(resized);
        return kArNoMemory;
    }
    // Only gray rows can be thresholded; other depths were refused before.
    const int64_t g = Gray2BW(*pDst, resized, outH, outW, outBytes, 128, 255);
    // Released before the result is looked at, so that both outcomes free it.
    FreeMemory(resized);
    if (g != 0) return int32_t(g);
    StateBWRowBytes(ni->OutImage.BW, uint64_t(outBytes));  // at most the page's: judged by the output step
    return 0;
}

}  // namespace

int32_t ArChosenResolution(int32_t lines, int32_t resolution)
{
    const int64_t limit = int64_t(resolution) * 157;
    // Equivalent to a page height of at least 157 mm. At 300 dpi the limit is 47,100: 1855 lines
    // give 47,117 and choose 200, while 1854 give 47,091.6 and choose 300.
    return double(lines) * 25.4 >= double(limit) ? 200 : 300;
}

int32_t ArPickResolution(const uint8_t* src, int32_t width, int32_t lines, int32_t resolution, int32_t bitsPerPixel,
                         int32_t, uint8_t** pDst, uint32_t* outWidth, uint32_t* outLines, int32_t outMode, NIDATA* ni,
                         int64_t* chosen)
{
    if (ni->OutImage.Option != 0) ni->OutImage.Option = 0;
    const int32_t bytes = bitsPerPixel / 8;
    // Also guards the divisions by resolution below; the size outputs and *chosen are not yet
    // written when this returns.
    if (resolution <= 0 || width <= 0 || lines <= 0) return kArNotCovered;

    int32_t code = 0;
    uint8_t* gray = nullptr;
    // Converted before the output size is set, because the conversion writes the input size to the
    // same place.
    if (outMode == 1 && bytes == 3 && !(gray = GrayCopy(src, width, lines, ni, &code))) return code;

    const int32_t dpi = ArChosenResolution(lines, resolution);
    // The 64-bit product avoids overflow and the division rounds down: 2480 x 3508 at 300 dpi
    // becomes 1653 x 2338 at 200.
    const int32_t w2 = int32_t(int64_t(width) * dpi / resolution), h2 = int32_t(int64_t(lines) * dpi / resolution);
    *chosen = dpi;
    *outWidth = uint32_t(w2);
    *outLines = uint32_t(h2);

    if (outMode == 4 && bytes == 3)
        return KZScaling(src, width, lines, 3 * width, ni->InImage.ScanMode, pDst, w2, h2, 3 * w2, outMode,
                         bitsPerPixel, kMethod);
    // A gray page for colour output is copied without scaling, so the size reported is the input's
    // and the 300 replaces the choice made above. The code returned is kArNotCovered even though
    // the copy was written.
    if (outMode == 4 && bytes == 1) {
        *chosen = 300;
        *outWidth = uint32_t(width);
        *outLines = uint32_t(lines);
        const uint64_t size = uint64_t(width) * uint64_t(lines);
        if (!*pDst) *pDst = static_cast<uint8_t*>(AllocateMemory(nullptr, size, 0x40));
        if (!*pDst) return kArNoMemory;
        std::memcpy(*pDst, src, size);
        return kArNotCovered;
    }
    if (outMode == 2 && bytes == 1)
        return KZScaling(src, width, lines, width, ni->InImage.ScanMode, pDst, w2, h2, w2, outMode, bitsPerPixel,
                         kMethod);
    if (outMode == 2 && bytes == 3) {
        // The earlier conversion runs for mode 1 only, so gray is still null here and nothing is
        // overwritten.
        if (!(gray = GrayCopy(src, width, lines, ni, &code))) return code;
        *outWidth = uint32_t(w2);  // the gray conversion wrote the input size there
        *outLines = uint32_t(h2);
        // The depth is 8 and the row length is width, since the source is now the gray copy and
        // not the 24-bit page.
        const int32_t r = KZScaling(gray, width, lines, width, ni->InImage.ScanMode, pDst, w2, h2, w2, outMode, 8,
                                    kMethod);
        FreeMemory(gray);
        return r;
    }
    if (outMode == 1 && bytes != 4) {  // a 1-bit page gets the resize's code for its depth
        // With a gray copy the depth passed is 8, not the page's 24; a page that is already gray
        // goes in directly.
        const int32_t r = gray ? ToBlackAndWhite(gray, width, lines, 8, w2, h2, pDst, ni, outMode)
                               : ToBlackAndWhite(src, width, lines, bitsPerPixel, w2, h2, pDst, ni, outMode);
        FreeMemory(gray);
        return r;
    }
    // Modes and depths the choice does not cover (1- and 32-bit pages, other modes): no
    // image, an error rather than a success without one.
    FreeMemory(gray);
    return kArNotCovered;
}
