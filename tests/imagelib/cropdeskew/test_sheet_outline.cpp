// The sheet's outline on the sample: a page and its transpose give transposed outlines;
// the edges the image shows give a turned sheet's angle; the backing is told from a band
// the sheet carries along an end it runs past.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "imagelib/cropdeskew/sheet_outline.h"
#include "tests/sampling/run_seed.h"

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

// A noisy dark backing and a sheet 2.6 inches wide turned by `degrees` (its top rising to
// the right when positive) on a 2.6 x 7.6 inch sample, running 33 px past the left and
// right borders, its top 25 px inside (`shift` pixels lower) and its bottom as far inside,
// or 35 px past the border. Edges are blended as the sample's averaging blends them.
Sample TurnedPastBothSides(double degrees, double shift, bool bottomPast)
{
    constexpr int32_t kWidth = 260, kHeight = 760;
    Sample s{kWidth, kHeight, std::vector<uint8_t>(size_t(kWidth) * kHeight)};
    // One noise for every page: drawing it per page cost most of the test's time.
    static const std::vector<int8_t> noise = [] {
        std::mt19937 draw(125);
        std::uniform_int_distribution<int> jitter(-2, 2);
        std::vector<int8_t> n(size_t(kWidth) * kHeight);
        for (int8_t& v : n) v = int8_t(jitter(draw));
        return n;
    }();
    const double a = degrees * 3.14159265358979 / 180, cs = std::cos(a), sn = std::sin(a);
    const double halfW = s.width / 2.0 + 33, halfH = s.height / 2.0 - 25 + (bottomPast ? 30 : 0);
    const double cx = s.width / 2.0, cy = 25 + halfH + shift;
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double across = std::clamp(halfW - std::fabs(dx * cs - dy * sn) + 0.5, 0.0, 1.0);
            const double down = std::clamp(halfH - std::fabs(dx * sn + dy * cs) + 0.5, 0.0, 1.0);
            s.at(x, y) = uint8_t(int(40.5 + 177 * across * down) + noise[size_t(y) * size_t(s.width) + size_t(x)]);
        }
    return s;
}

// A turned sheet past both sides: the top and bottom the image shows give its angle,
// however the content the border cuts lies. Dark marks along a side the border cuts blend
// with the backing in the outermost column: that side's points ran down the border, and
// with the point where the row above the sheet's top (or below its bottom) meets the paper
// a few pixels in, far off, made a straight line under the border's slope. As one of
// three straight edges it was kept (1.2 degrees found as 1.0: a draw in five hundred of
// the crop truth's turned sheets at the borders); beside the top alone, it was kept where
// its points were half the top's or more (1.2 found as 0.76). The sheet moves down across
// a pixel in eighths, so that row meets the paper at every depth; the marks' rows and
// columns are drawn (the run's seed); each page also transposed (past the top and bottom).
TEST(SheetOutline, ATurnedSheetPastBothSidesTakesItsAngleFromTheEdgesShown)
{
    std::mt19937_64 draw(run_seed::For(1));
    for (const double degrees : {-2.6, -1.2, 1.2, 2.6})
        for (int eighths = 0; eighths < 8; ++eighths)
            for (const bool bottomPast : {false, true}) {
                const Sample sheet = TurnedPastBothSides(degrees, eighths / 8.0, bottomPast);
                for (const bool right : {false, true}) {
                    // The marks at the end of the side away from the corner that comes
                    // into the image.
                    const int32_t rows = std::uniform_int_distribution<int32_t>(20, 250)(draw);
                    const int32_t depth = std::uniform_int_distribution<int32_t>(1, 2)(draw);
                    const bool low = (degrees > 0) != right;
                    const int32_t from = low ? sheet.height - 60 - rows : 60;
                    Sample page = sheet;
                    std::uniform_int_distribution<int> jitter(-2, 2);
                    for (int32_t y = from; y < from + rows; ++y)
                        for (int32_t j = 0; j < depth; ++j)
                            page.at(right ? page.width - 1 - j : j, y) = uint8_t(40 + jitter(draw));
                    for (const bool transposed : {false, true}) {
                        const SheetOutline o = Trace(transposed ? Transposed(page) : page);
                        EXPECT_TRUE(o.angleTraced);
                        EXPECT_NEAR(o.angle, transposed ? -degrees : degrees, 0.05)
                            << (transposed ? "transposed, " : "") << degrees << " degrees, " << eighths
                            << "/8 px down, bottom " << (bottomPast ? "past the border" : "shown")
                            << ", marks on the " << (right ? "right" : "left") << " border's " << depth
                            << " outermost columns, rows " << from << "-" << from + rows - 1;
                    }
                }
            }
}

// A sheet running past both sides and one end of the image, a band across its whole
// width straddling that end's border, the backing showing past its other end: both ends
// show one level unlike the paper from corner to corner. The backing was the first such
// side in the order top, left, right, bottom: with the band at the top or left the band
// was taken for the backing, the sheet cut at it and the backing kept at the other end.
// Each end, a dark backing with lighter bands and a light one with a darker and a lighter
// band, the band shallower than the backing shown. (A band down a side the sheet runs past
// was taken for that column's own backing where it lay nearer the paper than the backing:
// the light backing's lighter band at the left or right.)
TEST(SheetOutline, TheBackingIsTheLevelPastTheSheetsOtherEnd)
{
    const int32_t W = 160, H = 200;
    struct Levels {
        int backing, band;
    };
    for (const Levels lv : {Levels{46, 150}, Levels{46, 100}, Levels{175, 120}, Levels{175, 205}})
        for (const int end : {kOutlineTop, kOutlineLeft, kOutlineRight, kOutlineBottom})
            for (const int32_t shown : {2, 6, 12})
                for (const int32_t gap : {shown + 4, 40}) {
                    const bool rows = end == kOutlineTop || end == kOutlineBottom;
                    const int other = rows ? kOutlineTop + kOutlineBottom - end : kOutlineLeft + kOutlineRight - end;
                    auto from = [&](int side, int32_t x, int32_t y) {
                        return side == kOutlineTop ? y : side == kOutlineLeft ? x : side == kOutlineRight ? W - 1 - x : H - 1 - y;
                    };
                    Sample s{W, H, std::vector<uint8_t>(size_t(W) * size_t(H))};
                    std::mt19937 noise(uint32_t(gap * 1000 + shown * 10 + end));
                    std::uniform_int_distribution<int> jitter(-3, 3);
                    for (int32_t y = 0; y < H; ++y)
                        for (int32_t x = 0; x < W; ++x) {
                            const int v = from(end, x, y) < shown ? lv.band : from(other, x, y) < gap ? lv.backing : 228;
                            s.at(x, y) = uint8_t(v + jitter(noise));
                        }
                    OutlineRequest r;
                    r.luma = {s.pixels.data(), W, H, W};
                    r.boxLeft = 20, r.boxTop = 20, r.boxRight = W - 20, r.boxBottom = H - 20;
                    SheetOutline o;
                    ASSERT_EQ(cdcTraceSheetOutline(r, &o, nullptr), 1);
                    const std::string at = "backing " + std::to_string(lv.backing) + ", band " + std::to_string(lv.band) +
                                           ", end " + std::to_string(end) + ", band shown " + std::to_string(shown) +
                                           ", backing shown " + std::to_string(gap);
                    EXPECT_LE(std::abs(o.backing - lv.backing), 4) << at << ": backing " << o.backing;
                    EXPECT_TRUE(o.seen[other] && !o.past[other]) << at;
                    const double edge = other == kOutlineTop || other == kOutlineLeft ? gap : (rows ? H : W) - 1 - gap;
                    EXPECT_LE(std::abs(o.line[other] - edge), 1.0) << at << ": line " << o.line[other];
                    // The end stays at the image's border (a band darker than the backing
                    // may be taken for the sheet's edge there).
                    const double border = end == kOutlineTop || end == kOutlineLeft ? 0 : (rows ? H : W) - 1;
                    EXPECT_TRUE(!o.seen[end] || o.past[end] || std::abs(o.line[end] - border) < 1.0)
                        << at << ": the end at " << o.line[end];
                }
}

}  // namespace
