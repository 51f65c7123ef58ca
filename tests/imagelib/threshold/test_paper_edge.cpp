// The paper-edge analysis's routines on small fixtures: one step of the peak search,
// the light-backing border scans and the banded paper mean.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "imagelib/threshold/engine_state.h"
#include "imagelib/threshold/orvel.h"
#include "imagelib/threshold/paper_edge.h"

namespace {

using namespace orvel;

// A triangle of `height` at `at`, falling by height / 10 a level on either side.
struct Triangle {
    int at;
    uint32_t height;
};

struct PeakStepCase {
    std::string name;
    std::vector<Triangle> shape;
    int start;
    uint32_t ref;
    uint32_t P;
    int last;
    int32_t peak, valley;
    int lastOut;
};

void PrintTo(const PeakStepCase& c, std::ostream* os) { *os << c.name; }

class PeakStep : public ::testing::TestWithParam<PeakStepCase> {};

TEST_P(PeakStep, PeakAndValley)
{
    const PeakStepCase& c = GetParam();
    uint32_t H[kHistogramBins] = {};
    for (const Triangle& t : c.shape)
        for (int d = -9; d <= 9; ++d)
            H[t.at + d] += t.height / 10 * uint32_t(10 - std::abs(d));
    int32_t peak = -1, valley = -1;
    int last = c.last;
    FindPeakStep(H, peak, valley, last, c.start, c.ref, c.P);
    EXPECT_EQ(peak, c.peak);
    EXPECT_EQ(valley, c.valley);
    EXPECT_EQ(last, c.lastOut);
}

INSTANTIATE_TEST_SUITE_P(
    PaperEdge, PeakStep,
    ::testing::Values(
        PeakStepCase{"OnePeak", {{100, 1000}}, 1, 0, 0, 0, 100, 110, 0},
        PeakStepCase{"FirstOfTwo", {{60, 500}, {200, 1000}}, 1, 0, 0, 0, 60, 70, 0},
        PeakStepCase{"StartPastTheFirst", {{60, 500}, {200, 1000}}, 71, 0, 0, 0, 200, 210, 0},
        // The first peak stays below the reference; the scan follows the histogram
        // down past it and takes the second.
        PeakStepCase{"BelowTheReference", {{60, 500}, {200, 1000}}, 1, 600, 0, 30, 200, 210, 30},
        // Peaks at 100 (1000) and 112 (1200), the first local minimum after the first
        // at 102 (800): with no noise unit it is the valley; with a depth unit of 250
        // it is too shallow and the descent climbs on to the higher peak.
        PeakStepCase{"DeepEnoughValley", {{100, 1000}, {112, 1200}}, 1, 0, 0, 0, 100, 102, 0},
        PeakStepCase{"ShallowValley", {{100, 1000}, {112, 1200}}, 1, 0, 800, 0, 112, 122, 0},
        PeakStepCase{"EmptyHistogram", {}, 1, 0, 0, 0, 1, 257, 0}),
    [](const auto& info) { return info.param.name; });

struct BorderCase {
    std::string name;
    int64_t w, h, k, m;
    uint8_t paper;
    std::vector<std::pair<int, int>> dark;
    int background, bkmin, bkmax;
    PaperRect rect;
};

void PrintTo(const BorderCase& c, std::ostream* os) { *os << c.name; }

class LightBorders : public ::testing::TestWithParam<BorderCase> {};

TEST_P(LightBorders, Rectangle)
{
    const BorderCase& c = GetParam();
    OrvelResetEngine();
    engineState().bkmin = c.bkmin;
    engineState().bkmax = c.bkmax;
    std::vector<uint8_t> sample(size_t(c.w * c.h), c.paper);
    for (auto [r, col] : c.dark)
        sample[size_t(r * c.w + col)] = 20;
    const int64_t f = 2 * c.k;
    PaperRect rect{-1, -1, -1, -1};
    ScanLightBorders(sample.data(), c.background, rect, c.w * f + 2 * c.m, c.h * f + 2 * c.m, c.k, c.m);
    EXPECT_EQ(rect.left, c.rect.left);
    EXPECT_EQ(rect.top, c.rect.top);
    EXPECT_EQ(rect.right, c.rect.right);
    EXPECT_EQ(rect.bottom, c.rect.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    PaperEdge, LightBorders,
    ::testing::Values(
        // 255 lies above the band's top of 250: every pair is content.
        BorderCase{"AllWhite", 8, 6, 1, 0, 255, {}, 255, 0, 0, {0, 0, 14, 10}},
        BorderCase{"DarkBlock", 8, 6, 1, 0, 200, {{2, 3}, {2, 4}, {2, 5}, {3, 3}, {3, 4}, {3, 5}}, 255, 0, 0,
                   {6, 4, 10, 6}},
        BorderCase{"NoContent", 8, 6, 2, 0, 200, {}, 255, 0, 0, {0, 0, 32, 24}},
        // Without an engine band the background level +-15 is the band.
        // Content in the left half only: the right side's scan stops at the middle.
        BorderCase{"OwnLevelBand", 8, 6, 1, 0, 100, {{1, 2}, {1, 3}, {2, 2}, {2, 3}}, 110, 0, 0,
                   {4, 2, 16, 4}},
        BorderCase{"PaperInsideOwnLevelBand", 8, 6, 1, 0, 100, {}, 110, 0, 0, {0, 0, 16, 12}},
        BorderCase{"EngineBand", 8, 6, 1, 0, 175, {{4, 6}, {4, 7}, {5, 6}, {5, 7}}, 200, 190, 240,
                   {0, 0, 14, 10}},
        // The margin leaves no pairs to scan: the whole margin-free page.
        BorderCase{"TooNarrow", 6, 6, 1, 1, 20, {}, 255, 0, 0, {0, 0, 12, 12}}),
    [](const auto& info) { return info.param.name; });

// A light page on a light backing takes the light path: the rectangle the border
// scans give on the sample copy, and the marked copy left equal to the sample copy.
TEST(PaperEdge, LightPageTakesTheBorderScans)
{
    OrvelResetEngine();
    const int64_t pixel = 64, line = 48, k = 1, f = 2;
    std::vector<uint8_t> page(size_t(pixel * line), 200);
    for (int64_t y = 10; y < 30; ++y)
        for (int64_t x = 12; x < 40; ++x)
            page[size_t(y * pixel + x)] = 30;
    page[size_t(20 * pixel + 50)] = 128;  // sample cell (25, 10)
    SourcePage src;
    src.data = page.data();
    src.pixel = pixel;
    src.line = line;
    src.stride = pixel;
    const int64_t w = pixel / f, h = line / f;
    std::vector<uint8_t> block(size_t(2 * w * h + 64));
    uint8_t background = 255;  // the hint: a light backing
    PaperRect rect;
    int32_t A[kPeakListSize], V[kPeakListSize];
    ASSERT_EQ(DetectPaperEdge(src, 8, block.data(), background, k, rect, 0, A, V), 0);
    EXPECT_EQ(background, 200);
    EXPECT_EQ(0, std::memcmp(block.data(), block.data() + w * h, size_t(w * h)));
    // 128 marks background in the marked copy, so a sample of 128 is kept as 127;
    // the page keeps its 128.
    EXPECT_EQ(block[size_t(10 * w + 25)], 127);
    EXPECT_EQ(page[size_t(20 * pixel + 50)], 128);
    PaperRect scanned;
    ScanLightBorders(block.data(), background, scanned, pixel, line, k, 0);
    EXPECT_EQ(rect.left, scanned.left);
    EXPECT_EQ(rect.top, scanned.top);
    EXPECT_EQ(rect.right, scanned.right);
    EXPECT_EQ(rect.bottom, scanned.bottom);
    // The dark block spans pixels 12..39 x 10..29; the scans see every second one.
    EXPECT_EQ(rect.left, 12);
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.right, 38);
    EXPECT_EQ(rect.bottom, 28);
}

struct MeanCase {
    std::string name;
    std::vector<uint8_t> rows;  // 4 x 3 page
    PaperRect rect;
    uint8_t background;
    int bkmin, bkmax;
    uint32_t count;
    uint8_t mean;
};

void PrintTo(const MeanCase& c, std::ostream* os) { *os << c.name; }

class BandedMean : public ::testing::TestWithParam<MeanCase> {};

TEST_P(BandedMean, CountAndMean)
{
    const MeanCase& c = GetParam();
    OrvelResetEngine();
    engineState().bkmin = c.bkmin;
    engineState().bkmax = c.bkmax;
    // An exact-size copy, so a read past the last row shows under ASan.
    std::vector<uint8_t> page(c.rows);
    SourcePage src;
    src.data = page.data();
    src.pixel = 4;
    src.line = 3;
    src.stride = 4;
    uint32_t hist[kBandedHistogramBins];
    uint8_t mean = 99;
    EXPECT_EQ(GetBandedPaperMean(src, c.rect, c.background, hist, mean), c.count);
    EXPECT_EQ(mean, c.mean);
    uint32_t counted = 0;
    for (uint32_t n : hist)
        counted += n;
    EXPECT_EQ(counted, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    PaperEdge, BandedMean,
    ::testing::Values(
        MeanCase{"AllInsideTheBand", {250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250},
                 {0, 0, 4, 2}, 250, 0, 0, 0, 0},
        // With no engine band and a background of 250 the band is 240..255.
        MeanCase{"OneDarkPixel", {250, 250, 250, 250, 250, 10, 250, 250, 245, 250, 250, 250},
                 {0, 0, 4, 2}, 250, 0, 0, 1, 10},
        // Band pixels between the first and the last dark one are counted too.
        MeanCase{"BandBetweenDarkEnds", {10, 250, 250, 30, 250, 250, 250, 250, 250, 250, 250, 250},
                 {0, 0, 4, 0}, 250, 0, 0, 4, 135},
        MeanCase{"EngineBand", {100, 100, 200, 100, 200, 200, 200, 200, 200, 200, 200, 200},
                 {1, 0, 4, 1}, 250, 190, 195, 3, 133},
        // A rectangle down to the page's end reads no row past it.
        MeanCase{"BottomAtThePageEnd", {250, 250, 250, 250, 250, 250, 250, 250, 250, 20, 250, 250},
                 {0, 1, 4, 3}, 250, 0, 0, 1, 20},
        MeanCase{"EmptyRectangle", {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20},
                 {2, 1, 2, 2}, 250, 0, 0, 0, 0}),
    [](const auto& info) { return info.param.name; });

// The first generation's paper mean on whole pages: a uniform fill, with blocks of
// `spot` pixels in the top-left and bottom-right corners.
struct MeanPageCase {
    std::string name;
    uint8_t fill;
    int spotSide;
    uint8_t spot;
    uint8_t hint;
    uint16_t xRes;
    uint8_t mean, light;
};

void PrintTo(const MeanPageCase& c, std::ostream* os) { *os << c.name; }

class PaperMeanOfPage : public ::testing::TestWithParam<MeanPageCase> {};

TEST_P(PaperMeanOfPage, MeanAndLightFlag)
{
    const MeanPageCase& c = GetParam();
    OrvelResetEngine();
    const int64_t pixel = 120, line = 96;
    std::vector<uint8_t> page(size_t(pixel * line), c.fill);
    for (int64_t y = 0; y < c.spotSide; ++y)
        for (int64_t x = 0; x < c.spotSide; ++x) {
            page[size_t((y + 4) * pixel + x + 4)] = c.spot;
            page[size_t((line - 5 - y) * pixel + pixel - 5 - x)] = c.spot;
        }
    SourcePage src;
    src.data = page.data();
    src.pixel = pixel;
    src.line = line;
    src.stride = pixel;
    uint8_t background = c.hint;
    PaperMean out;
    out.mean = out.light = 77;
    ASSERT_EQ(GetMean(src, 8, c.xRes, background, out), 0);
    EXPECT_EQ(out.mean, c.mean);
    EXPECT_EQ(out.light, c.light);
}

INSTANTIATE_TEST_SUITE_P(
    PaperEdge, PaperMeanOfPage,
    ::testing::Values(
        MeanPageCase{"AllBlack", 0, 0, 0, 255, 150, 0, 0},
        MeanPageCase{"AllBlackNoHint", 0, 0, 0, 0, 300, 0, 0},
        MeanPageCase{"AllWhite", 255, 0, 255, 255, 200, 255, 1},
        MeanPageCase{"LightPaper", 200, 0, 200, 255, 150, 200, 1},
        // Two dark blocks of 6 x 6 cells on the 60 x 48 grid bound the paper (cells
        // 2..56 x 2..44, of which 36 + 25 are dark): (61 x 40 + 2304 x 200) / 2365,
        // and more than 1 % at 95 or below.
        MeanPageCase{"DarkCorners", 200, 12, 40, 255, 150, 195, 0},
        // Single dark cells make no content pair: the whole grid, 2 of 2880 dark.
        MeanPageCase{"FewDarkCells", 200, 2, 40, 255, 150, 199, 1}),
    [](const auto& info) { return info.param.name; });

}  // namespace
