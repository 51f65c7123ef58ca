// The sheet's outline on the sample: a page and its transpose give transposed outlines.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "imagelib/cropdeskew/sheet_outline.h"

namespace {

struct Sample {
    int32_t width, height;
    std::vector<uint8_t> pixels;
    uint8_t& at(int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// A noisy dark backing, an upright sheet inside it with a band at `band`'s level along its
// top and left edges, right against the backing.
Sample Page(int band)
{
    Sample s{160, 200, std::vector<uint8_t>(160 * 200)};
    std::mt19937 noise(125);
    std::uniform_int_distribution<int> jitter(-3, 3);
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x) {
            const bool sheet = x >= 30 && x < 130 && y >= 30 && y < 170;
            const bool edge = sheet && (x < 33 || y < 33);
            s.at(x, y) = uint8_t((edge ? band : sheet ? 228 : 46) + jitter(noise));
        }
    return s;
}

Sample Transposed(const Sample& s)
{
    Sample t{s.height, s.width, std::vector<uint8_t>(s.pixels.size())};
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x) t.at(y, x) = s.pixels[size_t(y) * size_t(s.width) + size_t(x)];
    return t;
}

SheetOutline Trace(const Sample& s)
{
    OutlineRequest r;
    r.luma = {s.pixels.data(), s.width, s.height, s.width};
    r.boxLeft = 30, r.boxTop = 30, r.boxRight = 130, r.boxBottom = 170;
    if (s.width > s.height) std::swap(r.boxLeft, r.boxTop), std::swap(r.boxRight, r.boxBottom);
    SheetOutline o;
    EXPECT_EQ(cdcTraceSheetOutline(r, &o, nullptr), 1);
    return o;
}

// Each column's backing was taken from its own few rim pixels: their jitter moved the
// column's bands a level or two, and a band at the edge near the level where the
// backing's band ends was the sheet in some columns and the backing in others. The left
// edge's band lies in a few columns, the top's spans them all: the page's left and its
// transpose's top were traced a band apart (a crop of a page and of its transpose
// differed, about one draw in a hundred).
TEST(SheetOutline, APageAndItsTransposeGiveTransposedOutlines)
{
    // The band's level through those at which it turns from the backing to the sheet.
    for (int band = 14; band <= 40; ++band) {
        const Sample page = Page(band);
        const SheetOutline a = Trace(page), b = Trace(Transposed(page));
        const int swapped[4] = {kOutlineLeft, kOutlineTop, kOutlineBottom, kOutlineRight};
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(a.seen[s], b.seen[swapped[s]]) << "band " << band << ", side " << s;
            EXPECT_EQ(a.past[s], b.past[swapped[s]]) << "band " << band << ", side " << s;
            EXPECT_EQ(a.line[s], b.line[swapped[s]]) << "band " << band << ", side " << s;
        }
    }
}

}  // namespace
