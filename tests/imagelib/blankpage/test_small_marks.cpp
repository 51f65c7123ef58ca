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
    bool soft;             // edges ramped over 5 pixels, as a pencil's at 400 dpi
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

// A 5-pixel box blur of [x0, x1) x [y0, y1), along rows then columns.
void Soften(GrayPage& page, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    for (int pass = 0; pass < 2; ++pass) {
        const GrayPage src = page;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                int32_t sum = 0;
                for (int32_t d = -2; d <= 2; ++d)
                    sum += pass ? src.px[size_t(y + d) * page.width + x] : src.px[size_t(y) * page.width + x + d];
                page.at(x, y) = uint8_t(sum / 5);
            }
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
    if (c.soft) Soften(page, w / 2 - 10, h - c.dpi - 10, w - 10, h - c.dpi + c.glyph + 10);
    NIDATA ni{};
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(c.dpi);
    ni.InImage.ScanMode = kModeGray;
    ni.InImage.BackgroundColor = 255;
    EXPECT_EQ(blank_page2(page.px.data(), w, w, h, c.dpi, 8, 10, 1.0, &ni), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    OnLargePages, SmallMark,
    testing::Values(MarkCase{"DustOnly300dpi", 300, 228, 2, 3, 0, 0, 1, 0, false, kBlankBlank},
                    MarkCase{"PageNumber300dpi", 300, 228, 30, 3, 40, 4, 1, 4, false, kBlankNotBlank},
                    MarkCase{"PencilLine600dpi", 600, 230, 150, 3, 60, 30, 100, 4, false, kBlankNotBlank},
                    MarkCase{"PageNumberOnClippedWhite600dpi", 600, 255, 30, 0, 70, 3, 1, 7, false, kBlankNotBlank},
                    MarkCase{"SoftPencilNote400dpi", 400, 240, 140, 3, 50, 12, 2, 5, true, kBlankNotBlank}),
    [](const testing::TestParamInfo<MarkCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// A sheet on a striped backing (a line-pair pattern) lying off-centre, so that the stripes
// reach well inside the thumbnail's interior: the thumbnail shows them as two peaks beside
// the paper's, and their edges as thousands of information points.
struct StripedCase {
    const char* name;
    uint8_t paper;
    bool signature;
    int32_t result;
};

class StripedBacking : public testing::TestWithParam<StripedCase> {};

TEST_P(StripedBacking, PaperIsTheMainPeak)
{
    const StripedCase& c = GetParam();
    const int32_t dpi = 200, margin = 80, right = 300, w = 1654 + margin + right, h = 2338 + 2 * margin;
    GrayPage page(w, h, c.paper, 6, 11);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (x < margin || x >= w - right || y < margin || y >= h - margin)
                page.at(x, y) = uint8_t((x % 8 < 4 ? 50 : 160) + page.at(x, y) - c.paper);
    // Dust.
    for (int32_t i = 0; i < 7; ++i) page.fill(300 + i * 170, 400 + i * 230, 303 + i * 170, 403 + i * 230, 60);
    if (c.signature) {
        // Loops of a hand-written name: outlines 36 x 70 px, strokes 3 px, overlapping.
        for (int32_t i = 0; i < 6; ++i) {
            const int32_t x = 800 + i * 30, y = 1900 + (i % 2) * 8;
            page.fill(x, y, x + 36, y + 3, 70);
            page.fill(x, y + 67, x + 36, y + 70, 70);
            page.fill(x, y, x + 3, y + 70, 70);
            page.fill(x + 33, y, x + 36, y + 70, 70);
        }
    }
    NIDATA ni{};
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(dpi);
    ni.InImage.ScanMode = kModeGray;
    ni.InImage.BackgroundColor = 255;
    EXPECT_EQ(blank_page2(page.px.data(), w, w, h, dpi, 8, 10, 1.0, &ni), c.result);
}

INSTANTIATE_TEST_SUITE_P(OnA4, StripedBacking,
                         testing::Values(StripedCase{"DustOnly", 247, false, kBlankBlank},
                                         StripedCase{"Signature", 249, true, kBlankNotBlank}),
                         [](const testing::TestParamInfo<StripedCase>& i) { return std::string(i.param.name); });

}  // namespace
