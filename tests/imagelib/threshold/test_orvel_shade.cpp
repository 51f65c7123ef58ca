// Text on a tinted box through the first engine, as the backend calls it for lineart:
// the tint behind the text comes out white with the text black, while a solid dark
// area of the same page stays black, and a bold heading running onto the box keeps
// solid strokes.
#include "imagelib/threshold/orvel.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Box blur of the given reach, as a scan softens every edge; the border keeps its pixels.
std::vector<uint8_t> Blurred(const std::vector<uint8_t>& gray, int w, int h, int reach)
{
    std::vector<uint8_t> out(gray);
    const int side = 2 * reach + 1;
    for (int y = reach; y < h - reach; ++y)
        for (int x = reach; x < w - reach; ++x) {
            int sum = 0;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    sum += gray[size_t(y + dy) * w + x + dx];
            out[size_t(y) * w + x] = uint8_t(sum / (side * side));
        }
    return out;
}

// A heading's bold letters (strokes of 14 pixels at 300 dpi, an f and a T) in a row that
// runs from the paper onto a mid-gray box, the ink darkening with the box. The tint's
// flood runs through the blurred ramps of a stroke into its flat inside, which must not
// be left white as tint.
TEST(OrvelShade, BoldHeadingOntoAGrayBoxKeepsSolidStrokes)
{
    const int w = 960, h = 720, bpl = w / 8;
    const Rect box{400, 100, 900, 500}, heading{100, 190, 900, 300};
    TextPage page = RenderTextPage(w, h, 5, 235, 205, 1.5);
    std::vector<uint8_t> ink(size_t(w) * h, 0);
    auto stroke = [&](int x0, int y0, int sw, int sh) {
        for (int y = y0; y < y0 + sh; ++y)
            std::fill_n(ink.begin() + ptrdiff_t(size_t(y) * w + x0), sw, 1);
    };
    for (int x = 340; x < 700; x += 120) {
        stroke(x, 214, 14, 66);  // f: stem and crossbar
        stroke(x - 10, 220, 40, 12);
        stroke(x + 60, 200, 44, 14);  // T: bar and stem
        stroke(x + 75, 200, 14, 80);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            // The heading's row holds no body text: the glyph's ink back to paper.
            double v = heading.holds(x, y) && page.truth[i] ? page.gray[i] / 0.45 : page.gray[i];
            if (box.holds(x, y))
                v = page.truth[i] && !heading.holds(x, y) ? 0.35 * 120 : 120 + int(i % 7) - 3;
            page.gray[i] = uint8_t(std::min(255.0, ink[i] ? 0.62 * v : v));
        }
    const std::vector<uint8_t> gray = Blurred(page.gray, w, h, 2);

    NIDATA ni = LineartRecord(w, h, w, 300);
    std::vector<uint8_t> out(size_t(bpl) * h);
    int64_t status = 0;
    ASSERT_EQ(DoOrvel(out.data(), gray.data(), &ni, h, &status, 0), 0);

    // The strokes' middles, four pixels in from every side.
    int64_t black = 0, total = 0;
    for (int y = heading.y0; y < heading.y1; ++y)
        for (int x = heading.x0; x < heading.x1; ++x) {
            bool middle = true;
            for (int d = -4; d <= 4; ++d)
                middle = middle && ink[size_t(y + d) * w + x] && ink[size_t(y) * w + x + d];
            if (middle) {
                ++total;
                black += blackAt(out, bpl, x, y);
            }
        }
    EXPECT_GT(double(black) / double(total), 0.95);
}

}  // namespace
