// Identity cards found on 200-dpi colour pages: a card front (red areas) and a card rear
// (dark areas) drawn to the layout the checks look for, in all four readings of the page,
// and pages that are not colour or do not fit the card.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/id_card.h"

namespace {

// Draws synthetic card pages and checks the rectangle that cdcTaiwanIDCard reports for them.
// Positions are given in sample pixels, 100 to the inch, and doubled when drawn, so results come
// back in page pixels. Front and Rear paint a tinted card and its patches, turned rotates the
// finished page, and Expected rotates the rectangle in the same way for comparison. Find wraps the
// call so that a test can vary one argument.
constexpr int kScale = 2;  // page pixels per sample pixel at 200 dpi
// The card ends at 13 + 314 = 327 and 6 + 189 = 195, inside the 340 by 200 page, so backing shows
// on all four sides.
constexpr int kCardX = 13, kCardY = 6, kCardW = 314, kCardH = 189;

struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb kBacking{128, 128, 128}, kTint{170, 200, 250}, kRed{220, 40, 40}, kDark{30, 30, 30};

struct CardPage {
    int w, h;
    std::vector<uint8_t> px;

    // w and h are declared before px, whose size is computed from them.
    CardPage(int w100, int h100) : w(w100 * kScale), h(h100 * kScale), px(size_t(w) * h * 3) { fill(0, 0, w100, h100, kBacking); }
    // A rectangle in sample pixels.
    void fill(int x0, int y0, int x1, int y1, Rgb c)
    {
        for (int y = y0 * kScale; y < y1 * kScale; ++y)
            for (int x = x0 * kScale; x < x1 * kScale; ++x) {
                uint8_t* p = &px[(size_t(y) * w + x) * 3];
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
            }
    }
    // A rectangle in card sample pixels, ends inclusive.
    void card(int x0, int y0, int x1, int y1, Rgb c) { fill(kCardX + x0, kCardY + y0, kCardX + x1 + 1, kCardY + y1 + 1, c); }
    // The page turned clockwise by quarter turns.
    CardPage turned(int quarters) const
    {
        // Zero quarters returns a plain copy.
        CardPage out(*this);
        for (int q = 0; q < quarters; ++q) {
            CardPage t = out;
            // A quarter turn keeps the number of bytes, so the copy needs just its sides swapped.
            // Pixel (x, y) then goes to row x, column h - 1 - y.
            std::swap(t.w, t.h);
            for (int y = 0; y < out.h; ++y)
                for (int x = 0; x < out.w; ++x)
                    for (int c = 0; c < 3; ++c)
                        t.px[(size_t(x) * t.w + (out.h - 1 - y)) * 3 + c] = out.px[(size_t(y) * out.w + x) * 3 + c];
            out = t;
        }
        return out;
    }
};

CardPage Front()
{
    CardPage page(340, 200);
    // The tint goes first; the patches after it overwrite it.
    page.card(0, 0, kCardW - 1, kCardH - 1, kTint);
    page.card(32, 4, 55, 22, kRed);
    page.card(104, 4, 137, 22, kRed);
    page.card(6, 29, 55, 52, kRed);
    page.card(219, 159, 305, 184, kRed);
    return page;
}

CardPage Rear()
{
    CardPage page(340, 200);
    page.card(0, 0, kCardW - 1, kCardH - 1, kTint);
    page.card(26, 160, 186, 185, kDark);
    page.card(206, 176, 279, 185, kDark);
    return page;
}

// The -1 defaults make an output that was never written visible.
struct Rect {
    int32_t found = -1, x = -1, y = -1, w = -1, h = -1;
};

int Find(const CardPage& page, Rect& r, int withBorder = 0, int channels = 3, int seq = 1, int dpi = 200)
{
    // The row step stays at three bytes a pixel even when a test claims one channel, since the
    // buffer does not change.
    return cdcTaiwanIDCard(page.px.data(), channels, seq, page.w, page.h, page.w * 3, dpi, dpi, withBorder, &r.found,
                           &r.x, &r.y, &r.w, &r.h);
}

// The card's rectangle on the page turned clockwise by quarter turns.
Rect Expected(int quarters, int pageW, int pageH)
{
    Rect r{1, kCardX * kScale, kCardY * kScale, kCardW * kScale, kCardH * kScale};
    for (int q = 0; q < quarters; ++q) {
        // One turn of the 680 by 400 page takes the card at (26, 12), 628 by 378, to x = 400 - 12
        // - 378 = 10 and y = 26, now 378 by 628.
        r = Rect{1, pageH - r.y - r.h, r.x, r.h, r.w};
        // The next quarter turns a page whose sides are already swapped.
        std::swap(pageW, pageH);
    }
    return r;
}

TEST(IdCard, FrontsAndRearsInTheFourReadings)
{
    const CardPage sides[2] = {Front(), Rear()};
    for (int side = 0; side < 2; ++side)
        for (int quarters = 0; quarters < 4; ++quarters) {
            const CardPage page = sides[side].turned(quarters);
            Rect r;
            ASSERT_EQ(Find(page, r), 1) << side << " " << quarters;
            // Takes the size of the page before turning, because Expected swaps the sides itself.
            const Rect want = Expected(quarters, sides[side].w, sides[side].h);
            EXPECT_EQ(r.found, 1) << side << " " << quarters;
            // Four page pixels are two sample pixels of play.
            EXPECT_NEAR(r.x, want.x, 4) << side << " " << quarters;
            EXPECT_NEAR(r.y, want.y, 4) << side << " " << quarters;
            EXPECT_NEAR(r.w, want.w, 4) << side << " " << quarters;
            EXPECT_NEAR(r.h, want.h, 4) << side << " " << quarters;
        }
}

TEST(IdCard, BorderModeWidensTheCardOnEverySide)
{
    Rect plain, widened;
    ASSERT_EQ(Find(Front(), plain), 1);
    ASSERT_EQ(Find(Front(), widened, 1), 1);
    ASSERT_EQ(widened.found, 1);
    // The border is 16 page pixels a side, so width and height grow by 32. It is not clipped to
    // the page: a top near 12 becomes about -4.
    EXPECT_EQ(widened.x, plain.x - 16);
    EXPECT_EQ(widened.y, plain.y - 16);
    EXPECT_EQ(widened.w, plain.w + 32);
    EXPECT_EQ(widened.h, plain.h + 32);
}

TEST(IdCard, PagesThatCannotHoldACard)
{
    const CardPage front = Front();
    CardPage low(340, 184);  // 5 sample pixels under the card's short side
    // A page that cannot hold the card gives 106, which is positive, while too low a resolution
    // gives the error -4.
    struct Case {
        const char* what;
        const CardPage& page;
        int channels, seq, dpi;
        int rc;
    } cases[] = {
        {"gray", front, 1, 1, 200, 106},       {"sequence 0", front, 3, 0, 200, 106},
        {"5 pixels short", low, 3, 1, 200, 106}, {"49 dpi", front, 3, 1, 49, -4},
    };
    for (const Case& c : cases) {
        Rect r;
        EXPECT_EQ(Find(c.page, r, 0, c.channels, c.seq, c.dpi), c.rc) << c.what;
        EXPECT_EQ(r.found, 0) << c.what;
        EXPECT_EQ(r.x, 0) << c.what;
        // Without a card the rectangle is the whole page, so a caller can use it without looking
        // at found.
        EXPECT_EQ(r.w, c.page.w) << c.what;
        EXPECT_EQ(r.h, c.page.h) << c.what;
    }
    Rect r;
    // A missing output place is an error of its own, -2.
    EXPECT_EQ(cdcTaiwanIDCard(front.px.data(), 3, 1, front.w, front.h, front.w * 3, 200, 200, 0, &r.found, nullptr,
                              &r.y, &r.w, &r.h),
              -2);
}

}  // namespace
