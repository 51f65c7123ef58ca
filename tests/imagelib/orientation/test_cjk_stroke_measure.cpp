/*
 * Feeds hand-built strokes to the line fit and to StrokeMeasure, then checks what is written into
 * the stroke and into the word that gathers strokes. A test takes a fresh stroke array and word,
 * lays the points with SetLine or SetPoints, and calls Measure, which sets index, orientation and
 * weight and passes the stroke's box on. Measuring also registers the stroke: diagonals enter a
 * list of their orientation, and a stroke may become a best one. The word carries this from call
 * to call, so the order of measuring matters.
 */
#include <gtest/gtest.h>

#include "cjk_stroke_fixtures.h"
#include "imagelib/orientation/cjk_stroke_measure.h"

namespace {

using cjktest::SetLine;

TEST(CjkStrokeMeasure, LineFit)
{
    // Points that share one row have no finite slope of column over row: the fit returns 90 with
    // slope 1000, and the 7 put into icept must be overwritten by 0.
    const uint8_t rows[] = {5, 5, 5, 5}, cols[] = {1, 2, 3, 4};
    double slope = 0, icept = 7;
    EXPECT_EQ(StrokeLineFit(rows, cols, 1, 4, &slope, &icept), 90);  // all rows equal
    EXPECT_DOUBLE_EQ(slope, 1000.0);
    EXPECT_DOUBLE_EQ(icept, 0.0);

    // Bytes of 128 and more enter as 128..255, not as negative values.
    const uint8_t a[] = {130, 140, 150}, b[] = {200, 220, 240};
    // The columns follow 2 * row - 60, as in 2 * 130 - 60 = 200. Read as signed bytes the slope
    // would still be 2, but the intercept would be 196, so the intercept is the telling check.
    EXPECT_EQ(StrokeLineFit(a, b, 1, 3, &slope, &icept), 0);
    EXPECT_DOUBLE_EQ(slope, 2.0);
    EXPECT_DOUBLE_EQ(icept, -60.0);
}

// Measures stroke i of the array as tracing would hand it over.
void Measure(AOStroke* strokes, int i, uint8_t ori, int weight, AOWord* word, int pen = 2)
{
    AOStroke& s = strokes[i];
    s.index = i;
    s.ori = ori;
    s.weight = weight;
    StrokeMeasure(&s, s.max_x, s.max_y, s.min_x, s.min_y, s.num, 0, word, 60, pen);
}

TEST(CjkStrokeMeasure, StraightAndFlatStrokes)
{
    auto strokes = cjktest::StrokeArray(2);
    auto word = cjktest::ZeroWord();
    SetLine(strokes[0], 3, 4, 1, 1, 6);  // all points on the chord
    Measure(strokes.get(), 0, kAOFalling, 9, word.get());
    EXPECT_DOUBLE_EQ(strokes[0].bend, 0.0);
    // Position 1 is the point after the start, in row 3 + 1 = 4; list_x and bend_x hold rows, not
    // columns.
    EXPECT_EQ(strokes[0].bend_pos, 1);
    EXPECT_EQ(strokes[0].bend_x, 4);
    EXPECT_DOUBLE_EQ(strokes[0].slant, 1.0);
    // No more than 3 pens of points: no curve class, second list.
    EXPECT_EQ(strokes[0].curve_class, 0);
    EXPECT_EQ(word->fall_num2, 1);

    SetLine(strokes[1], 7, 2, 0, 1, 5);
    Measure(strokes.get(), 1, kAOHorizontal, 9, word.get());
    EXPECT_DOUBLE_EQ(strokes[1].slant, 1000.0);
    EXPECT_DOUBLE_EQ(strokes[1].bend_offset, 0.0);
}

TEST(CjkStrokeMeasure, CurveClassOfLongDiagonals)
{
    auto strokes = cjktest::StrokeArray(1);
    auto word = cjktest::ZeroWord();
    AOStroke& s = strokes[0];
    // A falling stroke that runs down, then right: it bulges to the lower left.
    std::vector<std::pair<int, int>> pts;
    for (int r = 0; r < 10; ++r) pts.emplace_back(r, 5);
    for (int c = 6; c < 16; ++c) pts.emplace_back(9, c);
    cjktest::SetPoints(s, pts);
    // Running areas beside the stroke, which must be in place before Measure. A new row adds its
    // columns on both sides; a step along the same row only takes 1 from the right. Ten rows at
    // column 5 give 50 and 540, and ten steps along row 9 leave 50 and 530.
    int left = 0, right = 0;
    for (int k = 0; k < s.num; ++k) {
        const bool newRow = k == 0 || s.list_x[k] != s.list_x[k - 1];
        left = newRow ? left + s.list_y[k] : left;
        right = newRow ? right + 59 - s.list_y[k] : right - 1;
        s.area_left[k] = left;
        s.area_right[k] = right;
    }
    Measure(strokes.get(), 0, kAOFalling, 9, word.get(), 2);
    EXPECT_GT(s.bend, 1.5);
    // 20 points are more than 3 * 2, so the stroke gets a curve class and goes into the first
    // list.
    EXPECT_EQ(s.curve_class, 1);
    EXPECT_EQ(word->fall_num1, 1);
    EXPECT_EQ(word->best_fall, 0);
}

// A best index of 0 can mean stroke 0 or none yet, hence the cases with another orientation. In
// the third, a vertical of weight 1 takes best_vert although the horizontal stroke 0 weighs 30. In
// the first, equal strokes leave best_vert at 0 while best_any moves on to the later one.
TEST(CjkStrokeMeasure, RegistrationTies)
{
    struct Case {
        const char* what;
        int weight0, num0;
        uint8_t ori0;
        int weight1, num1;
        int bestVert, bestAny;
    } cases[] = {
        {"stroke 0 of the orientation keeps a tie", 10, 5, kAOVertical, 10, 5, 0, 1},
        {"a heavier later stroke takes it", 10, 5, kAOVertical, 11, 5, 1, 1},
        {"stroke 0 of another orientation never holds it", 30, 5, kAOHorizontal, 1, 5, 1, 0},
        {"best_any prefers weight, then points", 10, 6, kAOHorizontal, 10, 5, 1, 0},
    };
    for (const Case& k : cases) {
        auto strokes = cjktest::StrokeArray(2);
        auto word = cjktest::ZeroWord();
        SetLine(strokes[0], 1, 1, 1, 0, k.num0);
        Measure(strokes.get(), 0, k.ori0, k.weight0, word.get());
        EXPECT_EQ(word->best_any, 0) << k.what;
        SetLine(strokes[1], 1, 5, 1, 0, k.num1);
        Measure(strokes.get(), 1, kAOVertical, k.weight1, word.get());
        EXPECT_EQ(word->best_vert, k.bestVert) << k.what;
        EXPECT_EQ(word->best_any, k.bestAny) << k.what;
    }

    // A best stroke of non-zero index gives way on a tie to one with as many points.
    auto strokes = cjktest::StrokeArray(3);
    auto word = cjktest::ZeroWord();
    SetLine(strokes[0], 1, 1, 0, 1, 4);
    Measure(strokes.get(), 0, kAOHorizontal, 3, word.get());
    for (int i = 1; i < 3; ++i) {
        SetLine(strokes[i], 1, 3 * i, 1, 0, 6);
        Measure(strokes.get(), i, kAOVertical, 8, word.get());
    }
    EXPECT_EQ(word->best_vert, 2);
    EXPECT_EQ(word->best_any, 2);
}

TEST(CjkStrokeMeasure, FullListDropsFurtherEntries)
{
    auto strokes = cjktest::StrokeArray(kAOWordListCapacity + 5);
    auto word = cjktest::ZeroWord();
    for (int i = 0; i < kAOWordListCapacity + 5; ++i) {
        SetLine(strokes[i], 1, 20, 1, -1, 4);
        Measure(strokes.get(), i, kAORising, 5, word.get());
    }
    EXPECT_EQ(word->rise_num2, kAOWordListCapacity);
    // The last slot still holds the stroke that filled it: the five later ones replace nothing.
    EXPECT_EQ(word->rise_list2[kAOWordListCapacity - 1], kAOWordListCapacity - 1);
}

}  // namespace
