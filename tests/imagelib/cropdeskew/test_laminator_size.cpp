// Fixed-size documents found inside a laminator pocket on a 200-dpi page: landscape and
// portrait pages, the size tolerance, pages that do not fit, and the argument checks.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/laminator_size.h"

namespace {

// Draws bright documents in dark pockets and checks what cdcBoundaryRemoveFixedSize finds, then
// checks the table of document sizes. PocketPage takes sample pixels, 100 to the inch, and draws
// them doubled, so expected positions are twice the drawn ones. Its find method fills in a good
// set of arguments, and a test replaces the one it is about. Return code and found flag are
// checked apart, because a call can succeed without finding a document.
constexpr int kDpi = 200;

struct Rect {
    int32_t found = -1, x = -1, y = -1, w = -1, h = -1;
};

// A dark pocket of w100 × h100 sample pixels (at 200 dpi) with a white document at
// (x, y) of w × h sample pixels.
struct PocketPage {
    // Page size in page pixels, twice the sample size given to the constructor. px is sized from
    // these three, so they are declared first.
    int w, h, channels;
    std::vector<uint8_t> px;

    PocketPage(int w100, int h100, int x, int y, int dw, int dh, int ch = 3)
        : w(w100 * 2), h(h100 * 2), channels(ch), px(size_t(w) * h * ch, 60)
    {
        for (int r = 2 * y; r < 2 * (y + dh); ++r)
            for (int c = 2 * x; c < 2 * (x + dw); ++c)
                for (int k = 0; k < ch; ++k) px[(size_t(r) * w + c) * ch + k] = 240;
    }
    int find(Rect& r, double longSide = 4.0, double shortSide = 3.0, double border = 0.3, int xRes = kDpi,
             int channelsArg = 0)
    {
        // A channelsArg of 0 stands for the page's own count. The row step always follows the real
        // buffer, so a wrong count can be passed without a wrong step.
        return cdcBoundaryRemoveFixedSize(0, px.data(), channelsArg ? channelsArg : channels, 0, w, h, longSide,
                                          shortSide, border, border, w * channels, xRes, kDpi, &r.found, &r.x,
                                          &r.y, &r.w, &r.h);
    }
};

TEST(LaminatorSize, DocumentFoundInLandscapeAndPortrait)
{
    // A 4 × 3 inch document 20 sample pixels inside its pocket.
    PocketPage landscape(440, 340, 20, 20, 400, 300);
    Rect a;
    ASSERT_EQ(landscape.find(a), 1);
    EXPECT_EQ(a.found, 1);
    EXPECT_NEAR(a.x, 40, 4);
    EXPECT_NEAR(a.y, 40, 4);
    EXPECT_NEAR(a.w, 800, 6);
    EXPECT_NEAR(a.h, 600, 6);

    PocketPage portrait(340, 440, 20, 20, 300, 400);
    Rect b;
    ASSERT_EQ(portrait.find(b), 1);
    EXPECT_EQ(b.found, 1);
    // The portrait page is the landscape one with its axes swapped, so the results must agree
    // exactly and not just within the tolerance above.
    EXPECT_EQ(b.x, a.y);
    EXPECT_EQ(b.y, a.x);
    EXPECT_EQ(b.w, a.h);
    EXPECT_EQ(b.h, a.w);
}

TEST(LaminatorSize, SpanToleranceAroundTheDocument)
{
    // The edge columns lie one sample pixel outside the drawn document, so the span
    // between them is the drawn width + 2 against docW = 400.
    struct Case {
        // Against 400 the span may be 40 short (360) but not 44 (356), and 36 over (436) but not
        // 40 (440).
        int span, pageW;
        int32_t found;
    } cases[] = {{356, 400, 0}, {360, 400, 1}, {436, 466, 1}, {440, 466, 0}};
    for (const Case& c : cases) {
        // A span of 360 is drawn 358 wide, because the edge columns add one sample pixel on either
        // side.
        PocketPage page(c.pageW, 340, 20, 20, c.span - 2, 300);
        Rect r;
        ASSERT_EQ(page.find(r), 1) << c.span;
        EXPECT_EQ(r.found, c.found) << c.span;
    }
}

TEST(LaminatorSize, WholeImageWhenNothingFitsOrNothingIsSearched)
{
    // Code 106 means the sizes do not fit. A border under 0.04 inch gives 1 with nothing found.
    // The last two rows use sizes far beyond the page; 1e12 inches in pixels would not even fit a
    // 32-bit integer, and they too must end in 106.
    struct Case {
        const char* what;
        int pageW, pageH, channels;
        double longSide, border;
        int rc;
        int32_t found;
    } cases[] = {
        {"5 sample pixels short", 395, 340, 3, 4.0, 0.3, 106, 0},
        {"wider than document and borders", 468, 340, 3, 4.0, 0.3, 106, 0},
        {"border under 0.04 inch", 440, 340, 3, 4.0, 0.03, 1, 0},
        {"gray page", 440, 340, 1, 4.0, 0.3, 1, 1},
        {"huge document", 440, 340, 3, 1e12, 0.3, 106, 0},
        {"border wider than the page", 440, 340, 3, 4.0, 1e6, 106, 0},
    };
    for (const Case& c : cases) {
        PocketPage page(c.pageW, c.pageH, 20, 20, 400, 300, c.channels);
        Rect r;
        EXPECT_EQ(page.find(r, c.longSide, 3.0, c.border), c.rc) << c.what;
        EXPECT_EQ(r.found, c.found) << c.what;
        // The gray page does hold a document, so the whole-image checks do not apply to it.
        if (c.found) continue;
        EXPECT_EQ(r.x, 0) << c.what;
        EXPECT_EQ(r.y, 0) << c.what;
        EXPECT_EQ(r.w, page.w) << c.what;
        EXPECT_EQ(r.h, page.h) << c.what;
    }
}

TEST(LaminatorSize, ArgumentChecks)
{
    PocketPage page(440, 340, 20, 20, 400, 300);
    Rect r;
    EXPECT_EQ(page.find(r, 4.0, 3.0, 0.3, kDpi, 2), -4);
    EXPECT_EQ(r.found, 0);
    // Even a refused call leaves the whole page as the rectangle.
    EXPECT_EQ(r.w, page.w);
    EXPECT_EQ(page.find(r, 4.0, 3.0, 0.3, 49), -4);
    EXPECT_EQ(page.find(r, 0.99, 3.0, 0.3), -4);
    // Called directly because find has no parameter for the sequence, here 6.
    EXPECT_EQ(cdcBoundaryRemoveFixedSize(0, page.px.data(), 3, 6, page.w, page.h, 4, 3, 0.3, 0.3, page.w * 3, kDpi,
                                         kDpi, &r.found, &r.x, &r.y, &r.w, &r.h),
              -4);
    EXPECT_EQ(cdcBoundaryRemoveFixedSize(0, page.px.data(), 3, 0, page.w, page.h, 4, 3, 0.3, 0.3, page.w * 3, kDpi,
                                         kDpi, &r.found, &r.x, nullptr, &r.w, &r.h),
              -2);
    EXPECT_EQ(r.w, page.w);
}

TEST(LaminatorSize, DocumentSizeLookup)
{
    double l = 0, s = 0, bl = 0, bs = 0;
    int32_t count = 0;
    // Kind 1 has a fixed size and ignores the 9s passed in. The values are compared exactly.
    ASSERT_EQ(cdcGetLFSDocSize(1, &count, &l, &s, &bl, &bs, 9, 9, 9, 9), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(l, 3.14);
    EXPECT_EQ(s, 1.89);
    EXPECT_EQ(bl, 0.32);
    EXPECT_EQ(bs, 0.32);
    // Kind 0 takes the caller's size, and a side under one inch is refused with -4. The missing
    // count is not what stops it, as a missing place gives -2.
    EXPECT_EQ(cdcGetLFSDocSize(0, nullptr, &l, &s, &bl, &bs, 5, 0.99, 0.3, 0.3), -4);
    // Kind 4 is refused with -2, like a missing output place.
    EXPECT_EQ(cdcGetLFSDocSize(4, nullptr, &l, &s, &bl, &bs, 5, 3, 0.3, 0.3), -2);
    EXPECT_EQ(cdcGetLFSDocSize(0, nullptr, nullptr, &s, &bl, &bs, 5, 3, 0.3, 0.3), -2);
}

}  // namespace
