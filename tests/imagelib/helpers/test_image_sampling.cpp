// Grid samplers, threshold pickers, 1-bit conversions, luminance and subsampling.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/helpers/image_sampling.h"
#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/services/allocator.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Rgb(const Bytes& gray)
{
    Bytes rgb;
    for (uint8_t v : gray) rgb.insert(rgb.end(), {v, v, v});
    return rgb;
}

TEST(HistogramThreshold, NearestEmptyBinBesideTheDominantQuarter)
{
    struct Case {
        const char* name;
        Bytes gray;
        int32_t grayWant, colourWant;
    } cases[] = {
        {"all white: the empty bin below", Bytes(40, 255), 254, 254},
        {"all dark: the empty bin above", Bytes(40, 10), 11, 11},
        // Level 128 is the gray picker's third quarter but the colour picker's second.
        {"level 128", {128, 128, 128, 150, 150}, 136, 127},
    };
    for (const Case& c : cases) {
        const uint64_t n = c.gray.size();
        EXPECT_EQ(GrayHistogramThreshold(c.gray.data(), n, 1, 1, 1), c.grayWant) << c.name;
        EXPECT_EQ(ColorHistogramThreshold(Rgb(c.gray).data(), n, 1, 1, 1), c.colourWant) << c.name;
    }
    const uint8_t any = 0;
    EXPECT_EQ(GrayHistogramThreshold(&any, 0, 5, 1, 1), 64);  // empty grid
    EXPECT_EQ(GrayHistogramThreshold(&any, 1, 1, 0, 1), 64);  // no step
}

TEST(GridSamplers, BitMatrixAnchorsAndThresholds)
{
    // 1-bit, 13 pixels wide (two bytes a line), three lines; pixel x of line y set when
    // (x + y) % 3 == 0.
    Bytes bw(2 * 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x)
            if ((x + y) % 3 == 0) bw[y * 2 + x / 8] |= uint8_t(0x80 >> (x % 8));
    uint8_t** m = nullptr;
    ASSERT_EQ(BWImageToBitMatrix(bw.data(), 2, &m, 13, 3, 1, 1), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x) EXPECT_EQ(m[y][x], (x + y) % 3 == 0 ? 1 : 0) << y << "," << x;
    FreeByteMatrix(&m);
    // Steps anchor at the bottom right: 13 / 5 = 2 columns, pixels 7 and 12 of line 2.
    ASSERT_EQ(BWImageToBitMatrix(bw.data(), 2, &m, 13, 3, 2, 5), 1);
    EXPECT_EQ(m[0][0], (7 + 2) % 3 == 0);
    EXPECT_EQ(m[0][1], (12 + 2) % 3 == 0);
    FreeByteMatrix(&m);

    // Gray and colour anchor at the top left; 1 strictly above the threshold.
    const Bytes gray = {10, 100, 200, 101, 99, 250};
    ASSERT_EQ(GrayImageToBitMatrix(gray.data(), &m, 3, 2, 100, 1, 1), 1);
    EXPECT_EQ(Bytes({m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2]}), (Bytes{0, 0, 1, 1, 0, 1}));
    FreeByteMatrix(&m);
    ASSERT_EQ(GrayImageToBitMatrix(gray.data(), &m, 3, 2, 100, 1, 2), 1);  // one column: pixel 0
    EXPECT_EQ(m[0][0], 0);
    EXPECT_EQ(m[1][0], 1);
    FreeByteMatrix(&m);
    const Bytes colour = {90, 120, 90, 0, 0, 0};  // (R + G + B) / 3 = 100, then 0
    ASSERT_EQ(ColorImageToBitMatrix(colour.data(), &m, 2, 1, 99, 1, 1), 1);
    EXPECT_EQ(m[0][0], 1);
    EXPECT_EQ(m[0][1], 0);
    FreeByteMatrix(&m);
    // Threshold 0 picks one: all 10 gives 11, so nothing lies above it.
    const Bytes dark(16, 10);
    ASSERT_EQ(GrayImageToBitMatrix(dark.data(), &m, 4, 4, 0, 1, 1), 1);
    EXPECT_EQ(m[3][3], 0);
    FreeByteMatrix(&m);
    EXPECT_EQ(GrayImageToBitMatrix(dark.data(), &m, 4, 4, 5, 0, 1), 0);
}

TEST(BitConversions, MasksAndGrayFromOneBit)
{
    // 13 pixels a line in two bytes; all set except pixel 1.
    const Bytes line = {0xBF, 0xF8};
    uint8_t* out = nullptr;
    uint64_t w = 0, h = 0;
    ASSERT_EQ(BWImageToByteMask(line.data(), &out, 13, 1, 2, &w, &h, 1), 1);
    EXPECT_EQ(w, 8u);  // pixels 8 to 12 are not sampled
    EXPECT_EQ(h, 1u);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    FreeMemory(out);

    // One byte a line for ten pixels: pixels 8 and 9 have no byte and read white.
    const Bytes narrow = {0x80, 0x01};
    ASSERT_EQ(BWImageToGray(narrow.data(), 1, &out, 10, 2), 1);
    EXPECT_EQ(Bytes(out, out + 10), (Bytes{0, 255, 255, 255, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(out[17], 0);
    EXPECT_EQ(out[19], 255);
    FreeMemory(out);

    ASSERT_EQ(BWImageToGrayScaled(narrow.data(), 1, &out, 10, 2, &w, &h, 3), 1);
    EXPECT_EQ(w, 3u);  // pixels 0, 3, 6 of line 0
    EXPECT_EQ(h, 0u);
    FreeMemory(out);
    ASSERT_EQ(BWImageToGrayScaled(line.data(), 2, &out, 13, 1, &w, &h, 1), 1);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[12], 0);
    FreeMemory(out);

    EXPECT_EQ(GetBitOfByte(3, 0x08), 1);
    EXPECT_EQ(GetBitOfByte(35, 0x08), 1);  // the bit number is taken modulo 32
    EXPECT_EQ(GetBitOfByte(2, 0x08), 0);
}

TEST(Luminance, RgbOnTheBottomRightGrid)
{
    // 3 x 2 pixels; pixel (y, x) = (10 x + 60 y, 20 + x, 5 y).
    auto pixel = [](int y, int x) { return Bytes{uint8_t(10 * x + 60 * y), uint8_t(20 + x), uint8_t(5 * y)}; };
    Bytes rgb;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const Bytes p = pixel(y, x);
            rgb.insert(rgb.end(), p.begin(), p.end());
        }
    auto luma = [&](int y, int x) {
        const Bytes p = pixel(y, x);
        return uint8_t((19595 * p[0] + 38470 * p[1] + 7471 * p[2]) >> 16);
    };
    uint8_t* out = nullptr;
    uint64_t w = 0, h = 0;
    ASSERT_EQ(RGBImageToLuma(rgb.data(), &out, 3, 2, &w, &h, 2), 1);
    ASSERT_EQ(w, 1u);
    ASSERT_EQ(h, 1u);
    EXPECT_EQ(out[0], luma(1, 2));  // the bottom-right pixel
    FreeMemory(out);

    ASSERT_EQ(RGBImageToLuma(rgb.data(), &out, 3, 2, &w, &h, 1), 1);
    EXPECT_EQ(out[0], luma(0, 0));
    EXPECT_EQ(out[5], luma(1, 2));
    FreeMemory(out);
    ASSERT_EQ(RGBToLuma(rgb.data(), &out, 3, 2), 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], luma(i / 3, i % 3));
    FreeMemory(out);
}

TEST(Subsample, GridAnchoredAtTheBottomRight)
{
    Bytes gray(25), rgb(75);
    for (int i = 0; i < 25; ++i) {
        gray[i] = uint8_t(i);
        rgb[3 * i] = uint8_t(i);
        rgb[3 * i + 1] = uint8_t(100 + i);
        rgb[3 * i + 2] = uint8_t(200 + i);
    }
    uint8_t* out = nullptr;
    uint64_t h = 0, w = 0;
    ASSERT_EQ(SubsampleGray(gray.data(), 5, 5, &out, &h, &w, 2), 1);
    ASSERT_EQ(h, 2u);
    ASSERT_EQ(w, 2u);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{12, 14, 22, 24}));  // lines 2 and 4, columns 2 and 4
    FreeMemory(out);
    ASSERT_EQ(SubsampleRGB(rgb.data(), 5, 5, &out, &h, &w, 2), 1);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{12, 112, 212}));
    FreeMemory(out);
    EXPECT_EQ(SubsampleGray(gray.data(), 5, 5, &out, &h, &w, 0), 0);
}

}  // namespace
