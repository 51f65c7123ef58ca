// Small marks on large pages: a page number, a line of pencil, a page number on paper
// that clipped to white. Each is the page's only content and must keep the page; a page
// with only dust on it stays blank.
#include <gtest/gtest.h>

#include <string>

#include "blank_test_pages.h"
#include "imagelib/blankpage/blank_page.h"

namespace {

struct MarkCase {
    const char* name;
    int32_t dpi;
    uint8_t paper, ink;
    int noise;
    int32_t glyph, count;  // glyphs: height in pixels, how many
    int32_t every;         // every how many-th glyph is digit-like, the others letter-like
    int32_t stroke;        // pixels
    int32_t result;
};

// Glyphs side by side from (x, y): like a digit 8 (three bars between two stems), or
// like a letter l doubled (two stems), whose columns cross few edges.
void Glyphs(GrayPage& page, const MarkCase& c, int32_t x, int32_t y)
{
    const int32_t height = c.glyph, w = height * 3 / 5, t = c.stroke, every = c.every;
    const uint8_t ink = c.ink;
    for (int32_t i = 0; i < c.count; ++i, x += w + height / 3) {
        page.fill(x, y, x + t, y + height, ink);
        page.fill(x + w - t, y, x + w, y + height, ink);
        if (i % every) continue;
        page.fill(x, y, x + w, y + t, ink);
        page.fill(x, y + height - t, x + w, y + height, ink);
        page.fill(x, y + height / 2, x + w, y + height / 2 + t, ink);
    }
}

class SmallMark : public testing::TestWithParam<MarkCase> {};

TEST_P(SmallMark, PageKeepsItsOnlyMark)
{
    const MarkCase& c = GetParam();
    // A4 at the case's resolution.
    const int32_t w = c.dpi * 827 / 100, h = c.dpi * 1169 / 100;
    GrayPage page(w, h, c.paper, c.noise, 7);
    for (int32_t i = 0; i < 9; ++i) page.fill(w / 7 + i * w / 11, h / 6 + i * h / 13, w / 7 + i * w / 11 + c.dpi / 60,
                                              h / 6 + i * h / 13 + c.dpi / 60, 40);
    if (c.count) Glyphs(page, c, w / 2, h - c.dpi);
    NIDATA ni{};
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(c.dpi);
    ni.InImage.ScanMode = kModeGray;
    ni.InImage.BackgroundColor = 255;
    EXPECT_EQ(blank_page2(page.px.data(), w, w, h, c.dpi, 8, 10, 1.0, &ni), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    OnLargePages, SmallMark,
    testing::Values(MarkCase{"DustOnly300dpi", 300, 228, 2, 3, 0, 0, 1, 0, kBlankBlank},
                    MarkCase{"PageNumber300dpi", 300, 228, 30, 3, 40, 4, 1, 4, kBlankNotBlank},
                    MarkCase{"PencilLine600dpi", 600, 230, 150, 3, 60, 30, 100, 4, kBlankNotBlank},
                    MarkCase{"PageNumberOnClippedWhite600dpi", 600, 255, 30, 0, 70, 3, 1, 7, kBlankNotBlank}),
    [](const testing::TestParamInfo<MarkCase>& i) { return std::string(i.param.name); });

}  // namespace
