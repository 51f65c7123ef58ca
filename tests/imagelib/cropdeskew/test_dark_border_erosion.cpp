// Dark rims eroded from a finished output image: the repainted band of a uniform rim,
// document content and colour at the edge left alone, the threshold taken from the
// page's own colour, alpha-first pixels, bands reaching the far side of a small page,
// padded corners, and the argument checks.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/cdc_random.h"
#include "imagelib/cropdeskew/dark_border_erosion.h"

namespace {

// A white page of `channels` bytes a pixel at 300 dpi; R, G, B in bytes `r0` .. r0 + 2.
struct ErosionPage {
    int w, h, channels, r0;
    std::vector<uint8_t> px;

    ErosionPage(int width = 400, int height = 400, int ch = 3, int firstColour = 0, uint8_t level = 255)
        : w(width), h(height), channels(ch), r0(firstColour), px(size_t(width) * height * ch, level)
    {
    }
    uint8_t* at(int x, int y) { return &px[(size_t(y) * w + x) * channels]; }
    void fill(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t* p = at(x, y);
                p[r0] = r;
                if (channels > 1) p[r0 + 1] = g, p[r0 + 2] = b;
            }
    }
    int erode(const int32_t sides[4], double fill = 0.1, int seq = 0, int hasThr = 1, uint8_t thr = 128,
              int colorDetect = 0, const uint8_t* mask = nullptr, int xRes = 300, int yRes = 300)
    {
        cdcSrand(7);
        return cdcErodeDarkBorder(colorDetect, sides, mask ? 1 : 0, 0, nullptr, px.data(), fill, fill, fill, fill,
                                  mask, 8, channels, seq, w, h, w * channels, w, xRes, yRes, hasThr, thr);
    }
};

constexpr int32_t kTopOnly[4] = {1, 0, 0, 0};

TEST(DarkBorderErosion, UniformRimRepaintedToItsDetectedDepth)
{
    // A 0.05-inch black rim at 300 dpi: depth 15 + 3 = 18, so rows 0 .. 18 take the white
    // sampled at depths 22 .. 34 with noise of -6 .. +6; row 19 on is untouched.
    ErosionPage page;
    page.fill(0, 0, page.w, 15, 0, 0, 0);
    ASSERT_EQ(page.erode(kTopOnly), 1);
    bool row18Repainted = false;
    for (int x = 0; x < page.w; ++x) {
        for (int y = 0; y <= 18; ++y)
            for (int c = 0; c < 3; ++c) ASSERT_GE(page.at(x, y)[c], 249) << x << "," << y;
        for (int c = 0; c < 3; ++c) row18Repainted |= page.at(x, 18)[c] != 255;
        for (int y = 19; y < page.h; ++y) ASSERT_EQ(page.at(x, y)[0], 255) << x << "," << y;
    }
    EXPECT_TRUE(row18Repainted);
}

TEST(DarkBorderErosion, ContentAtTheEdgeIsLeftAlone)
{
    struct Case {
        const char* what;
        int x0, x1, depth;
        uint8_t r, g, b;
    } cases[] = {
        {"a photograph deeper than the scan", 100, 250, 120, 40, 40, 40},
        {"a red rim", 0, 400, 15, 200, 30, 30},
        {"a short blemish", 100, 180, 15, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ErosionPage page;
        page.fill(c.x0, 0, c.x1, c.depth, c.r, c.g, c.b);
        const std::vector<uint8_t> before = page.px;
        ASSERT_EQ(page.erode(kTopOnly), 1) << c.what;
        EXPECT_EQ(page.px, before) << c.what;
    }
}

TEST(DarkBorderErosion, ThresholdFollowsThePageColour)
{
    // A page of luminance 120 makes the threshold 78: a rim of 90 is no longer dark. A page
    // of 170 keeps the fixed 128, under which the same rim is eroded.
    struct Case {
        uint8_t page;
        bool eroded;
    } cases[] = {{120, false}, {170, true}};
    for (const Case& c : cases) {
        ErosionPage page(400, 400, 3, 0, c.page);
        page.fill(0, 0, page.w, 15, 90, 90, 90);
        ASSERT_EQ(page.erode(kTopOnly, 0.1, 0, 0, 0, 1), 1);
        EXPECT_EQ(page.at(200, 5)[0] != 90, c.eroded) << int(c.page);
    }
}

TEST(DarkBorderErosion, AlphaFirstPixelsKeepTheirAlpha)
{
    ErosionPage page(400, 400, 4, 1);
    for (size_t i = 0; i < page.px.size(); i += 4) page.px[i] = 77;
    page.fill(0, 0, page.w, 15, 0, 0, 0);
    ASSERT_EQ(page.erode(kTopOnly, 0.1, 5), 1);
    for (int x = 0; x < page.w; ++x)
        for (int y = 0; y < 25; ++y) {
            ASSERT_EQ(page.at(x, y)[0], 77) << x << "," << y;
            for (int c = 1; c < 4; ++c) ASSERT_GE(page.at(x, y)[c], 249) << x << "," << y;
        }
}

TEST(DarkBorderErosion, BandReachingTheFarSideStaysInsideThePage)
{
    // A black page 0.8 inch high with a white last row: near the ends of the top edge the
    // scan reaches that row, and its look-ahead must stop at the page's end (ASan).
    const int32_t all[4] = {1, 1, 1, 1};
    for (int channels : {1, 3}) {
        ErosionPage page(480, 240, channels, 0, 0);
        page.fill(0, 239, page.w, 240, 255, 255, 255);
        EXPECT_EQ(page.erode(all, 0.5, 0, 1, 128, 0, nullptr, 600, 300), 1) << channels;
    }
}

TEST(DarkBorderErosion, PaddedCornerIsRepaintedWithThePaperColour)
{
    // The mask's padded corner reaches 40 pixels in from the top; its red padding stops the
    // band search at once, so only the mask brings it into the repaint.
    ErosionPage page;
    std::vector<uint8_t> mask(size_t(page.w) * page.h, 255);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40 - y; ++x) mask[size_t(y) * page.w + x] = 0;
    for (int y = 0; y < 40; ++y) page.fill(0, y, 40 - y, y + 1, 200, 30, 30);
    ASSERT_EQ(page.erode(kTopOnly, 0.1, 0, 1, 128, 0, mask.data()), 1);
    for (int y = 0; y <= 40; ++y)
        for (int c = 0; c < 3; ++c) EXPECT_GE(page.at(0, y)[c], 249) << y;
}

TEST(DarkBorderErosion, MarginsAreTakenWithinTheirLimits)
{
    EXPECT_EQ(cdcDarkRimLengths(300, 300, 0.0).H, 6);
    EXPECT_EQ(cdcDarkRimLengths(300, 300, 0.01).H, 6);
    EXPECT_EQ(cdcDarkRimLengths(300, 300, 0.1).H, 30);
    EXPECT_EQ(cdcDarkRimLengths(300, 300, 0.9).H, 150);
    EXPECT_EQ(cdcDarkRimLengths(300, 200, 5.0).H, 100);
}

TEST(DarkBorderErosion, ArgumentChecks)
{
    ErosionPage page;
    const uint8_t* data = page.px.data();
    struct Case {
        const char* what;
        const int32_t* sides;
        int useGiven, bits, channels, seq, w, h;
        int rc;
    } cases[] = {
        {"1-bit", kTopOnly, 0, 1, 3, 0, 400, 400, 1},       {"16-bit", kTopOnly, 0, 16, 3, 0, 400, 400, -4},
        {"no sides", nullptr, 0, 8, 3, 0, 400, 400, -2},    {"no colour", kTopOnly, 1, 8, 3, 0, 400, 400, -2},
        {"narrow", kTopOnly, 0, 8, 3, 0, 239, 400, 2},      {"low", kTopOnly, 0, 8, 3, 0, 400, 239, 2},
        {"2 channels", kTopOnly, 0, 8, 2, 0, 400, 400, -2}, {"3 bytes, 4-byte order", kTopOnly, 0, 8, 3, 5, 400, 400, -4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cdcErodeDarkBorder(0, c.sides, 0, c.useGiven, nullptr, page.px.data(), 0.1, 0.1, 0.1, 0.1,
                                     nullptr, c.bits, c.channels, c.seq, c.w, c.h, 1200, 400, 300, 300, 0, 0),
                  c.rc)
            << c.what;
    }
    EXPECT_EQ(std::vector<uint8_t>(data, data + page.px.size()), std::vector<uint8_t>(page.px));
    EXPECT_EQ(cdcDetectOutOfImage(nullptr, data, 4, 4, 1, 1), -2);
}

}  // namespace
