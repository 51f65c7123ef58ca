// EdgeCleanupFill: 1-bit partial bytes, colour and gray bands, spare row bytes, copies
// between strides and margins wider than the page.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/colour/margin_fill.h"

namespace {

NIDATA Page(uint8_t bits, uint32_t w, uint32_t h, uint32_t stride, NIMargins edge)
{
    NIDATA ni{};
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    ni.InImage.BytesPerLine = stride;
    ni.OutImage.Edge = edge;
    return ni;
}

std::vector<uint8_t> Fill(NIDATA ni, std::vector<uint8_t> page)
{
    std::vector<uint8_t> out(page.size(), 0xEE);
    int64_t status = 9;
    EXPECT_EQ(EdgeCleanupFill(page.data(), out.data(), &ni, &status), 0);
    EXPECT_EQ(status, 9);
    return out;
}

TEST(EdgeCleanupFill, OneBitPartialBytes)
{
    // 3 rows of 2 bytes; one row at top, none at the bottom, 3 bits left, 10 bits right.
    const std::vector<uint8_t> page(6, 0x5A);
    NIDATA ni = Page(1, 16, 3, 2, {3, 1, 10, 0});
    ni.OutImage.BW.BackgroundColor = 255;
    EXPECT_EQ(Fill(ni, page), (std::vector<uint8_t>{0xFF, 0xFF, 0xFB, 0xFF, 0xFB, 0xFF}));
    ni.OutImage.BW.BackgroundColor = 0x55;
    // Whole bytes take the fill; partial bits are cleared.
    EXPECT_EQ(Fill(ni, page), (std::vector<uint8_t>{0x55, 0x55, 0x18, 0x55, 0x18, 0x55}));
    EXPECT_EQ(int(ni.OutImage.BW.BytesPerLine), 0);  // the copy passed in keeps its own
}

TEST(EdgeCleanupFill, GrayAndColourBands)
{
    // 8-bit rows of 4 pixels stored in 6 bytes: a right band of 2 covers the last two
    // pixels, and the spare bytes go out cleared, not as the page held them.
    std::vector<uint8_t> gray(6 * 3, 100);
    NIDATA ni = Page(8, 4, 3, 6, {1, 0, 2, 0});
    ni.OutImage.Gray.BackgroundColor = 9;
    const auto g = Fill(ni, gray);
    EXPECT_EQ(std::vector<uint8_t>(g.begin(), g.begin() + 6), (std::vector<uint8_t>{9, 100, 9, 9, 0, 0}));

    std::vector<uint8_t> colour(3 * 3 * 3, 1);
    NIDATA c = Page(24, 3, 3, 9, {1, 1, 1, 1});
    c.OutImage.Color.BackgroundColorR = 10, c.OutImage.Color.BackgroundColorG = 20, c.OutImage.Color.BackgroundColorB = 30;
    const auto o = Fill(c, colour);
    const std::vector<uint8_t> edge = {10, 20, 30, 10, 20, 30, 10, 20, 30};
    EXPECT_EQ(std::vector<uint8_t>(o.begin(), o.begin() + 9), edge);
    EXPECT_EQ(std::vector<uint8_t>(o.begin() + 9, o.begin() + 18), (std::vector<uint8_t>{10, 20, 30, 1, 1, 1, 10, 20, 30}));
    EXPECT_EQ(std::vector<uint8_t>(o.begin() + 18, o.end()), edge);
}

TEST(EdgeCleanupFill, CopiesAndOversizedMargins)
{
    std::vector<uint8_t> page(5 * 7);
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(i * 13);
    EXPECT_EQ(Fill(Page(8, 5, 7, 5, {0, 0, 0, 0}), page), page);
    auto same = page;
    NIDATA ni = Page(8, 5, 7, 5, {0, 0, 0, 0});
    ASSERT_EQ(EdgeCleanupFill(same.data(), same.data(), &ni, nullptr), 0);
    EXPECT_EQ(same, page);

    // Margins far beyond the page fill it whole and write nothing outside it.
    for (uint8_t bits : {1, 8, 24}) {
        const uint32_t stride = (5 * bits + 7) / 8;
        page.resize(stride * 7);
        NIDATA big = Page(bits, 5, 7, stride, {60000, 2, 60000, 60000});
        big.OutImage.BW.BackgroundColor = big.OutImage.Gray.BackgroundColor = 0;
        const auto out = Fill(big, page);
        for (uint8_t v : out) EXPECT_EQ(v, 0) << int(bits);
        big.OutImage.Edge = {0, 60000, 0, 60000};
        for (uint8_t v : Fill(big, page)) EXPECT_EQ(v, 0) << int(bits);
    }
    int64_t status = 0;
    ni = Page(8, 5, 7, 5, {0, 0, 0, 0});
    EXPECT_EQ(EdgeCleanupFill(page.data(), nullptr, &ni, &status), -4001);
    EXPECT_EQ(status, -1013);
}

// A source at its own stride (a region's rows) goes out at the destination's, the same
// picture as from a source with the destination's rows.
TEST(EdgeCleanupFill, SourceAtAnotherStride)
{
    for (uint8_t bits : {1, 8, 24}) {
        const uint32_t width = 13, lines = 4, tight = (width * bits + 7) / 8, wide = tight + 5;
        std::vector<uint8_t> narrow(tight * lines), padded(wide * lines, 0x77);
        for (uint32_t i = 0; i < narrow.size(); ++i) narrow[i] = padded[i / tight * wide + i % tight] = uint8_t(i * 29);
        NIDATA ni = Page(bits, width, lines, wide, {3, 1, 4, 0});
        ni.OutImage.Gray.BackgroundColor = ni.OutImage.BW.BackgroundColor = 255;
        std::vector<uint8_t> fromNarrow(padded.size(), 0xEE), fromPadded(padded.size(), 0xEE);
        ASSERT_EQ(EdgeCleanupFill(narrow.data(), fromNarrow.data(), &ni, nullptr, tight), 0);
        ASSERT_EQ(EdgeCleanupFill(padded.data(), fromPadded.data(), &ni, nullptr), 0);
        EXPECT_EQ(fromNarrow, fromPadded) << int(bits);
        for (uint32_t y = 0; y < lines; ++y)
            for (uint32_t x = tight; x < wide; ++x) EXPECT_EQ(fromPadded[y * wide + x], 0) << int(bits);
    }
}

}  // namespace
