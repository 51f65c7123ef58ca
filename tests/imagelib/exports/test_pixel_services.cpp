// Pixel services: 1-bit and gray conversions, tone tables and quarter turns.
#include <gtest/gtest.h>

#include <initializer_list>
#include <numeric>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/services/colour_conversion.h"
#include "imagelib/services/rotation.h"
#include "imagelib/services/tone_table.h"

namespace {

// The bits past a row's pixels are white whatever the background asked.
TEST(PixelConversion, Gray2BWPadsWhite)
{
    const std::vector<uint8_t> line(10, 0);
    for (uint8_t background : {0, 127, 128, 255}) {
        std::vector<uint8_t> out(4, 0x5A);
        Gray2BW(out.data(), line.data(), 1, 10, 4, 128, background);
        EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0x3F, 0xFF, 0xFF})) << int(background);
    }
    // Eight pixels fill a byte; the next bytes are white.
    std::vector<uint8_t> out(3);
    const uint8_t eight[8] = {0, 255, 0, 255, 0, 255, 0, 127};
    Gray2BW(out.data(), eight, 1, 8, 3, 128, 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x54, 0xFF, 0xFF}));
    // A short output row keeps only the bytes it has room for.
    std::vector<uint8_t> two(2 * 1);
    const uint8_t rows[2][10] = {{255, 255, 255, 255, 255, 255, 255, 255, 0, 0}, {0}};
    Gray2BW(two.data(), &rows[0][0], 2, 10, 1, 128, 255);
    EXPECT_EQ(two, (std::vector<uint8_t>{0xFF, 0x00}));
}

TEST(PixelConversion, Color2BWComparesTheChosenByte)
{
    // Pixels: bytes 0 and 1 bright, byte 2 dark, then the reverse.
    const uint8_t src[6] = {200, 200, 10, 10, 10, 200};
    struct Case {
        uint8_t filter;
        uint8_t want;
    } cases[] = {{0, 0xBF}, {1, 0xBF}, {2, 0xBF}, {3, 0x7F}, {7, 0xBF}};
    for (const Case& c : cases) {
        uint8_t out = 0;
        Color2BW(&out, src, 1, 6, 1, 128, 0, c.filter);
        EXPECT_EQ(out, c.want) << int(c.filter);
    }
}

TEST(PixelConversion, Color2GrayByFilter)
{
    const uint8_t src[3] = {10, 20, 30};
    struct Case {
        uint8_t filter;
        uint8_t want;
    } cases[] = {{0, 18}, {1, 10}, {2, 20}, {3, 30}, {9, 10}};
    for (const Case& c : cases) {
        NIDATA ni{};
        ni.InImage.BitsPerPixel = 24;
        ni.InImage.Pixel = ni.InImage.Line = 1;
        ni.OutImage.Gray.ColorFilter = c.filter;
        uint8_t out = 0;
        Color2Gray(&out, src, &ni);
        EXPECT_EQ(out, c.want) << int(c.filter);
        EXPECT_EQ(+ni.OutImage.ImageWidth, 1u);
    }
    NIDATA gray{};
    gray.InImage.BitsPerPixel = 8;
    gray.InImage.Pixel = 3;
    gray.InImage.Line = 1;
    uint8_t out[3] = {};
    Color2Gray(out, src, &gray);
    EXPECT_EQ(out[2], 30);
    EXPECT_EQ(Color2Gray(nullptr, src, &gray), 0);
}

TEST(ToneTable, KnownTables)
{
    uint8_t t[256];
    BuildToneTable(t, 100, 100, 255, 0, 100, 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], i);
    BuildToneTable(t, 100, 100, 255, 0, 100, 1);
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[255], 0);
    BuildToneTable(t, 100, 100, 255, 0, 0, 0);
    EXPECT_EQ(std::accumulate(t, t + 256, 0), 0);
    // Shadow 50 and highlight 200 stretch that range onto 0..255.
    BuildToneTable(t, 100, 100, 200, 50, 100, 0);
    EXPECT_EQ(t[49], 0);
    EXPECT_EQ(t[125], 127);
    EXPECT_EQ(t[200], 255);
    // Brightness 200 lifts by 127; contrast 0 squeezes onto 127..128.
    BuildToneTable(t, 200, 100, 255, 0, 100, 0);
    EXPECT_EQ(t[0], 127);
    EXPECT_EQ(t[200], 255);
    BuildToneTable(t, 100, 0, 255, 0, 100, 0);
    EXPECT_EQ(t[0], 127);
    EXPECT_EQ(t[255], 128);
    // Gamma 200 brightens the middle.
    BuildToneTable(t, 100, 100, 255, 0, 200, 0);
    EXPECT_EQ(t[64], 128);
}

struct Rotated {
    int64_t status, bytesPerLine, width, lines;
    std::vector<uint8_t> data;
};

Rotated rotate(const std::vector<uint8_t>& src, int bits, int64_t w, int64_t h, int64_t bpl, int64_t angle)
{
    Rotated r{};
    uint8_t* out = nullptr;
    r.status = RotateImage(src.data(), &out, bits, w, h, bpl, &r.bytesPerLine, &r.width, &r.lines, angle);
    if (out)
        r.data.assign(out, out + r.bytesPerLine * r.lines);
    FreeMemory(out);
    return r;
}

TEST(Rotation, QuarterTurnOfColour)
{
    // 3 x 2 pixels, each pixel's bytes are its index.
    std::vector<uint8_t> src(18);
    for (int i = 0; i < 6; ++i)
        src[3 * i] = src[3 * i + 1] = src[3 * i + 2] = uint8_t(i);
    const Rotated r = rotate(src, 24, 3, 2, 9, 11520);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.width, 2);
    EXPECT_EQ(r.lines, 3);
    EXPECT_EQ(r.bytesPerLine, 6);
    EXPECT_EQ(r.data[0], 2);  // the top-right pixel comes to the top left
    EXPECT_EQ(r.data[3], 5);
    EXPECT_EQ(r.data[12], 0);
}

TEST(Rotation, FourQuartersAndTwoHalvesRestoreTheImage)
{
    struct Case {
        int bits;
        int64_t w, h, bpl;
    } cases[] = {{8, 35, 39, 37}, {24, 39, 41, 120}, {1, 64, 40, 8}, {1, 13, 11, 3}};
    for (const Case& c : cases) {
        std::vector<uint8_t> src(size_t(c.bpl * c.h));
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = uint8_t(i * 37 + 11);
        Rotated r{0, c.bpl, c.w, c.h, src};
        for (int k = 0; k < 4; ++k)
            r = rotate(r.data, c.bits, r.width, r.lines, r.bytesPerLine, 11520);
        Rotated h = rotate(src, c.bits, c.w, c.h, c.bpl, 23040);
        h = rotate(h.data, c.bits, h.width, h.lines, h.bytesPerLine, 23040);
        const Rotated third = rotate(src, c.bits, c.w, c.h, c.bpl, 34560);
        const Rotated back = rotate(third.data, c.bits, third.width, third.lines, third.bytesPerLine, 11520);
        // Rows come back tight; compare pixels only (a 1-bit row's spare bits are none).
        const int64_t rowBytes = (c.w * c.bits + 7) / 8;
        const uint8_t lastMask = c.bits == 1 && c.w % 8 ? uint8_t(0xFF00 >> c.w % 8) : 0xFF;
        for (const Rotated* turned : std::initializer_list<const Rotated*>{&r, &h, &back}) {
            ASSERT_EQ(turned->width, c.w) << c.bits;
            ASSERT_EQ(turned->lines, c.h) << c.bits;
            for (int64_t y = 0; y < c.h; ++y)
                for (int64_t x = 0; x < rowBytes; ++x) {
                    const uint8_t mask = x == rowBytes - 1 ? lastMask : 0xFF;
                    ASSERT_EQ(turned->data[y * turned->bytesPerLine + x] & mask, src[y * c.bpl + x] & mask) << c.bits;
                }
        }
    }
}

// Every line and column of a 1-bit page turns, whatever its size: no partial 8 x 8 block
// is dropped, and the spare bits of each turned row are white whatever the page's were.
TEST(Rotation, OneBitQuarterTurnKeepsEveryLineAndWhiteSpareBits)
{
    std::vector<uint8_t> src(size_t(13) * 100, 0xFF);
    for (size_t y = 0; y < 100; ++y) src[y * 13 + 12] = 0xF0;
    const Rotated r = rotate(src, 1, 100, 100, 13, 11520);
    EXPECT_EQ(r.width, 100);
    EXPECT_EQ(r.lines, 100);
    EXPECT_EQ(r.bytesPerLine, 13);
    const std::vector<uint8_t> row(13, 0xFF);
    for (int64_t y = 0; y < r.lines; ++y)
        EXPECT_EQ(std::vector<uint8_t>(r.data.begin() + y * 13, r.data.begin() + y * 13 + 13), row) << y;
}

TEST(Rotation, InPlaceEqualsSeparateAndOddAnglesAreRefused)
{
    std::vector<uint8_t> src(size_t(7) * 5);
    std::iota(src.begin(), src.end(), 1);
    const Rotated separate = rotate(src, 8, 7, 5, 7, 34560);
    std::vector<uint8_t> buf = src;
    uint8_t* out = buf.data();
    int64_t bpl = 0, w = 0, h = 0;
    ASSERT_EQ(RotateImage(buf.data(), &out, 8, 7, 5, 7, &bpl, &w, &h, 34560), 0);
    EXPECT_EQ(out, buf.data());
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + bpl * h), separate.data);

    uint8_t* untouched = nullptr;
    bpl = -1;
    for (int64_t angle : {int64_t(100), int64_t(-11520), int64_t(11521), int64_t(46080)}) {
        EXPECT_EQ(RotateImage(src.data(), &untouched, 8, 7, 5, 7, &bpl, &w, &h, angle), -1007) << angle;
        EXPECT_EQ(untouched, nullptr) << angle;
        EXPECT_EQ(bpl, -1) << angle;
    }
    EXPECT_EQ(RotateImage(src.data(), &untouched, 8, 7, 5, 6, &bpl, &w, &h, 11520), -1007);
    EXPECT_EQ(untouched, nullptr);
    // A 1-bit quarter turn of 17 x 1 needs 17 rows of a byte: more than the page's 3 bytes.
    std::vector<uint8_t> wide{0xAB, 0xCD, 0x80};
    const std::vector<uint8_t> before = wide;
    out = wide.data();
    EXPECT_EQ(RotateImage(wide.data(), &out, 1, 17, 1, 3, &bpl, &w, &h, 11520), -1007);
    EXPECT_EQ(wide, before);
}

}  // namespace
