// 3 x 3 mask passes, thresholded masks and rectangle fills and copies.
#include "imagelib/helpers/binary_mask.h"

#include <algorithm>
#include <cstring>

#include "imagelib/services/result_codes.h"

namespace {

// Turns pixels equal to `from` that have a neighbour equal to `to` into `to`; copies the
// rest. The neighbourhood is clipped to the image, so no size needs an edge case.
void GrowInto(const uint8_t* src, int64_t width, int64_t height, uint8_t* dst, int64_t limit, uint8_t from,
              uint8_t to)
{
    for (int64_t y = 0; y < height; ++y) {
        const int64_t y0 = std::max<int64_t>(y - 1, 0), y1 = std::min(y + 1, height - 1);
        for (int64_t x = 0; x < width; ++x) {
            const int64_t at = y * width + x;
            // Positions rise in row order, so the first one past the limit ends the whole pass.
            if (at >= limit) return;
            uint8_t v = src[at];
            if (v == from) {
                const int64_t x0 = std::max<int64_t>(x - 1, 0), x1 = std::min(x + 1, width - 1);
                // The inner break leaves one row only; the test on v ends the outer loop as well.
                for (int64_t ny = y0; ny <= y1 && v == from; ++ny)
                    for (int64_t nx = x0; nx <= x1; ++nx)
                        if (src[ny * width + nx] == to) {
                            v = to;
                            break;
                        }
            }
            dst[at] = v;
        }
    }
}

int32_t MaskPass(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t dstWidth,
                 int32_t dstHeight, int32_t v, bool erode)
{
    const int64_t area = std::max(0, dstWidth) * int64_t(std::max(0, dstHeight));
    // The fill comes before any source pixel is read, so src and dst must not overlap. It also
    // sets the value of destination positions that the source does not reach.
    std::memset(dst, uint8_t(v), size_t(area));
    if (v != 0 && v != 255) return int32_t(SS_NOTSUPPORT);
    const uint8_t value = uint8_t(v), other = uint8_t(255 - v);
    if (width > 0 && height > 0) {
        // Both passes are the same growth with the roles swapped: erosion lets the other value
        // grow into v, dilation lets v grow into the other value.
        if (erode)
            GrowInto(src, width, height, dst, area, value, other);
        else
            GrowInto(src, width, height, dst, area, other, value);
    }
    return 0;
}

}  // namespace

int32_t BinaryErode3x3(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t dstWidth,
                       int32_t dstHeight, int32_t v)
{
    return MaskPass(src, width, height, dst, dstWidth, dstHeight, v, true);
}

int32_t BinaryDilate3x3(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t dstWidth,
                        int32_t dstHeight, int32_t v)
{
    return MaskPass(src, width, height, dst, dstWidth, dstHeight, v, false);
}

int32_t ThresholdToMask(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t threshold,
                        int32_t polarity, double* ratio)
{
    const int64_t n = width > 0 && height > 0 ? int64_t(width) * height : 0;
    int64_t ones = 0;
    for (int64_t i = 0; i < n; ++i) {
        // With threshold 128 a pixel of 128 is set under polarity 0 and clear under any other. If
        // 20 of 100 pixels are set, the ratio is 80 / 20 = 4.
        const bool set = polarity == 0 ? src[i] >= threshold : src[i] < threshold;
        dst[i] = set ? 255 : 0;
        ones += set;
    }
    *ratio = ones == 0 ? 1.0 : double(n - ones) / double(ones);
    return 0;
}

int32_t FillRectByContent(uint8_t* mask, int32_t bytesPerLine, int32_t, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, int32_t* filled, int32_t* mode)
{
    *filled = 0;
    // This comes before the mode test, so a rectangle without lines reports filled even in mode 8.
    // One with lines but no columns goes on, counts no whites and, outside mode 8, reports filled
    // too.
    if (top >= bottom) {
        *filled = 1;
        return 0;
    }
    auto fill = [&](uint8_t value) {
        for (int64_t y = top; y < bottom; ++y)
            if (right > left) std::memset(mask + y * bytesPerLine + left, value, size_t(right - left));
    };
    if (*mode == 8) {
        fill(128);
        return 0;
    }
    // Values other than 0 and 255 are left out of the share, yet the fill overwrites them.
    int64_t zeros = 0, whites = 0;
    for (int64_t y = top; y < bottom; ++y)
        for (int64_t x = left; x < right; ++x) {
            const uint8_t v = mask[y * bytesPerLine + x];
            zeros += v == 0;
            whites += v == 255;
        }
    const double share = whites == 0 ? 0 : double(zeros) / double(zeros + whites);
    // With 97 whites, 3 zeros give a share of 0.03 and the rectangle turns white with *mode 1;
    // with 96 whites, 4 zeros turn it black.
    if (whites == 0 || share > 0.03) {
        fill(0);
        *filled = 1;
        return 0;
    }
    fill(255);
    // Without zeros *mode keeps the caller's value.
    if (share > 0) *mode = 1;
    return 0;
}

int32_t CopyRect(const uint8_t* src, int32_t bytesPerLine, int32_t, uint8_t* dst, int32_t bytes, int32_t lines,
                 int32_t offset, int32_t firstLine)
{
    // A negative count would become a huge size_t in memcpy.
    if (bytes <= 0) return 0;
    // With bytesPerLine 100, firstLine 2 and offset 10 the first line is read from byte 210;
    // destination lines lie `bytes` apart. The rectangle is not checked against the source.
    for (int64_t i = 0; i < lines; ++i)
        std::memcpy(dst + i * bytes, src + (firstLine + i) * int64_t(bytesPerLine) + offset, size_t(bytes));
    return 0;
}
