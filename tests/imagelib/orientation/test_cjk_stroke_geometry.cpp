#include <gtest/gtest.h>

#include "cjk_stroke_fixtures.h"
#include "imagelib/orientation/cjk_stroke_geometry.h"

namespace {

using namespace cjktest;

TEST(CjkStrokeGeometry, BendPointIsTheFarthestFromTheChord)
{
    auto strokes = StrokeArray(2);
    SetLine(strokes[0], 10, 10, 1, 0, 8);  // straight: nothing bends
    int32_t at = -1;
    EXPECT_EQ(strokeAnalysis(&strokes[0], &at), 0);
    EXPECT_EQ(at, -1);
    // An L: down five rows, then right four columns; the corner is point 4.
    SetPoints(strokes[1], {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {14, 11}, {14, 12}, {14, 13}, {14, 14}});
    EXPECT_EQ(strokeAnalysis(&strokes[1], &at), 1);
    EXPECT_EQ(at, 4);
    EXPECT_EQ(strokeAnalysisEx(&strokes[1], &at, 4), 0);  // from the corner on it is straight
    EXPECT_EQ(strokeAnalysisEx(&strokes[1], &at, 9), 0);  // a start past the end
    strokes[1].num = 100000;                             // a count beyond the record stays inside it
    strokeAnalysis(&strokes[1], &at);
}

TEST(CjkStrokeGeometry, LineFitOverARange)
{
    const uint8_t a[] = {9, 1, 9, 2, 9, 3, 9, 4}, b[] = {0, 3, 0, 5, 0, 7, 0, 9};
    double slope = 0, icpt = 0;
    // Elements 1..3 with step 2 hold a = 2, 3, 4 and b = 5, 7, 9.
    EXPECT_EQ(StrokeLineFitRange(a + 1, b + 1, 1, 3, 2, 3, &slope, &icpt), 0);
    EXPECT_DOUBLE_EQ(slope, 2.0);
    EXPECT_DOUBLE_EQ(icpt, 1.0);
    const uint8_t same[] = {4, 4, 4};
    EXPECT_EQ(StrokeLineFitRange(same, b, 0, 2, 1, 3, &slope, &icpt), 90);
    EXPECT_EQ(slope, 1000.0);
    EXPECT_EQ(StrokeLineFitRange(a, b, 3, 1, 1, 3, &slope, &icpt), 90);
}

TEST(CjkStrokeGeometry, ParallelChordsAndDiagonalSets)
{
    auto s = StrokeArray(4);
    SetLine(s[0], 0, 0, 1, 1, 10);
    SetLine(s[1], 5, 0, 1, 1, 6);
    SetLine(s[2], 0, 20, 1, -1, 10);
    SetLine(s[3], 3, 3, 0, 0, 1);  // zero-length chord
    EXPECT_EQ(IsStrokeParallel(&s[0], &s[1]), 1);
    EXPECT_EQ(IsStrokeParallel(&s[0], &s[2]), 0);
    EXPECT_EQ(IsStrokeParallel(&s[0], &s[3]), 0);
    EXPECT_EQ(DoubleTriangleArea(0, 0, 4, 0, 0, 3), 12);

    auto a = StrokeArray(2), b = StrokeArray(2);
    a[0].ori = kAOHorizontal, a[0].num = 30;
    b[0].ori = kAOVertical, b[0].num = 5;
    EXPECT_EQ(PickLongerDiagonalSet(a.get(), 2, b.get(), 2), b.get());  // no diagonals anywhere
    a[1].ori = kAORising, a[1].num = 12;
    EXPECT_EQ(PickLongerDiagonalSet(a.get(), 2, b.get(), 2), a.get());
    b[1].ori = kAOFalling, b[1].num = 13;
    EXPECT_EQ(PickLongerDiagonalSet(a.get(), 2, b.get(), 2), b.get());
}

TEST(CjkStrokeGeometry, RiseStartingUnderAVertical)
{
    auto s = StrokeArray(3);
    SetLine(s[0], 10, 10, 1, 0, 6);
    s[0].ori = kAOVertical;
    SetLine(s[1], 12, 9, -1, 1, 4);
    s[1].ori = kAORising;
    auto word = ZeroWord();
    EXPECT_EQ(FindRiseUnderVertical(s.get(), word.get(), 3), 0);  // no rising strokes listed
    word->rise_list2[0] = 1, word->rise_num2 = 1;
    EXPECT_EQ(FindRiseUnderVertical(s.get(), word.get(), 3), -1);
    word->rise_list2[0] = 7;  // an index outside the strokes is passed over
    EXPECT_EQ(FindRiseUnderVertical(s.get(), word.get(), 3), 0);
    word->rise_list2[0] = 1;
    SetLine(s[1], 13, 9, -1, 1, 4);  // three rows down: too far
    EXPECT_EQ(FindRiseUnderVertical(s.get(), word.get(), 3), 0);
}

}  // namespace
