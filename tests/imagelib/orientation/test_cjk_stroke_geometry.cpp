#include <gtest/gtest.h>

#include "cjk_stroke_fixtures.h"
#include "imagelib/orientation/cjk_stroke_geometry.h"
#include "imagelib/orientation/cjk_stroke_measure_range.h"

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

namespace {

using namespace cjktest;

TEST(CjkStrokeGeometry, RangeBecomesTheWholeStroke)
{
    auto s = StrokeArray(3);
    auto word = ZeroWord();
    // Points 0..2 are cut off; 3..8 run down to the left, farthest from their chord at
    // point 5.
    SetPoints(s[2], {{0, 0}, {0, 1}, {0, 2}, {1, 9}, {2, 8}, {3, 7}, {4, 5}, {5, 4}, {6, 3}});
    for (int k = 0; k < 9; ++k) s[2].area_left[k] = 10 * k, s[2].ink_run[k] = k;
    s[2].index = 2;
    s[2].ori = kAORising;
    s[2].curve_class = 1;
    s[0].num = 9;  // best_any points at stroke 0, which is longer
    StrokeMeasureRange(&s[2], 3, 8, 6, 9, 1, 3, 5, word.get());
    EXPECT_EQ(s[2].num, 5);
    EXPECT_EQ(s[2].list_x[0], 1);
    EXPECT_EQ(s[2].list_y[5], 3);
    EXPECT_EQ(s[2].area_left[0], 10);  // counted from the new first point
    EXPECT_EQ(s[2].area_left[5], 60);
    EXPECT_EQ(s[2].ink_run[0], 3);
    EXPECT_EQ(s[2].bend_pos, 2);
    EXPECT_EQ(s[2].bend_x, 3);
    EXPECT_DOUBLE_EQ(s[2].slant, -132.0 / 105.0);
    ASSERT_EQ(word->rise_num1, 1);
    EXPECT_EQ(word->rise_list1[0], 2);
    EXPECT_EQ(word->best_rise, 2);
    EXPECT_EQ(word->best_any, 0);
    // A range outside the record stores the box and the count only.
    StrokeMeasureRange(&s[2], 3, 250, 6, 9, 1, 3, 5, word.get());
    EXPECT_EQ(word->rise_num1, 1);
    EXPECT_EQ(s[2].list_x[0], 1);
}

TEST(CjkStrokeGeometry, PaintFromWhereTheStrokeLeavesTheInk)
{
    constexpr int kStride = 12;
    auto s = StrokeArray(1);
    SetLine(s[0], 2, 1, 0, 1, 10);  // row 2, columns 1..10
    std::vector<uint8_t> mask(kStride * kStride, 0), out(kStride * kStride, 0);
    for (int c = 1; c <= 5; ++c) mask[2 * kStride + c] = 255;  // ink up to column 5
    int32_t p = 2;
    EXPECT_EQ(PaintStrokeFromEdge(mask.data(), out.data(), &s[0], kStride, &p), 0);
    p = 8;
    EXPECT_EQ(PaintStrokeFromEdge(mask.data(), out.data(), &s[0], kStride, &p), 0);  // no change in 6..8
    EXPECT_EQ(out, std::vector<uint8_t>(kStride * kStride, 0));
    p = 4;
    EXPECT_EQ(PaintStrokeFromEdge(mask.data(), out.data(), &s[0], kStride, &p), 2);
    EXPECT_EQ(p, 5);  // point 5, column 6: the first off the ink
    for (int c = 0; c < kStride; ++c) EXPECT_EQ(out[2 * kStride + c], c >= 6 && c <= 10 ? 255 : 0) << c;
}

}  // namespace
