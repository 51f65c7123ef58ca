// Text on a tinted box through the first engine, as the backend calls it for lineart:
// the tint behind the text comes out white with the text black, while a solid dark
// area of the same page stays black.
#include "imagelib/threshold/orvel.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/imagelib/threshold/text_page.h"

namespace {

struct Rect {
    int x0, y0, x1, y1;
    bool holds(int x, int y, int inset = 0) const
    {
        return x >= x0 + inset && x < x1 - inset && y >= y0 + inset && y < y1 - inset;
    }
};

bool blackAt(const std::vector<uint8_t>& bits, int bytesPerLine, int x, int y)
{
    return !((bits[size_t(y) * bytesPerLine + x / 8] >> (7 - x % 8)) & 1);
}

TEST(OrvelShade, TextOnATintedBoxStaysReadable)
{
    const int w = 960, h = 720, bpl = w / 8;
    TextPage page = RenderTextPage(w, h, 5, 235, 205, 1.5);
    // Tints as muted colour boxes turn gray (a red box and its darker strip); ink over
    // them darkens with the tint. Then a solid square without text.
    const struct {
        Rect r;
        double tint;
    } boxes[] = {{{120, 120, 600, 480}, 105}, {{200, 260, 600, 360}, 68}};
    const Rect solid{680, 500, 860, 660};
    for (const auto& b : boxes)
        for (int y = b.r.y0; y < b.r.y1; ++y)
            for (int x = b.r.x0; x < b.r.x1; ++x) {
                const size_t i = size_t(y) * w + x;
                page.gray[i] = uint8_t(page.truth[i] ? 0.35 * b.tint : b.tint + int(i % 7) - 3);
            }
    for (int y = solid.y0; y < solid.y1; ++y)
        for (int x = solid.x0; x < solid.x1; ++x) {
            page.gray[size_t(y) * w + x] = 40;
            page.truth[size_t(y) * w + x] = 1;
        }

    NIDATA ni = LineartRecord(w, h, w, 300);
    std::vector<uint8_t> out(size_t(bpl) * h);
    int64_t status = 0;
    ASSERT_EQ(DoOrvel(out.data(), page.gray.data(), &ni, h, &status, 0), 0);

    // Inside each tint (its rim may turn black): the text's pixels as the truth has them.
    for (const auto& b : boxes) {
        int64_t agree = 0, total = 0;
        for (int y = b.r.y0; y < b.r.y1; ++y)
            for (int x = b.r.x0; x < b.r.x1; ++x)
                if (b.r.holds(x, y, 8) && !(b.tint == 105 && boxes[1].r.holds(x, y, -8))) {
                    ++total;
                    agree += blackAt(out, bpl, x, y) == (page.truth[size_t(y) * w + x] != 0);
                }
        EXPECT_GT(double(agree) / double(total), 0.93) << "tint " << b.tint;
    }
    for (int y = solid.y0 + 4; y < solid.y1 - 4; ++y)
        for (int x = solid.x0 + 4; x < solid.x1 - 4; ++x)
            ASSERT_TRUE(blackAt(out, bpl, x, y)) << "solid square at " << x << "," << y;
}

}  // namespace
