// Bilinear enlargement of a page. The backend scans at the larger of the asked and the
// scanner's resolution, so acquired pages only ever shrink; these functions complete
// the resampler for any pair of resolutions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "backend/acquisition/resolution_change.h"

namespace {

// Position in the source of output index i out of n, spread over the source's extent;
// the integer part and the fraction clamped to 0..1.
struct Position {
    int64_t whole;
    // Weight of the sample after whole; whole itself weighs 1 - frac.
    double frac;
};

// Maps end to end: output 0 falls on source 0 and output n - 1 on extent - 1. With n = 5 and
// extent = 3, index 1 lands at 0.5, halfway between samples 0 and 1. A single output sample takes
// position 0, which also avoids dividing by zero.
Position SourcePosition(int64_t i, int64_t n, int64_t extent)
{
    const double pos = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) *
                                   static_cast<double>(extent - 1)
                             : 0.0;
    auto whole = static_cast<int64_t>(pos);
    // The inner max keeps the upper bound from dropping below the lower one when extent is 0,
    // which std::clamp does not allow.
    whole = std::clamp<int64_t>(whole, 0, std::max<int64_t>(extent - 1, 0));
    return {whole, std::clamp(pos - static_cast<double>(whole), 0.0, 1.0)};
}

// Bilinear sum of sample(x, y); a neighbour outside width x length is left out.
template <typename Sample>
double Bilinear(const Position& x, const Position& y, int64_t width, int64_t length, Sample sample)
{
    // At the last column or row the fraction is 0, so the neighbour left out carried no weight and
    // the sum keeps its scale.
    const bool right = x.whole + 1 < width;
    const bool below = y.whole + 1 < length;
    double sum = (1 - x.frac) * (1 - y.frac) * sample(x.whole, y.whole);
    if (right)
        sum += x.frac * (1 - y.frac) * sample(x.whole + 1, y.whole);
    if (below)
        sum += (1 - x.frac) * y.frac * sample(x.whole, y.whole + 1);
    if (right && below)
        sum += x.frac * y.frac * sample(x.whole + 1, y.whole + 1);
    return sum;
}

// The nearest level: the sum of a flat area may fall a hair short of its level.
uint8_t RoundedLevel(double v)
{
    return static_cast<uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
}

// Scales by new size over old, so it must run while pInfo still holds the source's Width and
// Length: 300 dpi with 100 pixels widened to 200 becomes 600. An empty dimension keeps its
// resolution.
void UpdateResolutions(IP_IMAGEINFO* pInfo, int64_t dst_width, int64_t dst_length)
{
    if (pInfo->Width > 0)
        pInfo->XRes = static_cast<int32_t>(static_cast<double>(pInfo->XRes) * dst_width / pInfo->Width);
    if (pInfo->Length > 0)
        pInfo->YRes = static_cast<int32_t>(static_cast<double>(pInfo->YRes) * dst_length / pInfo->Length);
}

}  // namespace

int GetPixelValue(const uint8_t* data, int64_t pixel)
{
    // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 5.
    return (data[pixel >> 3] >> (7 - (pixel & 7))) & 1;
}

// Cuts each row to a multiple of Boundary pixels and packs the rows without padding: 21 lineart
// pixels at Boundary 8 become 16, in 2 bytes. When nothing needs cutting it returns without
// writing dst, so the caller must go on with src.
void DoPixelBoundary(uint8_t* dst, const uint8_t* src, int Boundary, IP_IMAGEINFO* pInfo)
{
    if (Boundary <= 0 || pInfo->Width % Boundary == 0)
        return;
    const int64_t width = pInfo->Width / Boundary * Boundary;
    const int64_t rowBytes = pInfo->mode == 0 ? (width + 7) / 8
                                              : (pInfo->mode == 2 ? 3 * width : width);
    for (int64_t row = 0; row < pInfo->Length; ++row)
        std::memmove(dst + row * rowBytes, src + row * pInfo->BytesPerLine,
                     static_cast<size_t>(rowBytes));
    pInfo->Width = width;
    pInfo->BytesPerLine = rowBytes;
}

// pDest needs dst_width * dst_length * s bytes, with no row padding, and must not overlap pSrc,
// which is read throughout.
void InsertPixelIntoGrayColor(uint8_t* pDest, const uint8_t* pSrc, int64_t dst_width,
                              int64_t dst_length, IP_IMAGEINFO* pInfo)
{
    const int s = pInfo->BitsPerPixel / 8;
    // The source geometry is saved here because pInfo is rewritten for the output before any pixel
    // is read.
    const int64_t width = pInfo->Width, length = pInfo->Length;
    const int64_t stride = pInfo->BytesPerLine;
    UpdateResolutions(pInfo, dst_width, dst_length);
    pInfo->BytesPerLine = dst_width * s;
    pInfo->Width = dst_width;
    pInfo->Length = dst_length;
    // For an empty source pInfo already describes the output, but pDest is left unwritten.
    if (width <= 0 || length <= 0)
        return;
    for (int64_t j = 0; j < dst_length; ++j) {
        const Position y = SourcePosition(j, dst_length, length);
        uint8_t* out = pDest + j * dst_width * s;
        for (int64_t k = 0; k < dst_width; ++k) {
            const Position x = SourcePosition(k, dst_width, width);
            for (int ch = 0; ch < s; ++ch) {
                const double v = Bilinear(x, y, width, length, [&](int64_t px, int64_t py) {
                    return static_cast<double>(pSrc[py * stride + px * s + ch]);
                });
                out[k * s + ch] = RoundedLevel(v);
            }
        }
    }
}

void InsertPixelIntoLineart(uint8_t* pDest, const uint8_t* pSrc, int64_t dst_width,
                            int64_t dst_length, IP_IMAGEINFO* pInfo)
{
    const int64_t width = pInfo->Width, length = pInfo->Length;
    const int64_t stride = pInfo->BytesPerLine;
    const int64_t outBytes = (dst_width + 7) / 8;
    // Counts the padding bits of the last byte too: the source is spread over all of them, so a
    // dst_width of 20 is sampled at 24 positions.
    const int64_t outBits = 8 * outBytes;
    UpdateResolutions(pInfo, dst_width, dst_length);
    pInfo->Width = dst_width;
    pInfo->BytesPerLine = outBytes;
    pInfo->Length = dst_length;
    // The loop below only sets bits, so the output must start at zero; an empty source thus gives
    // a page of 0 bits.
    std::memset(pDest, 0, static_cast<size_t>(outBytes * dst_length));
    if (width <= 0 || length <= 0)
        return;
    for (int64_t j = 0; j < dst_length; ++j) {
        const Position y = SourcePosition(j, dst_length, length);
        uint8_t* out = pDest + j * outBytes;
        for (int64_t k = 0; k < outBits; ++k) {
            const Position x = SourcePosition(k, outBits, width);
            const double v = Bilinear(x, y, width, length, [&](int64_t px, int64_t py) {
                return static_cast<double>(GetPixelValue(pSrc + py * stride, px));
            });
            // An exact tie, halfway between a 0 and a 1 pixel, stays 0.
            if (v > 0.5)
                out[k >> 3] = static_cast<uint8_t>(out[k >> 3] | (0x80 >> (k & 7)));
        }
    }
}

int InsertXYPixel(uint8_t* pDest, const uint8_t* pSrc, int64_t dst_width, int64_t dst_length,
                  IP_IMAGEINFO* pInfo)
{
    if (pInfo->mode != 0) {
        InsertPixelIntoGrayColor(pDest, pSrc, dst_width, dst_length, pInfo);
        return 0;
    }
    // Whole-byte widths are enlarged straight from pSrc; others first lose up to 7 pixels at the
    // right edge.
    if (pInfo->Width % 8 == 0) {
        InsertPixelIntoLineart(pDest, pSrc, dst_width, dst_length, pInfo);
        return 0;
    }
    // The cut rows go to a copy: the enlargement cannot read and write pDest at once.
    std::vector<uint8_t> cut;
    try {
        // Exactly what DoPixelBoundary writes: 21 pixels by 100 lines need 200 bytes. The minimum
        // of 1 covers pages narrower than 8 pixels.
        cut.resize(static_cast<size_t>(std::max<int64_t>(pInfo->Length * (pInfo->Width / 8), 1)));
    } catch (const std::bad_alloc&) {
        // Nothing has been changed yet, so pInfo and pDest are as the caller passed them.
        return -1;
    }
    // Also sets Width and BytesPerLine to the cut rows, which the enlargement then uses as its
    // source width and stride; the two calls cannot be swapped.
    DoPixelBoundary(cut.data(), pSrc, 8, pInfo);
    InsertPixelIntoLineart(pDest, cut.data(), dst_width, dst_length, pInfo);
    return 0;
}
