// Edge flags of the 100-dpi sample image on synthetic steps.
#include <gtest/gtest.h>

#include <cmath>

#include "imagelib/cropdeskew/edge_map.h"
#include "tests/imagelib/cropdeskew/edge_test_image.h"

namespace {

struct Backing {
    int valid = 0, use = 0, value = 0, left = 0, right = 0, linePair = 0;
    const int32_t* line = nullptr;
    const int32_t* lineCom = nullptr;
};

int Edges(TestPlane& src, TestPlane& map, int lumDiff, int lumVDiff, int horizontal, int sideRange,
          const Backing& b = {}, int uniform = 1)
{
    return cdcGetDocEdges(b.use, horizontal, uniform, sideRange, src.data(), src.width, src.height, src.step,
                          map.data(), map.width, map.height, map.step, b.valid, b.value, lumDiff, lumVDiff, b.left,
                          b.right, b.linePair, b.line, b.lineCom);
}

// A horizontal step between rows 9 and 10: |3 × step| against the middle (34) and high
// (43) thresholds of a luminance difference of 18.
struct StepCase {
    const char* name;
    int step;
    uint8_t flag;
};

class VerticalStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(VerticalStep, GradesTheChange)
{
    const StepCase& c = GetParam();
    TestPlane src(21, 20, 150), map(21, 20, 0);
    src.fill(10, 20, 0, 21, uint8_t(150 - c.step));
    ASSERT_EQ(Edges(src, map, 18, 18, 0, 2), 1);
    for (int x : {0, 1, 10, 19, 20}) {
        EXPECT_EQ(map.at(9, x), x < 2 || x > 18 ? (c.flag == kEdgeStrong ? c.flag : 0) : c.flag) << x;
        EXPECT_EQ(map.at(10, x), map.at(9, x)) << x;
        EXPECT_EQ(map.at(8, x), 0) << x;
        EXPECT_EQ(map.at(0, x), 0) << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, VerticalStep,
                         ::testing::Values(StepCase{"Strong", 100, kEdgeStrong}, StepCase{"Weak", 12, kEdgeWeak},
                                           StepCase{"BelowMiddle", 11, 0}),
                         [](const auto& info) { return info.param.name; });

TEST(DocEdges, AcrossChangesOnlyInMainBandAndWhenAsked)
{
    TestPlane src(40, 12, 200), map(40, 12, 0);
    src.fill(0, 12, 10, 40, 100);  // a vertical step between columns 9 and 10
    ASSERT_EQ(Edges(src, map, 18, 18, 1, 2), 1);
    EXPECT_EQ(map.at(5, 9), kEdgeStrong);
    EXPECT_EQ(map.at(5, 10), kEdgeStrong);
    EXPECT_EQ(map.at(5, 12), 0);
    EXPECT_EQ(map.at(0, 9), 0);

    TestPlane off(40, 12, 0);
    ASSERT_EQ(Edges(src, off, 18, 18, 0, 2), 1);
    EXPECT_EQ(off.at(5, 9), 0);

    // With a side band of 12 columns the step lies outside the main band.
    TestPlane side(40, 12, 0);
    ASSERT_EQ(Edges(src, side, 18, 18, 1, 12, {}, 0), 1);
    EXPECT_EQ(side.at(5, 9), 0);
    // A side band wider than half the page leaves no main band and no fault.
    TestPlane wide(40, 12, 0);
    ASSERT_EQ(Edges(src, wide, 18, 18, 1, 500, {}, 0), 1);
    EXPECT_EQ(wide.at(5, 9), 0);
}

TEST(DocEdges, NarrowMapsAndFrameColumns)
{
    for (int w : {1, 2, 3, 4, 5}) {
        TestPlane src(w, 8, 200, 0), map(w, 8, 0, 0);
        src.fill(4, 8, 0, w, 0);
        ASSERT_EQ(Edges(src, map, 18, 18, 1, 2), 1) << w;
        for (int x = 0; x < w; ++x) EXPECT_EQ(map.at(3, x), w >= 3 ? kEdgeStrong : 0) << w << " " << x;
    }
}

// A block 30 brighter than the backing: within the pixel margin of a backing of 96 (34
// with a luminance difference of 10), beyond that of 97 (22).
TEST(DocEdges, BackingMarginsChangeAbove96)
{
    for (int value : {96, 97}) {
        TestPlane src(30, 20, uint8_t(value)), map(30, 20, 0);
        src.fill(6, 13, 10, 17, uint8_t(value + 30));
        Backing b;
        b.valid = b.use = 1;
        b.value = b.left = b.right = value;
        ASSERT_EQ(Edges(src, map, 10, 10, 1, 2, b), 1);
        EXPECT_EQ(map.at(9, 13), value == 96 ? 0 : kEdgeBacking) << value;
        EXPECT_EQ(map.at(2, 3), 0) << value;
        b.use = 0;
        TestPlane unused(30, 20, 0);
        ASSERT_EQ(Edges(src, unused, 10, 10, 1, 2, b), 1);
        EXPECT_EQ(unused.at(9, 13), 0);
    }
}

TEST(DocEdges, SideBandsCompareWithTheirOwnBackingEnds)
{
    TestPlane src(40, 10, 100), map(40, 10, 0);
    Backing b;
    b.valid = b.use = 1;
    b.value = 100;
    b.left = 160;  // the left end of the backing is brighter
    b.right = 100;
    ASSERT_EQ(Edges(src, map, 10, 10, 1, 6, b, 0), 1);
    EXPECT_EQ(map.at(5, 2), kEdgeBacking);
    EXPECT_EQ(map.at(5, 20), 0);
    EXPECT_EQ(map.at(5, 37), 0);
}

TEST(DocEdges, LinePairComparesEveryRowWithBothLines)
{
    const int w = 12, h = 8;
    std::vector<int32_t> line(w, 100), com(w, 140);
    TestPlane src(w, h, 100), map(w, h, 0);
    src.fill(0, h, 6, 7, 200);  // one bright column, far from both lines
    src.fill(0, h, 3, 4, 140);  // one column on the second line
    Backing b;
    b.valid = b.use = b.linePair = 1;
    b.value = 100;
    b.line = line.data();
    b.lineCom = com.data();
    ASSERT_EQ(Edges(src, map, 10, 10, 0, 2, b), 1);
    for (int y : {0, 3, h - 1}) {
        EXPECT_EQ(map.at(y, 6) & kEdgeBacking, kEdgeBacking) << y;
        EXPECT_EQ(map.at(y, 3), 0) << y;
        EXPECT_EQ(map.at(y, 0), 0) << y;
    }
    b.lineCom = nullptr;
    EXPECT_EQ(Edges(src, map, 10, 10, 0, 2, b), -2);
}

TEST(DocEdges, RefusesBadImages)
{
    TestPlane src(10, 10, 0), map(10, 10, 0), big(12, 10, 0);
    EXPECT_EQ(cdcGetDocEdges(0, 0, 1, 2, nullptr, 10, 10, 13, map.data(), 10, 10, 13, 0, 0, 18, 18, 0, 0, 0, nullptr,
                             nullptr),
              -2);
    EXPECT_EQ(Edges(src, big, 18, 18, 0, 2), -2);  // the source is smaller than the map
    EXPECT_EQ(cdcGetDocEdgesV(src.data(), 10, 0, 13, map.data(), 10, 10, 13, 0, 0, 18, 0), -2);
    EXPECT_EQ(cdcGetDocEdgesChrominance(src.data(), 10, 10, 13, nullptr, 10, 10, 13, 20), -2);
}

TEST(DocEdgesV, GradesAndMarksPixelsBrighterThanBacking)
{
    // Thresholds at a luminance difference of 18: low 13, middle 17, high 22.
    TestPlane src(6, 12, 60), map(6, 12, 0);
    src.fill(4, 12, 0, 6, 80);   // change 20: weak
    src.fill(8, 12, 0, 6, 110);  // change 30: strong; 110 > max(78, 60 + 18 + 26) = 104
    ASSERT_EQ(cdcGetDocEdgesV(src.data(), 6, 12, src.step, map.data(), 6, 12, map.step, 1, 60, 18, 0), 1);
    EXPECT_EQ(map.at(3, 2), kEdgeWeak);
    EXPECT_EQ(map.at(7, 2), kEdgeStrong);
    EXPECT_EQ(map.at(10, 2), kEdgeBacking);
    EXPECT_EQ(map.at(5, 2), 0);
    TestPlane lp(6, 12, 0);
    ASSERT_EQ(cdcGetDocEdgesV(src.data(), 6, 12, src.step, lp.data(), 6, 12, lp.step, 1, 60, 18, 1), 1);
    EXPECT_EQ(lp.at(10, 2), 0);
}

TEST(DocEdgesChrominance, NeedsNeighboursAboveThreshold)
{
    TestPlane chr(10, 8, 0), map(10, 8, 0);
    chr.at(2, 6) = 50;           // alone
    chr.fill(4, 7, 0, 2, 50);    // a block at the left frame
    ASSERT_EQ(cdcGetDocEdgesChrominance(chr.data(), 10, 8, chr.step, map.data(), 10, 8, map.step, 20), 1);
    EXPECT_EQ(map.at(2, 6), 0);
    EXPECT_EQ(map.at(5, 0), kEdgeColour);
    EXPECT_EQ(map.at(4, 1), kEdgeColour);  // below, lower left and left
    EXPECT_EQ(map.at(4, 2), 0);
    // A smaller map takes only the part both share.
    TestPlane small(4, 5, 0, 0);
    ASSERT_EQ(cdcGetDocEdgesChrominance(chr.data(), 10, 8, chr.step, small.data(), 4, 5, small.step, 20), 1);
    EXPECT_EQ(small.at(4, 0), kEdgeColour);
}

// An edge point at column 55 with `flags` backing pixels ending at it from the left:
// 35 of them reach 0.7 of a 50-column range, 34 do not.
struct RegionCase {
    const char* name;
    int flags;
    bool kept;
};

class RegionFilter : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionFilter, KeepsEdgeWithEnoughRegionBeside)
{
    const RegionCase& c = GetParam();
    TestPlane map(60, 3, 0);
    for (int x = 56 - c.flags; x <= 55; ++x) map.at(1, x) = kEdgeBacking;
    map.at(1, 55) |= kEdgeWeak;
    ASSERT_EQ(cdcGetDocBGRegionEdgesOnly(50, 8, 50, 8, 60, 3, 0.7, 0.7, map.data(), map.step, map.data(), map.step),
              1);
    EXPECT_EQ(map.at(1, 55), c.kept ? (kEdgeWeak | kEdgeBacking) : kEdgeBacking);
    EXPECT_EQ(map.at(1, 40), kEdgeBacking);
}

INSTANTIATE_TEST_SUITE_P(Counts, RegionFilter,
                         ::testing::Values(RegionCase{"Kept35", 35, true}, RegionCase{"Cleared34", 34, false}),
                         [](const auto& info) { return info.param.name; });

TEST(RegionFilterRules, InnerGapAndCopyToOtherMap)
{
    // 40 backing pixels, but none among the edge point and its 7 left neighbours.
    TestPlane src(60, 2, 0), dst(60, 2, 0xEE);
    src.fill(0, 1, 5, 45, kEdgeBacking);
    src.at(0, 55) = kEdgeStrong;
    src.at(1, 55) = kEdgeStrong | kEdgeColour;  // counts itself, but nothing else is near
    ASSERT_EQ(cdcGetDocBGRegionEdgesOnly(50, 8, 50, 8, 60, 2, 0.7, 0.7, src.data(), src.step, dst.data(), dst.step), 1);
    EXPECT_EQ(dst.at(0, 55), 0);
    EXPECT_EQ(dst.at(1, 55), kEdgeColour);
    EXPECT_EQ(dst.at(0, 10), kEdgeBacking);
    EXPECT_EQ(src.at(0, 55), kEdgeStrong);
    // Ratios of 0: a plain copy.
    TestPlane copy(60, 2, 0xEE);
    ASSERT_EQ(cdcGetDocBGRegionEdgesOnly(50, 8, 50, 8, 60, 2, 0, 0, src.data(), src.step, copy.data(), copy.step), 1);
    EXPECT_EQ(copy.at(0, 55), kEdgeStrong);
    EXPECT_EQ(copy.at(1, 59), 0);
}

// Rows of the line through row 20 at column 0 (resolution 100, margin 0.1 inch, line
// row 10), never at or below row 40.
TEST(RemoveLastEdgeBottom, FullRowsBelowOneDegreeTiltedFromOne)
{
    TestPlane flat(200, 60, 0xFF);
    cdcRemoveLastEdgeBottom(flat.data(), 200, 60, flat.step, 100, 10, 0.9, 0.1, 30);
    for (int x : {0, 199}) {
        EXPECT_EQ(flat.at(19, x), 0);
        EXPECT_EQ(flat.at(20, x), 0xFF);
    }
    for (double angle : {1.0, -1.0, 10.0, -10.0}) {
        TestPlane map(200, 60, 0xFF);
        cdcRemoveLastEdgeBottom(map.data(), 200, 60, map.step, 100, 10, angle, 0.1, 30);
        const long k = long(std::tan(-angle * 0.01745329) * 4096 + 0.5);
        for (int x = 0; x < 200; ++x) {
            const long line = 20 + ((k * x + 2048) >> 12);
            for (int y = 0; y < 60; ++y) {
                const bool above = y < line && y < 40;
                const bool belowOrLimit = y > line || y >= 40;
                if (above) { ASSERT_EQ(map.at(y, x), 0) << angle << " " << y << " " << x; }
                if (belowOrLimit) { ASSERT_EQ(map.at(y, x), 0xFF) << angle << " " << y << " " << x; }
            }
        }
    }
}

TEST(RemoveLastEdgeBottom, SteepLineStopsAtThePerpendicular)
{
    // A line at 30 degrees that reaches row 40 at column r = 20 / tan(30) ~ 34.
    TestPlane map(120, 60, 0xFF);
    cdcRemoveLastEdgeBottom(map.data(), 120, 60, map.step, 100, 50, 30.0, 0.1, 30);
    const long k = long(std::tan(-30.0 * 0.01745329) * 4096 + 0.5);
    const long top = 60 + ((k * 119 + 2048) >> 12);
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 60; ++y) {
            const long line = 60 + ((k * x + 2048) >> 12);
            if (y >= 40 || (y > line && y >= top)) { ASSERT_EQ(map.at(y, x), 0xFF) << y << " " << x; }
            if (y < top) { ASSERT_EQ(map.at(y, x), 0) << y << " " << x; }
        }
    // Above the line but beyond the perpendicular through (34, 40): kept.
    EXPECT_EQ(map.at(39, 0), 0xFF);
    EXPECT_EQ(map.at(39, 34), 0);
}

}  // namespace
