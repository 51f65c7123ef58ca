/*
 * Composes up to two scanned images onto one output page, or copies a single image out as it is.
 * The merge entry checks its arguments and resolves both channel orders before any byte is
 * written, then picks the code for the output's pixel size. Each ready image is drawn through its
 * placement: the margins of its region get the fill colour, and the rest is copied by walking the
 * source in the placement's steps. Page bytes outside the drawn regions keep what they held, and
 * no memory is allocated here.
 */
#include "imagelib/cropdeskew/carrier_merge_compose.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "imagelib/cropdeskew/carrier_merge_layout.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/scan_info.h"

namespace {

using std::ptrdiff_t;

// Byte positions of red, green, blue and the fourth byte of a pixel; fourth < 0 when the
// pixel has no fourth byte to carry.
struct ChannelOrder {
    int32_t r = 0, g = 0, b = 0, fourth = -1;
};

// Returns a code below 1 on failure and then leaves order untouched.
int sourceOrder(int32_t channels, int32_t sequence, ChannelOrder& order)
{
    if (channels == 1) {
        // The reset also leaves fourth at -1, so a gray pixel copied to a four-byte page gets 0 in
        // its fourth byte.
        order = {};  // a gray pixel has one byte: it gives red, green and blue
        return kCdcOk;
    }
    // A three-byte pixel under a four-byte code keeps its colour order but has no fourth
    // byte: taking one would read the next pixel, or past the line.
    const bool noFourth = channels == 3 && (sequence == 2 || sequence == 4);
    int32_t pos[4] = {};
    const int rc = cdcGetRGBChannelSequence(noFourth ? 4 : channels, sequence, pos);
    if (rc < 1) return rc;
    order = {pos[0], pos[1], pos[2], noFourth ? -1 : pos[3]};
    return kCdcOk;
}

struct Fill {
    uint8_t r, g, b;
};

// A requested padding colour wins over a measured background. The padding colour is also the
// fallback when no background was measured for that side.
Fill fillOf(const CDCSSettings& s, int side)
{
    if (!s.nDoSetPaddedColor && s.DoGetBackground[side]) {
        const auto level = uint8_t(s.backgroundVal[side]);
        return {level, level, level};
    }
    return {uint8_t(s.byFillR), uint8_t(s.byFillG), uint8_t(s.byFillB)};
}

// Writes pixels of one channel count; the count is a template argument so the inner
// loops stay tight.
template <int N>
struct PixelWriter {
    ChannelOrder src, dst;
    Fill fill;

    void fillRun(uint8_t* d, int32_t count) const
    {
        for (int32_t i = 0; i < count; ++i, d += N) {
            if constexpr (N == 1) {
                // A gray page takes the red value alone as its level; for a measured background
                // all three values are equal.
                d[0] = fill.r;
            } else {
                if constexpr (N == 4) d[dst.fourth] = 0;
                d[dst.r] = fill.r, d[dst.g] = fill.g, d[dst.b] = fill.b;
            }
        }
    }
    void copy(uint8_t* d, const uint8_t* s) const
    {
        if constexpr (N == 1) {
            d[0] = s[0];
        } else {
            if constexpr (N == 4) d[dst.fourth] = src.fourth < 0 ? 0 : s[src.fourth];
            d[dst.r] = s[src.r], d[dst.g] = s[src.g], d[dst.b] = s[src.b];
        }
    }
};

// Tiles keep a turned walk (a step of one source line per output pixel) within a few
// hundred source lines at a time.
constexpr int32_t kTileRows = 32;
// With a turned walk, one tile touches 128 source lines and reads 32 pixels from each, instead of
// one line for every column of the page.
constexpr int32_t kTileCols = 128;

// The picture occupies rows nRowBegin to nRowEnd and columns nColBegin to nColEnd of the region,
// ends excluded. In a region 100 wide with columns 10 to 90, columns 0-9 and 90-99 are filled and
// 10-89 copied. The limits are used as given, so the placement must fit the page and the source.
template <int N>
void composeImage(uint8_t* dst, ptrdiff_t dstBpl, const PixelWriter<N>& writer, const CDCSImage& slot,
                  int32_t srcChannels, const CDCSPlacement& p)
{
    uint8_t* const regionOrigin = dst + ptrdiff_t(p.nDstY) * dstBpl + ptrdiff_t(p.nDstX) * N;
    for (int32_t row = 0; row < p.nRegionHeight; ++row) {
        uint8_t* line = regionOrigin + ptrdiff_t(row) * dstBpl;
        if (row < p.nRowBegin || row >= p.nRowEnd) {
            writer.fillRun(line, p.nRegionWidth);
            continue;
        }
        writer.fillRun(line, p.nColBegin);
        writer.fillRun(line + ptrdiff_t(p.nColEnd) * N, p.nRegionWidth - p.nColEnd);
    }
    // This is the source pixel that lands on the picture's first row and column, not necessarily
    // the top left one. To mirror a row of 100 three-byte pixels, nSrcX is 99 and the pixel step
    // -3, so column 99 reads byte 297 - 297 = 0.
    const uint8_t* const srcOrigin =
        slot.pData + ptrdiff_t(p.nSrcX) * srcChannels + ptrdiff_t(p.nSrcY) * slot.nBytesPerLine;
    for (int32_t row0 = p.nRowBegin; row0 < p.nRowEnd; row0 += kTileRows) {
        const int32_t row1 = std::min(row0 + kTileRows, p.nRowEnd);
        for (int32_t col0 = p.nColBegin; col0 < p.nColEnd; col0 += kTileCols) {
            const int32_t col1 = std::min(col0 + kTileCols, p.nColEnd);
            for (int32_t row = row0; row < row1; ++row) {
                uint8_t* d = regionOrigin + ptrdiff_t(row) * dstBpl + ptrdiff_t(col0) * N;
                // The start is worked out afresh for each tile row, counted from the picture's
                // first row and column because srcOrigin belongs to that corner and not to the
                // region's.
                const uint8_t* s = srcOrigin + ptrdiff_t(row - p.nRowBegin) * p.nSrcStepLine +
                                   ptrdiff_t(col0 - p.nColBegin) * p.nSrcStepPixel;
                for (int32_t col = col0; col < col1; ++col, d += N, s += p.nSrcStepPixel) writer.copy(d, s);
            }
        }
    }
}

// An image that is not ready is skipped whole, so its region is not even filled. Where regions
// overlap, the second image wins.
template <int N>
void composePage(uint8_t* dst, int dstBpl, const ChannelOrder& src, const ChannelOrder& dstOrder,
                 const CDCSSettings& s, const CDCSImage* images[2], const CDCSImageOut& out)
{
    // Inversion swaps only whose background is used for filling: image 0 takes side 1's and image
    // 1 takes side 0's. The placement still follows the image's own index.
    const int frontOfFirst = s.CSRecognition.IsCSInvert ? 1 : 0;
    for (int which = 0; which < 2; ++which) {
        if (!images[which]->nIsReady) continue;
        const PixelWriter<N> writer{src, dstOrder, fillOf(s, which ^ frontOfFirst)};
        composeImage<N>(dst, dstBpl, writer, *images[which], s.nChannels, cdcsPlacementOf(out, which));
    }
}

int wrongParameters(int rc)
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
    return rc;
}

}  // namespace

// Returns kCdcOk or the code of the first check that failed; in that case dst has not been
// touched.
int cdcsGetCSMergeImage(uint8_t* dst, int channels, int channelSeq, int dstBytesPerLine,
                        const CDCSSettings* settings, const CDCSImage* first, const CDCSImage* second,
                        const CDCSImageOut* out)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (!dst || !settings || !first || !second || !out) return wrongParameters(kCdcWrongParameters);
    // Pixels are 8 bits a channel; a depth of 0 in the settings must not shorten the line.
    const int64_t minLine = int64_t(out->nWidth) * channels;
    // The size is multiplied in 64 bits, so an oversized page is refused and does not wrap: 70000
    // bytes a line by 70000 lines is 4.9e9, above 2^32.
    if ((channels != 1 && channels != 3 && channels != 4) || dstBytesPerLine < minLine ||
        int64_t(dstBytesPerLine) * out->nHeight >= (int64_t(1) << 32))
        return wrongParameters(kCdcWrongParameters);
    ChannelOrder src, dstOrder;
    // Gray to gray needs no channel orders, as PixelWriter<1> never reads them; only sequence 0 is
    // accepted.
    if (channels == 1 && settings->nChannels == 1) {
        if (channelSeq != 0) return wrongParameters(kCdcNotSupported);
    } else {
        int rc = sourceOrder(settings->nChannels, settings->nChannelSeq, src);
        int32_t pos[4] = {};
        // The output's order is looked up only if the source's succeeded, so rc keeps the first
        // failure.
        if (rc >= 1) rc = cdcGetRGBChannelSequence(channels, channelSeq, pos);
        if (rc < 1) {
            CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", rc);
            return rc;
        }
        dstOrder = {pos[0], pos[1], pos[2], pos[3]};
    }
    const CDCSImage* images[2] = {first, second};
    switch (channels) {
    case 1: composePage<1>(dst, dstBytesPerLine, src, dstOrder, *settings, images, *out); break;
    case 3: composePage<3>(dst, dstBytesPerLine, src, dstOrder, *settings, images, *out); break;
    default: composePage<4>(dst, dstBytesPerLine, src, dstOrder, *settings, images, *out); break;
    }
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

// Channel order is not converted. dst must have room for nHeight lines of the slot at the given
// pitch.
int cdcsGetCSImage(uint8_t* dst, int dstBytesPerLine, const CDCSSettings* settings, const CDCSImage* slot)
{
    if (!dst || dstBytesPerLine <= 0 || !settings || !slot) return wrongParameters(kCdcWrongParameters);
    if (!slot->nIsReady || !slot->pData) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong calling sequence.\n");
        return kCdcWrongParameters;
    }
    // The shortest of the two pitches and the pixel bytes is copied, so neither line is overrun:
    // 100 pixels of 3 bytes with pitches 304 and 320 copy 300, and the padding in dst stays as it
    // was.
    const int64_t length = std::min<int64_t>({dstBytesPerLine, slot->nBytesPerLine,
                                              int64_t(slot->nWidth) * settings->nChannels});
    for (int32_t y = 0; y < slot->nHeight; ++y)
        std::memcpy(dst + ptrdiff_t(y) * dstBytesPerLine, slot->pData + ptrdiff_t(y) * slot->nBytesPerLine,
                    size_t(std::max<int64_t>(length, 0)));
    return kCdcOk;
}
