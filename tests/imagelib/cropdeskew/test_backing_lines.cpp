// Line-pair background lines and the backing rows of a first strip, on gray and colour
// strips. Buffers are exact-size so ASan sees any read past a pixel or row.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imagelib/cropdeskew/background_rows.h"
#include "imagelib/cropdeskew/line_pair_background.h"
#include "tests/imagelib/cropdeskew/edge_test_image.h"

namespace {

// A gray strip: the backing (value per column from `backing`) down to row `docRow`, a
// dark document below.
TestPlane Strip(int width, int height, int docRow, int (*backing)(int), uint8_t doc = 30)
{
    TestPlane s(width, height, doc, 0);
    for (int y = 0; y < docRow; ++y)
        for (int x = 0; x < width; ++x) s.at(y, x) = uint8_t(backing(x));
    return s;
}

int Flat(int) { return 200; }
int Striped(int x) { return x % 2 ? 60 : 200; }
int Ramp(int x) { return 120 + x % 5; }

TEST(LinePairsBackground, MeanPerColumnAndTooFewRows)
{
    TestPlane s = Strip(10, 20, 20, Ramp);
    s.fill(4, 8, 0, 10, 0);  // rows outside the range do not count
    std::vector<int32_t> line(10, 0);
    ASSERT_EQ(cdcGetLinePairsBackground(line.data(), 10, s.data(), 8, 1, 0, 20, s.step, 100, 100, 10, 5), 1);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(line[x], Ramp(x)) << x;
    // 0.04 inch at 100 dpi is 4 rows: 3 rows leave the caller's line alone.
    std::vector<int32_t> kept(10, 7);
    EXPECT_EQ(cdcGetLinePairsBackground(kept.data(), 10, s.data(), 8, 1, 0, 20, s.step, 100, 100, 10, 3), 103);
    EXPECT_EQ(kept, std::vector<int32_t>(10, 7));
    EXPECT_EQ(cdcGetLinePairsBackground(kept.data(), 10, s.data(), 8, 1, 0, 20, 9, 100, 100, 10, 5), -2);
    EXPECT_EQ(cdcGetLinePairsBackground(kept.data(), 10, s.data(), 8, 2, 0, 20, s.step, 100, 100, 10, 5), -4);
}

struct CompensateCase {
    const char* name;
    int departedRows;  // rows of steady drift before the document
    bool measured;
};

class CompensateLinePairs : public ::testing::TestWithParam<CompensateCase> {};

// 100 dpi, 50 columns: a trigger needs 5 drifting columns, the document 40 changing
// columns, a measurement 20 collected rows (14 at least when the document comes first).
TEST_P(CompensateLinePairs, MeasuresDriftOnlyWhenItLastsBeforeTheDocument)
{
    const CompensateCase& c = GetParam();
    TestPlane s = Strip(50, 60, c.departedRows, Ramp);
    std::vector<int32_t> stored(50, 100), out(50, -1);
    ASSERT_EQ(cdcCompensateLinePairsBg(stored.data(), out.data(), s.data(), 8, 1, 0, 50, 60, s.step, 100, 100, 8,
                                       11),
              1);
    for (int x = 0; x < 50; ++x) EXPECT_EQ(out[x], c.measured ? Ramp(x) : 100) << x;
}

INSTANTIATE_TEST_SUITE_P(Drift, CompensateLinePairs,
                         ::testing::Values(CompensateCase{"Lasting", 40, true},
                                           CompensateCase{"DocumentFirst", 6, false}),
                         [](const auto& info) { return info.param.name; });

TEST(CompensateLinePairsRules, SteadyBackingKeepsStoredLine)
{
    TestPlane s = Strip(50, 60, 60, Ramp);
    std::vector<int32_t> stored(50), out(50, -1);
    for (int x = 0; x < 50; ++x) stored[x] = Ramp(x);
    ASSERT_EQ(cdcCompensateLinePairsBg(stored.data(), out.data(), s.data(), 8, 1, 0, 50, 60, s.step, 100, 100, 8, 11),
              1);
    EXPECT_EQ(out, stored);
    EXPECT_EQ(cdcCompensateLinePairsBg(stored.data(), out.data(), s.data(), 8, 1, 0, 50, 6, s.step, 100, 100, 8, 11),
              103);
}

TEST(CompensateLinePairsRules, ColourStripMeasuredPerColumn)
{
    const int w = 50, h = 60;
    std::vector<uint8_t> rgb(size_t(w) * 3 * h, 20);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) rgb[(size_t(y) * w + x) * 3 + c] = uint8_t(Ramp(x));
    std::vector<int32_t> stored(w, 100), out(w, -1);
    ASSERT_EQ(cdcCompensateLinePairsBg(stored.data(), out.data(), rgb.data(), 8, 3, 3, w, h, w * 3, 100, 100, 8, 11), 1);
    for (int x = 0; x < w; ++x) EXPECT_EQ(out[x], Ramp(x)) << x;
}

TEST(BgCompensatedLine, BandsAndFades)
{
    // 400 columns at 100 dpi: bands [0, 70), [175, 225), [330, 400).
    TestPlane s(400, 4, 100, 0);
    std::vector<int32_t> line(400, -1);
    ASSERT_EQ(cdcGetBgCompensatedLine(line.data(), 400, s.data(), 8, 1, 0, 4, 400, 100, 100, 164), 1);
    EXPECT_EQ(line[6], 64);  // the left band's last 63 columns fade towards the gap
    EXPECT_EQ(line[7], 63);
    EXPECT_EQ(line[69], 1);
    EXPECT_EQ(line[100], 0);
    EXPECT_EQ(line[200], 64);  // the centre band does not fade
    EXPECT_EQ(line[330], 1);
    EXPECT_EQ(line[392], 63);
    EXPECT_EQ(line[393], 64);
}

TEST(LinePairTest, StripesAcrossWithoutChangeDown)
{
    int32_t isLp = -1;
    TestPlane striped = Strip(40, 6, 6, Striped);
    ASSERT_EQ(cdcIsLinePairsBGImage(striped.data(), 8, 1, 0, 40, 6, striped.step, 100, 100, &isLp), 1);
    EXPECT_EQ(isLp, 1);
    TestPlane flat = Strip(40, 6, 6, Flat);
    ASSERT_EQ(cdcIsLinePairsBGImage(flat.data(), 8, 1, 0, 40, 6, flat.step, 100, 100, &isLp), 1);
    EXPECT_EQ(isLp, 0);
    // Stripes that also change down the page are a document, not a backing.
    TestPlane moving = Strip(40, 6, 6, Striped);
    for (int y = 1; y < 6; y += 2) moving.fill(y, y + 1, 0, 40, 128);
    ASSERT_EQ(cdcIsLinePairsBGImage(moving.data(), 8, 1, 0, 40, 6, moving.step, 100, 100, &isLp), 1);
    EXPECT_EQ(isLp, 0);
    isLp = -1;
    EXPECT_EQ(cdcIsLinePairsBGImage(striped.data(), 8, 1, 0, 40, 3, striped.step, 100, 100, &isLp), 103);
    EXPECT_EQ(isLp, 0);
}

struct PlateCase {
    int dpi;
    int amplitude;  // of the stripes about 110; 0 for a plain plate with a faint texture
    bool linePair;
};

class LinePairPlate : public ::testing::TestWithParam<PlateCase> {};

// A plate of 75 line pairs an inch, softened by the optics to +-18, as the sensor sees it
// at each resolution (2 inches wide, 0.3 inch of rows). At 600 dpi a pair spans 8 pixels
// and neighbours differ by about 10: the plate was taken for a plain backing and the
// crop's borders searched on its stripes, 320-510 px outside the sheet.
TEST_P(LinePairPlate, StripesOfTheSamePitchAtEveryResolution)
{
    const PlateCase& c = GetParam();
    const int width = 2 * c.dpi, rows = int(0.3 * c.dpi);
    TestPlane plate(width, rows, 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            const double stripes = c.amplitude * std::cos(2 * 3.14159265358979 * x * 75.0 / c.dpi);
            const int texture = c.amplitude ? 0 : (x * 7 + y * 13) % 9 - 4;
            plate.at(y, x) = uint8_t(std::lround(110 + stripes + texture));
        }
    int32_t isLp = -1;
    ASSERT_EQ(cdcIsLinePairsBGImage(plate.data(), 8, 1, 0, width, rows, plate.step, c.dpi, c.dpi, &isLp), 1);
    EXPECT_EQ(isLp, c.linePair ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, LinePairPlate,
                         ::testing::Values(PlateCase{200, 18, true}, PlateCase{400, 18, true},
                                           PlateCase{600, 18, true}, PlateCase{1200, 18, true},
                                           PlateCase{600, 0, false}),
                         [](const auto& info) {
                             return std::to_string(info.param.dpi) + (info.param.amplitude ? "Dpi" : "DpiPlain");
                         });

// 100 dpi: at least 4 rows (and 6), dips deeper than 10 rows below their neighbours.
TEST(BackgroundRows, DepthAndSpotRepair)
{
    TestPlane s = Strip(60, 40, 25, Flat);
    s.fill(2, 25, 17, 18, 30);  // a spot line cuts column 17 at row 2
    std::vector<uint8_t> bg(size_t(60) * 30, 0);
    int32_t lines = -1;
    ASSERT_EQ(cdcGetBackground(s.data(), bg.data(), 60, 40, 8, 1, 0, s.step, 100, 100, 30, 60, 18, &lines), 1);
    EXPECT_EQ(lines, 25 - 2 - 3);  // row 23 against row 25, less the offset of 3
    for (int y = 0; y < lines; ++y) EXPECT_EQ(bg[size_t(y) * 60 + 17], 200) << y;
}

TEST(BackgroundRows, SearchDepthLimitsAndFailures)
{
    TestPlane s = Strip(60, 40, 40, Flat);
    std::vector<uint8_t> bg(size_t(60) * 40, 0);
    int32_t lines = -1;
    ASSERT_EQ(cdcGetBackground(s.data(), bg.data(), 60, 40, 8, 1, 0, s.step, 100, 100, 12, 60, 18, &lines), 1);
    EXPECT_EQ(lines, 12);
    ASSERT_EQ(cdcGetBackground(s.data(), bg.data(), 60, 40, 8, 1, 0, s.step, 100, 100, 90, 60, 18, &lines), 1);
    EXPECT_EQ(lines, 40);
    // More than 30 % of the columns cut short: no background.
    TestPlane spots = Strip(60, 40, 40, Flat);
    for (int x = 1; x < 60; x += 3) spots.fill(1, 40, x, x + 1, 30);
    EXPECT_EQ(cdcGetBackground(spots.data(), bg.data(), 60, 40, 8, 1, 0, s.step, 100, 100, 30, 60, 18, &lines), 103);
    EXPECT_EQ(lines, 0);
    // A document right at the top.
    TestPlane doc = Strip(60, 40, 3, Flat);
    EXPECT_EQ(cdcGetBackground(doc.data(), bg.data(), 60, 40, 8, 1, 0, doc.step, 100, 100, 30, 60, 18, &lines), 103);
    EXPECT_EQ(lines, 0);
}

// A three-byte pixel cannot carry the four-byte channel orders: every reader refuses it
// before touching a byte past the pixel.
TEST(ThreeChannelFourByteOrders, RefusedEverywhere)
{
    const int w = 8, h = 12;
    std::vector<uint8_t> rgb(size_t(w) * 3 * h, 200);
    std::vector<uint8_t> bg(size_t(w) * 3 * h, 0);
    std::vector<int32_t> line(w, 0), out(w, 0);
    for (int seq : {2, 4, 5}) {
        int32_t flag = -1, lines = -1;
        EXPECT_EQ(cdcIsLinePairsBGImage(rgb.data(), 8, 3, seq, w, h, w * 3, 100, 100, &flag), -4) << seq;
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(cdcGetBackground(rgb.data(), bg.data(), w, h, 8, 3, seq, w * 3, 100, 100, 8, w * 3, 18, &lines), -4);
        EXPECT_EQ(lines, 0);
        EXPECT_EQ(cdcGetLinePairsBackground(line.data(), w, rgb.data(), 8, 3, seq, h, w * 3, 100, 100, 0, h), -4);
        EXPECT_EQ(cdcCompensateLinePairsBg(line.data(), out.data(), rgb.data(), 8, 3, seq, w, h, w * 3, 100, 100, 4, 11),
                  -4);
        EXPECT_EQ(cdcGetBgCompensatedLine(out.data(), w, rgb.data(), 8, 3, seq, h, w * 3, 100, 100, 128), -4);
    }
    // The same orders on four-byte pixels are fine.
    std::vector<uint8_t> rgba(size_t(w) * 4 * h, 200);
    int32_t flag = -1;
    EXPECT_EQ(cdcIsLinePairsBGImage(rgba.data(), 8, 4, 5, w, h, w * 4, 100, 100, &flag), 1);
}

}  // namespace
