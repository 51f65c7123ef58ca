#include <gtest/gtest.h>

#include "cjk_region_image.h"

namespace {

using cjktest::Region;

TEST(CjkStrokeTrace, BarGivesOneVerticalStroke)
{
    Region g(30, 30);
    g.Ink(5, 10, 20, 3);
    ASSERT_EQ(g.Trace(2), 1);
    const AOStroke& s = g.strokes[0];
    EXPECT_EQ(s.ori, kAOVertical);
    EXPECT_EQ(s.weight, 19);
    EXPECT_EQ(s.num, 20);
    EXPECT_EQ(s.min_y, 10);
    EXPECT_EQ(s.max_y, 10);
    EXPECT_EQ(g.word->best_vert, 0);
    EXPECT_EQ(g.word->rise_num1 + g.word->rise_num2 + g.word->fall_num1 + g.word->fall_num2, 0);
    EXPECT_EQ(g.word->zone_counts[1][1][1], 1);  // weight 19 >= 3 pens, middle in the centre zone
}

TEST(CjkStrokeTrace, BlankRegionHasNoStrokes)
{
    Region g(20, 20);
    EXPECT_EQ(g.Trace(2), 0);
    EXPECT_EQ(g.word->best_any, 0);
    for (int k = 0; k < 16; ++k) EXPECT_EQ((&g.word->side_counts[0][0])[k], 0);
}

TEST(CjkStrokeTrace, DiagonalStrokesWithTheirOwnWeights)
{
    Region g(60, 60);
    g.Diagonal(5, 40, 30, -1, 3);   // rising: runs down to the left
    g.Diagonal(20, 30, 20, 1, 5);  // falling, thicker
    g.Trace(2);
    ASSERT_GE(g.CountOri(kAORising), 1);
    ASSERT_GE(g.CountOri(kAOFalling), 1);
    int riseWeight = 0, fallWeight = 0;
    for (int i = 0; i < g.count; ++i) {
        const AOStroke& s = g.strokes[i];
        if (s.ori == kAORising) riseWeight = std::max(riseWeight, s.weight);
        if (s.ori == kAOFalling) fallWeight = std::max(fallWeight, s.weight);
        if (s.ori == kAORising || s.ori == kAOFalling) {
            EXPECT_GT(s.num, 2);
            EXPECT_LT(s.num, kAOStrokePoints);
        }
    }
    EXPECT_GT(riseWeight, 10);
    EXPECT_GT(fallWeight, 10);
    EXPECT_NE(riseWeight, fallWeight);
}

TEST(CjkStrokeTrace, ShortDiagonalIsRejected)
{
    Region g(30, 30);
    g.Diagonal(5, 15, 3, 1, 1);  // 3 rows: no more points than pen + 1
    g.Trace(3);
    EXPECT_EQ(g.CountOri(kAOFalling), 0);
    EXPECT_EQ(g.CountOri(kAORising), 0);
}

// Strokes longer than a record holds, and more strokes than an array holds, are dropped
// instead of written past the records.
TEST(CjkStrokeTrace, CapacitiesHold)
{
    Region tall(40, 256);
    tall.Ink(2, 5, 250, 3);  // 250 points down
    tall.Ink(1, 30, 220, 1);
    for (int k = 0; k < 220; ++k) tall.Ink(10 + k, 38 - k / 7, 1, 2);  // a long, steep rising band
    tall.Trace(1);
    for (int i = 0; i < tall.count; ++i) EXPECT_LT(tall.strokes[i].num, kAOStrokePoints);

    Region dense(256, 256);
    for (int r = 0; r + 3 < 256; r += 4)
        for (int c = 0; c < 256; c += 2) dense.Ink(r, c, 3, 1);
    EXPECT_EQ(dense.Trace(1), kAOStrokeCapacity);
    EXPECT_EQ(dense.CountOri(kAOVertical), kAOStrokeCapacity);
}

TEST(CjkStrokeTrace, RegionTooLargeForBytePointsIsNotTraced)
{
    Region g(257, 10);
    g.Ink(1, 1, 8, 3);
    EXPECT_EQ(g.Trace(2), 0);
}

}  // namespace
