// The generator's truth against geometry worked by hand, and against the pixels it drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/pages/synth/feeder_placement.h"
#include "tests/pages/synth/page_families.h"
#include "tests/pages/synth/page_files.h"

using namespace pelvox::synth;

namespace {

Placement FiveDegrees()
{
    Placement p;
    p.canvasWidth = 1000;
    p.canvasHeight = 800;
    p.centre = {500, 400};
    p.angleDegrees = 5;
    return p;
}

}  // namespace

TEST(PageTruth, SheetTurnedFiveDegreesHasItsCornersWhereTrigonometryPutsThem)
{
    // A 200 x 100 sheet about (500, 400): corner = centre + R(5 deg) (+-100, +-50).
    const Quad q = SheetCorners(FiveDegrees(), 200, 100);
    const double expected[4][2] = {
        {404.7384, 341.4746}, {603.9775, 358.9057}, {595.2616, 458.5254}, {396.0225, 441.0943}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q[i].x, expected[i][0], 1e-3) << "corner " << i;
        EXPECT_NEAR(q[i].y, expected[i][1], 1e-3) << "corner " << i;
    }
}

TEST(PageTruth, DrawnSheetEndsAtItsTrueCorners)
{
    Sheet sheet{ColourImage(200, 100, 250, 250, 250), Plane(200, 100)};
    const Placement p = FiveDegrees();
    const PlacedSheet placed = PlaceOnFeeder(sheet, p);
    for (const Point& c : placed.corners) {
        // Three pixels from the corner towards the centre is paper; three beyond is backing.
        const double dx = p.centre.x - c.x, dy = p.centre.y - c.y, len = std::hypot(dx, dy);
        const int ix = int(c.x + 3 * dx / len), iy = int(c.y + 3 * dy / len);
        const int ox = int(c.x - 3 * dx / len), oy = int(c.y - 3 * dy / len);
        EXPECT_GT(placed.image.px(ix, iy)[0], 200.f);
        EXPECT_LT(placed.image.px(ox, oy)[0], 40.f);
    }
}

TEST(PageTruth, InkMaskLiesOnTheDarkPixels)
{
    for (int index : {0, 1}) {   // plain white paper, then tinted with box and stamp
        const GeneratedPage page = MakePage({Family::kBinarise, 7, index, true});
        ASSERT_FALSE(page.colour && page.pixels.size() != size_t(page.width) * page.height * 3);
        const auto& mask = page.masks.at(0).second;
        const int ch = page.colour ? 3 : 1;
        double ink = 0, ground = 0;
        size_t inkCount = 0;
        for (size_t i = 0; i < mask.size(); ++i) {
            (mask[i] ? ink : ground) += page.pixels[i * ch];
            inkCount += mask[i];
        }
        ASSERT_GT(inkCount, 1000u);
        EXPECT_LT(ink / inkCount, 0.5 * ground / (mask.size() - inkCount)) << "page " << index;
    }
}

TEST(PageTruth, DeskewPageCornersEncloseTheSheetSize)
{
    for (int index = 0; index < 5; ++index) {
        const GeneratedPage page = MakePage({Family::kDeskew, 3, index, true});
        KeyValues truth(page.truth.begin(), page.truth.end());
        const std::vector<double> c = Numbers(truth.at("corners")), out = Numbers(truth.at("output"));
        ASSERT_EQ(c.size(), 8u);
        EXPECT_NEAR(std::hypot(c[2] - c[0], c[3] - c[1]), out[0], 1e-2);
        EXPECT_NEAR(std::hypot(c[6] - c[0], c[7] - c[1]), out[1], 1e-2);
        EXPECT_NEAR(std::atan2(c[3] - c[1], c[2] - c[0]) * 180 / M_PI, std::stod(truth.at("angle")), 1e-3);
        for (int i = 0; i < 8; i += 2) {   // the backing shows all round
            EXPECT_GT(c[i], 0);
            EXPECT_LT(c[i], page.width);
            EXPECT_GT(c[i + 1], 0);
            EXPECT_LT(c[i + 1], page.height);
        }
    }
}

TEST(PageTruth, SamePageTwiceIsByteIdentical)
{
    for (Family f : {Family::kDeskew, Family::kBinarise}) {
        const GeneratedPage a = MakePage({f, 11, 3, true}), b = MakePage({f, 11, 3, true});
        EXPECT_EQ(a.pixels, b.pixels);
        EXPECT_EQ(a.truth, b.truth);
        EXPECT_EQ(a.masks, b.masks);
        EXPECT_NE(a.pixels, MakePage({f, 12, 3, true}).pixels);
    }
}

TEST(PageTruth, EachHoleCentreLandsOnItsMaskWhereTheBackingShows)
{
    // Black backing (index 0 of the cycle) so that a hole is dark on the delivered page.
    const GeneratedPage page = MakePage({Family::kPunchHoles, 9, 0, true});
    KeyValues truth(page.truth.begin(), page.truth.end());
    const auto& mask = page.masks.at(0).second;
    const int ch = page.colour ? 3 : 1;
    int holes = 0;
    for (int i = 0; truth.count("hole." + std::to_string(i)); ++i, ++holes) {
        const std::vector<double> h = Numbers(truth.at("hole." + std::to_string(i)));
        const size_t at = size_t(h[1]) * page.width + size_t(h[0]);
        EXPECT_EQ(mask[at], 1) << "hole " << i;
        EXPECT_LT(page.pixels[at * ch], 90) << "hole " << i;
        // Just beyond the rim the sheet is there again.
        const size_t past = size_t(h[1]) * page.width + size_t(h[0] + h[2] + 3);
        EXPECT_EQ(mask[past], 0);
        EXPECT_GT(page.pixels[past * ch], 150);
    }
    EXPECT_EQ(holes, 2);   // an A6 sheet takes two
}

TEST(PageTruth, BlankFlagFollowsTheContent)
{
    for (int index = 0; index < 6; ++index) {
        const GeneratedPage page = MakePage({Family::kBlank, 2, index, true});
        KeyValues truth(page.truth.begin(), page.truth.end());
        EXPECT_EQ(truth.at("blank") == "1", truth.at("content") == "nothing") << page.name;
        EXPECT_EQ(truth.at("blank"), index % 2 == 0 ? "1" : "0");
    }
}

TEST(PageTruth, QuarterTurnsMoveCornersClockwise)
{
    // 3 x 2 image; the top left pixel is marked.
    ColourImage img(3, 2, 0, 0, 0);
    img.px(0, 0)[0] = 255;
    const struct {
        int quarters, width, height, x, y;
    } cases[] = {{0, 3, 2, 0, 0}, {1, 2, 3, 1, 0}, {2, 3, 2, 2, 1}, {3, 2, 3, 0, 2}, {-1, 2, 3, 0, 2}};
    for (const auto& c : cases) {
        const ColourImage t = TurnQuarters(img, c.quarters);
        ASSERT_EQ(t.width, c.width);
        ASSERT_EQ(t.height, c.height);
        EXPECT_EQ(t.px(c.x, c.y)[0], 255.f) << c.quarters << " quarter turns";
    }
}

TEST(PageTruth, FlatbedDocumentsLieApartWithTheirOwnAngles)
{
    const GeneratedPage page = MakePage({Family::kMultiDocument, 1, 0, true});
    KeyValues truth(page.truth.begin(), page.truth.end());
    const int n = std::stoi(truth.at("documents"));
    ASSERT_GE(n, 2);
    std::vector<std::vector<double>> docs;
    for (int i = 0; i < n; ++i) {
        docs.push_back(Numbers(truth.at("document." + std::to_string(i))));
        const std::vector<double>& c = docs.back();
        EXPECT_NEAR(std::atan2(c[3] - c[1], c[2] - c[0]) * 180 / M_PI, std::stod(truth.at("angle." + std::to_string(i))), 1e-3);
    }
    // No corner of one document falls inside another's bounding box.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (i == j) continue;
            double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
            for (int k = 0; k < 8; k += 2) {
                x0 = std::min(x0, docs[j][k]), x1 = std::max(x1, docs[j][k]);
                y0 = std::min(y0, docs[j][k + 1]), y1 = std::max(y1, docs[j][k + 1]);
            }
            for (int k = 0; k < 8; k += 2)
                EXPECT_FALSE(docs[i][k] > x0 && docs[i][k] < x1 && docs[i][k + 1] > y0 && docs[i][k + 1] < y1) << i << " in " << j;
        }
}

namespace {

// Gray levels of the page along the segment (x0 y0 x1 y1) moved by (dx, dy), from a tenth
// to nine tenths of its length, sorted: the middle one is the line's level past any text.
std::vector<int> LevelsAlong(const GeneratedPage& page, const std::vector<double>& s, double dx, double dy)
{
    const int ch = page.colour ? 3 : 1;
    std::vector<int> levels;
    for (double t = 0.1; t <= 0.9; t += 0.005) {
        const int x = int(s[0] + t * (s[2] - s[0]) + dx), y = int(s[1] + t * (s[3] - s[1]) + dy);
        levels.push_back(page.pixels[(size_t(y) * page.width + x) * ch]);
    }
    std::sort(levels.begin(), levels.end());
    return levels;
}

int MedianAlong(const GeneratedPage& page, const std::vector<double>& s, double dx, double dy)
{
    const std::vector<int> levels = LevelsAlong(page, s, dx, dy);
    return levels[levels.size() / 2];
}

}  // namespace

TEST(PageTruth, PerforationRowsLieOnTheDrawnCuts)
{
    const GeneratedPage page = MakePage({Family::kFanFold, 4, 1, true});
    KeyValues truth(page.truth.begin(), page.truth.end());
    const int rows = std::stoi(truth.at("perforations"));
    ASSERT_GE(rows, 1);
    for (int i = 0; i < rows; ++i) {
        const std::vector<double> row = Numbers(truth.at("perforation." + std::to_string(i)));
        // The cuts darken the paper on the row, not a few pixels off it.
        const int on = MedianAlong(page, row, 0, 0), off = MedianAlong(page, row, 0, 5);
        EXPECT_LT(on, off - 15) << "row " << i;
    }
}

TEST(PageTruth, BookShadowDeepestOnTheBindingAndFadedOnItsLines)
{
    const GeneratedPage page = MakePage({Family::kBook, 6, 0, true});
    KeyValues truth(page.truth.begin(), page.truth.end());
    const std::vector<double> binding = Numbers(truth.at("binding")), left = Numbers(truth.at("shadow.left")),
                              right = Numbers(truth.at("shadow.right"));
    const double depth = std::stod(truth.at("shadow.depth"));
    const double reach = right[0] - binding[0];
    // Paper well away from the shadow on both sides, read past the text.
    const double paper = 0.5 * (MedianAlong(page, binding, -3 * reach, 0) + MedianAlong(page, binding, 3 * reach, 0));
    EXPECT_NEAR(MedianAlong(page, binding, 0, 0), paper * (1 - depth), 12);
    for (const auto* line : {&left, &right}) EXPECT_NEAR(MedianAlong(page, *line, 0, 0), paper * 0.9, 8);
}

namespace {

// The bars met walking into the page from the middle of edge (a, b) towards the middle of
// the opposite edge (c, d), over the first `reach` pixels: "1" for a wide bar, "0" for a
// narrow one.
std::string BarsInward(const GeneratedPage& page, Point a, Point b, Point c, Point d, double reach)
{
    const Point from{(a.x + b.x) / 2, (a.y + b.y) / 2}, to{(c.x + d.x) / 2, (c.y + d.y) / 2};
    const double len = std::hypot(to.x - from.x, to.y - from.y);
    const int ch = page.colour ? 3 : 1;
    std::string bars;
    int run = 0;
    for (double t = 0; t < reach; t += 1) {
        const int x = int(from.x + (to.x - from.x) * t / len), y = int(from.y + (to.y - from.y) * t / len);
        const bool dark = page.pixels[(size_t(y) * page.width + x) * ch] < 100;
        if (dark) ++run;
        if (!dark && run > 0) {
            bars += run > 0.09 * page.dpi ? '1' : '0';
            run = 0;
        }
    }
    return bars;
}

}  // namespace

TEST(PageTruth, PatchBarsReadTheSameFromTopAndBottomEdges)
{
    for (int index : {1, 6}) {   // codes 2 (1001) and 7 (1110)
        const GeneratedPage page = MakePage({Family::kPatchCode, 8, index, true});
        KeyValues truth(page.truth.begin(), page.truth.end());
        const std::vector<double> c = Numbers(truth.at("corners"));
        const Point tl{c[0], c[1]}, tr{c[2], c[3]}, br{c[4], c[5]}, bl{c[6], c[7]};
        const double reach = 1.5 * page.dpi;   // margin and four bars, short of the side bars
        EXPECT_EQ(BarsInward(page, tl, tr, bl, br, reach), truth.at("patch.bars")) << "top, index " << index;
        EXPECT_EQ(BarsInward(page, bl, br, tl, tr, reach), truth.at("patch.bars")) << "bottom, index " << index;
    }
}

namespace {

// The page's level at fraction t along the pattern's top line (x0 y0 x1 y1), `depth`
// inches below it, square to the line.
int LevelBelowPattern(const GeneratedPage& page, const std::vector<double>& s, double t, double depth)
{
    const double len = std::hypot(s[2] - s[0], s[3] - s[1]), d = depth * page.dpi;
    const double x = s[0] + t * (s[2] - s[0]) - d * (s[3] - s[1]) / len, y = s[1] + t * (s[3] - s[1]) + d * (s[2] - s[0]) / len;
    return page.pixels[(size_t(y) * page.width + size_t(x)) * (page.colour ? 3 : 1)];
}

}  // namespace

TEST(PageTruth, CarrierPatternLiesBetweenItsEndsInItsOrder)
{
    // Bar layout 5 stored and mirrored: the bright cells of its first row, 0.236 in down.
    const std::vector<int> stored = {6, 28, 50}, mirrored = {17, 39, 61};
    for (int index : {0, 1}) {
        const GeneratedPage page = MakePage({Family::kCarrierSheet, 3, index, true});
        KeyValues truth(page.truth.begin(), page.truth.end());
        ASSERT_EQ(truth.at("carrier.type"), "5");
        const std::vector<double> line = Numbers(truth.at("carrier.pattern"));
        std::vector<int> bright;
        for (int cell = 0; cell < 68; ++cell)
            if (LevelBelowPattern(page, line, (cell + 0.5) / 68, 0.236) > 150) bright.push_back(cell);
        EXPECT_EQ(bright, truth.at("carrier.invert") == "1" ? mirrored : stored) << "index " << index;
    }
    // A solid band: dark from end to end, the clear sleeve just past either end.
    const GeneratedPage band = MakePage({Family::kCarrierSheet, 3, 4, true});
    KeyValues truth(band.truth.begin(), band.truth.end());
    EXPECT_EQ(truth.at("carrier.type"), "3");
    const std::vector<double> line = Numbers(truth.at("carrier.pattern"));
    for (double t = 0.01; t < 1; t += 0.049) EXPECT_LT(LevelBelowPattern(band, line, t, 0.25), 60) << t;
    for (double t : {-0.02, 1.02}) EXPECT_GT(LevelBelowPattern(band, line, t, 0.25), 150) << t;
}
