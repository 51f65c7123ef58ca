// Gamma-reduced thumbnail. One pass over the page: each source row becomes a gray row
// of the gamma image (a copy, a curve look-up or a colour-to-gray conversion, chosen
// once per call), and every N rows the block means go into the reduced image and its
// histogram, from which the dark level is read.
#include "imagelib/threshold/gamma_reduce.h"

#include "imagelib/threshold/dark_level.h"
#include "imagelib/threshold/engine_log.h"

#include <cmath>
#include <cstring>

namespace orvel {
namespace {

constexpr int kCurveTarget = 165;
constexpr double kLogCurveTarget = -0.4353180712578455;  // ln(165 / 255)

uint8_t grayOfColour(const uint8_t* p, int filter)
{
    switch (filter) {
    case 0:
        return static_cast<uint8_t>((3 * p[0] + 6 * p[1] + p[2]) / 10);
    case 1:
        return p[0];
    case 2:
        return p[1];
    default:
        return p[2];
    }
}

void grayRow(const SourcePage& page, const uint8_t* src, const uint8_t* table, uint8_t* out)
{
    const int64_t n = page.pixel;
    if (page.bytesPerPixel == 1) {
        if (table)
            for (int64_t i = 0; i < n; ++i)
                out[i] = table[src[i]];
        else
            std::memcpy(out, src, static_cast<size_t>(n));
        return;
    }
    const uint8_t* p = src + page.colourOffset;
    const int step = page.bytesPerPixel;
    for (int64_t i = 0; i < n; ++i, p += step) {
        const uint8_t g = grayOfColour(p, page.colorFilter);
        out[i] = table ? table[g] : g;
    }
}

// Means of the N x N blocks whose top row starts at `rows`; counted into `hist`.
template <int N>
void reduceBlockRow(const uint8_t* rows, int64_t stride, int64_t cols, int runtimeN,
                    uint8_t* out, uint64_t* hist)
{
    const int n = N > 0 ? N : runtimeN;
    const uint32_t area = static_cast<uint32_t>(n * n);
    for (int64_t x = 0; x < cols; ++x) {
        uint32_t sum = 0;
        for (int r = 0; r < n; ++r) {
            const uint8_t* p = rows + r * stride + x * n;
            for (int c = 0; c < n; ++c)
                sum += p[c];
        }
        const uint8_t v = static_cast<uint8_t>(N == 2 ? sum >> 2 : N == 4 ? sum >> 4 : sum / area);
        out[x] = v;
        ++hist[v];
    }
}

// Kept inside the pass: called out of line, the N x N class lost about a third of its
// speed.
inline __attribute__((always_inline)) void reduceRows(int blockSize, const uint8_t* rows, int64_t stride,
                                                      int64_t cols, uint8_t* out, uint64_t* hist)
{
    switch (blockSize) {
    case 2:
        reduceBlockRow<2>(rows, stride, cols, 2, out, hist);
        break;
    case 3:
        reduceBlockRow<3>(rows, stride, cols, 3, out, hist);
        break;
    case 4:
        reduceBlockRow<4>(rows, stride, cols, 4, out, hist);
        break;
    default:
        reduceBlockRow<0>(rows, stride, cols, blockSize, out, hist);
        break;
    }
}

}  // namespace

void BuildGammaTable(uint8_t level, uint8_t (&table)[256])
{
    const double exponent = kLogCurveTarget / std::log(level / 255.0);
    for (int i = 0; i < 256; ++i) {
        const double x = static_cast<double>(static_cast<float>(i) / 255.0f);
        const double v = std::pow(x, exponent) * 255.0 + 0.5;
        // An infinite or out-of-range value (level 255) counts as black.
        table[i] = v >= 0.0 && v < 256.0 ? static_cast<uint8_t>(static_cast<int>(v)) : 0;
    }
}

namespace {

bool TakesCurve(uint8_t level, uint32_t forceGamma)
{
    return (forceGamma & 0xFF) != 0 || level < kCurveTarget + 1;
}

}  // namespace

uint8_t CurvedValue(uint8_t value, uint8_t level, uint32_t forceGamma)
{
    if (!TakesCurve(level, forceGamma))
        return value;
    uint8_t table[256];
    BuildGammaTable(level, table);
    return table[value];
}

namespace {

// The pass every path shares: each source row in gray (through `table` when there is
// one) into the gamma image, and every N rows the block means into the reduced image,
// counted into `hist`.
void reducePass(const SourcePage& page, int blockSize, const uint8_t* table, uint8_t* gammaImage,
                uint8_t* reducedImage, uint64_t (&hist)[256])
{
    const int64_t width = page.pixel;
    const int64_t cols = blockSize > 0 ? width / blockSize : 0;
    const int64_t blockRows = blockSize > 0 ? page.line / blockSize : 0;
    for (int64_t y = 0; y < page.line; ++y) {
        grayRow(page, page.data + y * page.stride, table, gammaImage + y * width);
        const int64_t blockRow = y / blockSize;
        if ((y + 1) % blockSize == 0 && blockRow < blockRows)
            reduceRows(blockSize, gammaImage + (y + 1 - blockSize) * width, width, cols,
                       reducedImage + blockRow * cols, hist);
    }
}

uint64_t pixelsOf(const SourcePage& page)
{
    return static_cast<uint64_t>(page.pixel) * static_cast<uint64_t>(page.line);
}

// The curve and colour paths' limit: `percent` hundredths of a per cent of the pixels.
uint8_t darkLevelOfPercent(const uint64_t (&hist)[256], const SourcePage& page, uint32_t percent)
{
    const uint64_t limit = static_cast<uint64_t>(percent) * pixelsOf(page) / 10000;
    return static_cast<uint8_t>(DarkLevelOfHistogram(hist, limit));  // 256 wraps to 0, 257 to 1
}

// The plain gray path: a copy of the rows; the limit is 1 % of the pixels, halved as
// soon as a cell is black.
uint8_t plainGrayReduce(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage, int blockSize)
{
    uint64_t hist[256] = {};
    reducePass(page, blockSize, nullptr, gammaImage, reducedImage, hist);
    const uint64_t pixels = pixelsOf(page);
    const uint64_t limit = hist[0] != 0 ? pixels / 200 : pixels / 100;
    return static_cast<uint8_t>(DarkLevelOfHistogram(hist, limit));
}

}  // namespace

uint8_t GammaReduce(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage, uint8_t level,
                    uint32_t percent, int blockSize)
{
    uint8_t table[256];
    BuildGammaTable(level, table);
    uint64_t hist[256] = {};
    reducePass(page, blockSize, table, gammaImage, reducedImage, hist);
    return darkLevelOfPercent(hist, page, percent);
}

uint8_t ColorReduce(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage, uint32_t percent,
                    int blockSize)
{
    uint64_t hist[256] = {};
    reducePass(page, blockSize, nullptr, gammaImage, reducedImage, hist);
    return darkLevelOfPercent(hist, page, percent);
}

uint8_t ConvertGamma(const SourcePage& page, int blockSize, uint8_t level, uint32_t percent,
                     uint32_t forceGamma, uint8_t* gammaImage, uint8_t* reducedImage)
{
    if (TakesCurve(level, forceGamma))
        return GammaReduce(page, gammaImage, reducedImage, level, percent, blockSize);
    if (page.bytesPerPixel == 1)
        return plainGrayReduce(page, gammaImage, reducedImage, blockSize);
    return ColorReduce(page, gammaImage, reducedImage, percent, blockSize);
}

namespace {

uint8_t convertLogged(const char* name, const SourcePage& page, int blockSize, uint8_t* gammaImage,
                      uint8_t* reducedImage, uint8_t level, uint32_t percent, uint32_t forceGamma)
{
    ORVEL_LOG("%d:[%s:%d] %s in\n", name);
    const uint8_t dark =
        ConvertGamma(page, blockSize, level, percent, forceGamma, gammaImage, reducedImage);
    ORVEL_LOG("%d:[%s:%d] %s out\n", name);
    return dark;
}

}  // namespace

uint8_t Convert200dpiGamma(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage,
                           uint8_t level, uint32_t percent, uint32_t forceGamma)
{
    return convertLogged("Convert200dpiGamma", page, 2, gammaImage, reducedImage, level, percent, forceGamma);
}

uint8_t Convert300dpiGamma(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage,
                           uint8_t level, uint32_t percent, uint32_t forceGamma)
{
    return convertLogged("Convert300dpiGamma", page, 3, gammaImage, reducedImage, level, percent, forceGamma);
}

uint8_t Convert600dpiGamma(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage,
                           uint8_t level, uint32_t percent, uint32_t forceGamma)
{
    return convertLogged("Convert600dpiGamma", page, 4, gammaImage, reducedImage, level, percent, forceGamma);
}

uint8_t Convert100dpiGamma(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage,
                           uint8_t level, uint32_t percent, uint32_t forceGamma)
{
    return convertLogged("Convert100dpiGamma", page, 1, gammaImage, reducedImage, level, percent, forceGamma);
}

uint8_t ConvertNdpiGamma(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage,
                         uint8_t level, uint32_t percent, int blockSize, uint32_t forceGamma)
{
    return convertLogged("ConvertNdpiGamma", page, blockSize, gammaImage, reducedImage, level, percent,
                         forceGamma);
}

}  // namespace orvel
