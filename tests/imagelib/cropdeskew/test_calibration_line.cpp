// The calibration line of a dark backing at 300 dpi (e01 3, e04 12, e12 36, e20 60, e40
// 120): where it is found and marked, and the fill strengths measured on the document rows
// that cross it.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/calibration_line.h"
#include "tests/imagelib/cropdeskew/column_flags.h"
#include "tests/imagelib/cropdeskew/edge_test_image.h"

namespace {

constexpr int kW = 800, kH = 600, kRes = 300, kBg = 30, kLumDiff = 20;

// A dark backing with a bright line at columns x0 .. x1 over the first 36 rows (the
// profile), then document rows of `left` / `right` beside the line and `line` on it.
TestPlane LineStrip(int x0, int x1, int left = 150, int line = 162, int right = 150)
{
    TestPlane s(kW, kH, kBg);
    s.fill(0, 36, x0, x1 + 1, 120);
    s.fill(36, kH, 0, x0, uint8_t(left));
    s.fill(36, kH, x0, x1 + 1, uint8_t(line));
    s.fill(36, kH, x1 + 1, kW, uint8_t(right));
    return s;
}

struct Found {
    std::vector<uint8_t> marks, strengths;
    ColumnFlags columns{kW, kRes};
    Found() : marks(kH, 0), strengths(kW, 0) {}
};

void Detect(const TestPlane& s, Found& f, int fill = 1)
{
    cdcDetectBGCalibrationLine(fill, nullptr, s.px.data(), f.columns.flags, f.columns.map, f.marks.data(),
                               f.strengths.data(), 8, 1, 0, kW, kH, 0, s.step, kRes, kRes, kBg, kLumDiff);
}

TEST(CalibrationLine, MarkedColumnsReadTheBackingBeside)
{
    const TestPlane s = LineStrip(390, 399);
    Found f;
    Detect(s, f, 0);
    for (int x = 0; x < kW; ++x) EXPECT_EQ(f.columns.flags[x], (x >= 387 && x <= 402) ? 0 : 255) << x;
    for (int x = 387; x <= 402; ++x) EXPECT_NE(f.columns.flags[f.columns.map[x]], 0) << x;
    EXPECT_EQ(f.columns.map[387], 386);
    EXPECT_EQ(f.columns.map[402], 403);
    EXPECT_EQ(f.strengths, std::vector<uint8_t>(kW, 0));  // no fill asked
}

TEST(CalibrationLine, LinesLeftAloneWhenOffCentreOrWide)
{
    // Left edge 61 columns left of the centre; a line 72 columns (0.24 inch) wide.
    for (const auto& [x0, x1] : {std::pair{339, 350}, std::pair{364, 435}}) {
        const TestPlane s = LineStrip(x0, x1);
        Found f;
        Detect(s, f);
        EXPECT_EQ(f.columns.badCount(), 0) << x0;
        EXPECT_EQ(f.strengths, std::vector<uint8_t>(kW, 0)) << x0;
    }
}

TEST(CalibrationLine, FillStrengthFromTheLinesExcess)
{
    struct Case {
        int left, line, right, strength;
    };
    const Case cases[] = {
        {150, 162, 150, 4},  // 12 above both sides
        {150, 170, 150, 3},  // 20 above both
        {140, 150, 144, 5},  // 10 above one side, 6 above the other
        {150, 152, 150, 0},  // 2 above: no fill
        {130, 170, 150, 0},  // sides 20 apart: no fill
    };
    for (const Case& c : cases) {
        const TestPlane s = LineStrip(390, 399, c.left, c.line, c.right);
        Found f;
        Detect(s, f);
        EXPECT_EQ(f.strengths[395], c.strength) << c.line;
        EXPECT_EQ(f.marks, std::vector<uint8_t>(kH, c.strength ? 255 : 0)) << c.line;
    }
}

TEST(CalibrationLine, StrengthBandsGrowOutwards)
{
    const TestPlane s = LineStrip(390, 399, 140, 150, 144);  // strength 5
    Found f;
    Detect(s, f);
    for (int x = 380; x < 410; ++x) {
        int expected = 0;
        if (x >= 393 && x <= 396) expected = 5;                                         // the core
        else if ((x >= 390 && x <= 392) || (x >= 397 && x <= 399)) expected = 6;  // the line's outer columns
        else if ((x >= 387 && x <= 389) || (x >= 400 && x <= 402)) expected = 7;  // just outside
        EXPECT_EQ(f.strengths[x], expected) << x;
    }
}

TEST(CalibrationLine, TooSmallOrBrightBackingsChangeNothing)
{
    const TestPlane s = LineStrip(390, 399);
    Found f;
    // 239 lines is under 0.8 inch; a difference of -9 leaves nothing to tell.
    cdcDetectBGCalibrationLine(1, nullptr, s.px.data(), f.columns.flags, f.columns.map, f.marks.data(),
                               f.strengths.data(), 8, 1, 0, kW, 239, 0, s.step, kRes, kRes, kBg, kLumDiff);
    cdcDetectBGCalibrationLine(1, nullptr, s.px.data(), f.columns.flags, f.columns.map, f.marks.data(),
                               f.strengths.data(), 8, 1, 0, kW, kH, 0, s.step, kRes, kRes, kBg, -9);
    EXPECT_EQ(f.columns.badCount(), 0);
    EXPECT_EQ(f.strengths, std::vector<uint8_t>(kW, 0));
}

}  // namespace
