// GrayDocument: tone points from the histogram, the contrast curve, black pages, row
// strides and percent defaults.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/colour/gray_document.h"
#include "imagelib/services/tone_table.h"

namespace {

NIDATA GrayPage(uint32_t w, uint32_t h, uint32_t stride)
{
    NIDATA ni{};
    ni.InImage.ScanMode = 2;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    ni.InImage.BytesPerLine = stride;
    return ni;
}

// Every level 0..255 once a row.
std::vector<uint8_t> Ramp(uint32_t rows, uint32_t stride)
{
    std::vector<uint8_t> page(size_t(rows) * stride, 0x77);
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < 256; ++x) page[y * stride + x] = uint8_t(x);
    return page;
}

std::vector<uint8_t> Adjust(std::vector<uint8_t> page, NIDATA ni, uint16_t percent = 100)
{
    std::vector<uint8_t> out(size_t(ni.InImage.Pixel) * ni.InImage.Line, 0x11);
    EXPECT_EQ(GrayDocument(page.data(), out.data(), &ni, percent, 100, 100, 100), 0);
    EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), uint32_t(ni.InImage.Pixel));
    EXPECT_EQ(uint32_t(ni.OutImage.ImageHeight), uint32_t(ni.InImage.Line));
    return out;
}

TEST(GrayDocument, RampFollowsToneTableThroughContrastCurve)
{
    // 40 rows: 1 % is 102 pixels, so the highlight is 252 (capped to 230) and the
    // shadow 2 (the half-percent level 1 is not 5 below it).
    const auto out = Adjust(Ramp(40, 256), GrayPage(256, 40, 256));
    uint8_t tone[256];
    BuildToneTable(tone, 100, 100, 230, 2, 100, 0);
    const struct { uint8_t in, out; } curve[] = {{0, 0}, {64, 24}, {128, 128}, {200, 236}, {255, 255}};
    for (int v = 0; v < 256; ++v) {
        for (const auto& c : curve) {
            if (tone[v] == c.in) { EXPECT_EQ(out[v], c.out) << v; }
        }
    }
    EXPECT_EQ(out[0], 0);
    for (int v = 230; v < 256; ++v) EXPECT_EQ(out[v], 255) << v;
    EXPECT_LT(out[100], 100);  // the curve darkens the lower middle
}

TEST(GrayDocument, StridedRowsPercentZeroAndInPlaceAgree)
{
    const auto packed = Adjust(Ramp(40, 256), GrayPage(256, 40, 256));
    EXPECT_EQ(Adjust(Ramp(40, 300), GrayPage(256, 40, 300)), packed);
    EXPECT_EQ(Adjust(Ramp(40, 256), GrayPage(256, 40, 256), 0), packed);
    EXPECT_EQ(Adjust(Ramp(40, 256), GrayPage(256, 40, 256), 10000), packed);
    auto page = Ramp(40, 300);
    NIDATA ni = GrayPage(256, 40, 300);
    ASSERT_EQ(GrayDocument(page.data(), page.data(), &ni, 100, 100, 100, 100), 0);
    EXPECT_TRUE(std::equal(packed.begin(), packed.end(), page.begin()));
}

TEST(GrayDocument, HighlightAt254IsCappedByBackgroundLevel)
{
    for (uint8_t cap : {0, 240}) {
        std::vector<uint8_t> page(100 * 100, 254);
        for (int i = 0; i < 2000; ++i) page[i] = 10;
        NIDATA ni = GrayPage(100, 100, 100);
        ni.OutImage.Gray.BackgroundLevel = cap;
        const auto out = Adjust(page, ni);
        EXPECT_EQ(out[5000], 255) << int(cap);
        EXPECT_EQ(out[0], 0) << int(cap);
        // Levels between the cap and 254 are paper too.
        page.assign(page.size(), uint8_t(cap ? cap : 230));
        for (int i = 0; i < 2000; ++i) page[i] = 10;
        for (int i = 2000; i < 3000; ++i) page[i] = 254;
        EXPECT_EQ(Adjust(page, ni)[5000], 255) << int(cap);
    }
    // 255 is left out of the highlight search: a page of 255 with 5 % at 200 takes 200
    // as its highlight point, so 200 turns white.
    std::vector<uint8_t> page(100 * 100, 255);
    for (int i = 0; i < 500; ++i) page[i] = 200;
    for (int i = 500; i < 1500; ++i) page[i] = 0;
    const auto out = Adjust(page, GrayPage(100, 100, 100));
    EXPECT_EQ(out[0], 255);  // 200 is the highlight
}

TEST(GrayDocument, FeaturelessDarkPageTurnsBlackButStructureIsKept)
{
    std::vector<uint8_t> flat(100 * 100, 0);
    for (int i = 0; i < 9; ++i) flat[i * 7] = 40;  // below a tenth of a percent: no peak
    for (uint8_t v : Adjust(flat, GrayPage(100, 100, 100))) ASSERT_EQ(v, 0);

    std::vector<uint8_t> two(100 * 100, 30);
    for (int i = 0; i < 5000; ++i) two[i] = 40;  // highlight 40, mean 35, a peak at 30
    const auto out = Adjust(two, GrayPage(100, 100, 100));
    EXPECT_GT(out[0], out[9999]);
}

TEST(GrayDocument, ColourPageReducesByFilterAndSkipsLeadingByte)
{
    NIDATA ni = GrayPage(256, 40, 256 * 4);
    ni.InImage.BitsPerPixel = 32;
    ni.InImage.ScanMode = 16;
    ni.OutImage.Gray.ColorFilter = 2;
    const auto ramp = Ramp(40, 256);
    std::vector<uint8_t> colour(ramp.size() * 4, 0);
    for (size_t i = 0; i < ramp.size(); ++i) colour[i * 4 + 2] = ramp[i];  // green after the spare byte
    EXPECT_EQ(Adjust(colour, ni), Adjust(ramp, GrayPage(256, 40, 256)));
}

}  // namespace
