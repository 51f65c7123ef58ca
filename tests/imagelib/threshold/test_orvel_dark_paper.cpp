// Marks on dark paper through the first engine, as the backend calls it for lineart at
// 300 dpi: paper this dark takes the gamma curve, where thin light strokes leave only
// weak edge marks and a light tint's blurred rim sits on the edge limit.
#include "imagelib/threshold/orvel.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/imagelib/threshold/text_page.h"

namespace {

constexpr int kSide = 450;
constexpr int kPaper = 150;

struct Rect {
    int x0, y0, x1, y1;
};

struct DarkPage {
    std::vector<uint8_t> gray = std::vector<uint8_t>(size_t(kSide) * kSide, 0);
    uint32_t rng = 7;

    void fill(const Rect& r, int level)
    {
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                gray[size_t(y) * kSide + x] = uint8_t(level);
    }
    // Scanner noise of +-4 over everything drawn.
    void addNoise()
    {
        for (uint8_t& v : gray) {
            rng = rng * 1664525u + 1013904223u;
            v = uint8_t(v + int((rng >> 8) % 9) - 4);
        }
    }
};

// Blurred the way a scan blurs a printed edge: one row of the mean of both sides.
void drawTint(DarkPage& p, const Rect& r, int level)
{
    p.fill({r.x0, r.y0 - 1, r.x1, r.y0}, (kPaper + level) / 2);
    p.fill(r, level);
}

struct Feature {
    const char* name;
    void (*draw)(DarkPage&);
    std::vector<Rect> checked;  // where the black share is counted
    double leastBlack, mostBlack;
};

const Rect kTint{90, 101, 360, 360};

void thinStems(DarkPage& p)
{
    for (int x = 60; x < 400; x += 45)
        p.fill({x, 150, x + 3, 180}, 125);  // an i or l at 8 pt, light gray ink
}
// Full stops and i dots: a few pixels of light ink with no other mark near them.
void dots(DarkPage& p)
{
    for (int x = 60; x < 400; x += 45)
        p.fill({x, 150, x + 4, 154}, 120);
}
std::vector<Rect> dotCentres()
{
    std::vector<Rect> r;
    for (int x = 60; x < 400; x += 45)
        r.push_back({x + 1, 151, x + 3, 153});
    return r;
}
// Paper that lightens from dark on the left to nearly white on the right (the page
// still takes the curve), with light gray text on its light end.
constexpr int kLightTextX = 363;
void lightTextOnUnevenPaper(DarkPage& p)
{
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            p.gray[size_t(y) * kSide + x] = uint8_t(90 + 115 * x / kSide);
    for (int x = kLightTextX; x < 440; x += 21)
        p.fill({x, 150, x + 3, 180}, 160);
}
std::vector<Rect> lightStems()
{
    std::vector<Rect> r;
    for (int x = kLightTextX; x < 440; x += 21)
        r.push_back({x, 156, x + 3, 174});
    return r;
}
void streak(DarkPage& p) { p.fill({201, 0, 204, kSide}, 125); }
void tintWithText(DarkPage& p)
{
    drawTint(p, kTint, 120);
    for (int x = 120; x < 330; x += 30)
        p.fill({x, 200, x + 4, 240}, 40);
}
// An empty shaded field of a form on light paper, its gray on the level flat cells are
// painted from.
const Rect kField{40, 300, 200, 420};
void fieldAtTheFlatLevel(DarkPage& p)
{
    p.fill({0, 0, kSide, kSide}, 200);
    p.fill(kField, 126);
}
void boldStroke(DarkPage& p)
{
    // A heading's stroke close to the level the flat cells are painted from.
    for (int x = 100; x < 350; x += 60)
        p.fill({x, 150, x + 12, 250}, 112);
}

void PrintTo(const Feature& f, std::ostream* os) { *os << f.name; }

class DarkPaperLineart : public testing::TestWithParam<Feature> {};

TEST_P(DarkPaperLineart, KeepsInkAndNothingElse)
{
    const Feature& f = GetParam();
    DarkPage page;
    page.fill({0, 0, kSide, kSide}, kPaper);
    f.draw(page);
    page.addNoise();

    const int bpl = kSide / 8;
    NIDATA ni = LineartRecord(kSide, kSide, kSide, 300);
    std::vector<uint8_t> out(size_t(bpl) * kSide);
    int64_t status = 0;
    ASSERT_EQ(DoOrvel(out.data(), page.gray.data(), &ni, kSide, &status, 0), 0);

    int64_t black = 0, total = 0;
    for (const Rect& r : f.checked)
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                ++total;
                black += !((out[size_t(y) * bpl + x / 8] >> (7 - x % 8)) & 1);
            }
    const double share = double(black) / double(total);
    EXPECT_GE(share, f.leastBlack) << f.name;
    EXPECT_LE(share, f.mostBlack) << f.name;
}

std::vector<Rect> stemMiddles()
{
    std::vector<Rect> r;
    for (int x = 60; x < 400; x += 45)
        r.push_back({x, 156, x + 3, 174});
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Marks, DarkPaperLineart,
    testing::Values(Feature{"ThinStemsKeepTheirStrokes", thinStems, stemMiddles(), 0.9, 1.0},
                    Feature{"DotsKeepTheirInk", dots, dotCentres(), 0.9, 1.0},
                    Feature{"LightTextOnTheLightEndOfUnevenPaper", lightTextOnUnevenPaper, lightStems(), 0.9, 1.0},
                    Feature{"StreakDownThePageStaysWhite", streak, {{201, 60, 204, 390}}, 0.0, 0.05},
                    Feature{"TintRimDrawsNoLine", tintWithText, {{kTint.x0 + 6, kTint.y0 - 4, kTint.x1 - 6, kTint.y0 + 4}}, 0.0, 0.01},
                    Feature{"TextOnTheTintStaysBlack", tintWithText, {{120, 204, 124, 236}, {240, 204, 244, 236}}, 0.95, 1.0},
                    Feature{"FieldAtTheFlatLevelHasNoSpeckle", fieldAtTheFlatLevel, {{kField.x0 + 6, kField.y0 + 6, kField.x1 - 6, kField.y1 - 6}}, 0.0, 0.03},
                    Feature{"BoldStrokeKeepsItsEdges", boldStroke, {{100, 155, 102, 245}, {340, 155, 342, 245}}, 0.95, 1.0}),
    [](const testing::TestParamInfo<Feature>& info) { return std::string(info.param.name); });

}  // namespace
