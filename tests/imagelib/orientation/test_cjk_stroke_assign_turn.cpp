/*
 * Pins how a stroke's orientation and slant follow from its point list, how copying carries them
 * over, and how a quarter turn remaps strokes together with the word record that indexes them. In
 * a stroke, list_x holds rows and list_y holds columns. StrokeSet builds one hand-filled input
 * that both turn tests read, so a changed value there shifts expectations in each. One test sends
 * it round four turns and expects the start back; the other checks a single turn value by value.
 */
#include <gtest/gtest.h>

#include "cjk_stroke_fixtures.h"
#include "imagelib/orientation/cjk_stroke_assign.h"
#include "imagelib/orientation/cjk_stroke_turn.h"

namespace {

using cjktest::SetLine;
using cjktest::SetPoints;

TEST(CjkStrokeAssign, OrientationFromTwoPoints)
{
    // Points are (row, column). Slant is the row change over the column change between points 1
    // and n-2: in the "steep" case (9 - 1) / (1 - 0) = 8. With three points both picks are the
    // same point, which gives 1000. The last point enters neither the slant nor the spread tests,
    // so values such as {9, 9} there must not matter.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> points;
        uint8_t ori;
        double slant;
    } cases[] = {
        {"3 points in one column", {{0, 4}, {1, 5}, {2, 4}}, kAOVertical, 1000.0},
        {"short flat", {{3, 0}, {3, 1}, {3, 2}, {3, 3}}, kAOHorizontal, 0.0},
        // Points 1 and n-2 give 5.0; points 0 and n-2 differ by 2 columns: falling.
        {"slant 5, columns apart", {{0, 0}, {1, 1}, {3, 1}, {6, 2}, {9, 9}}, kAOFalling, 5.0},
        {"slant 5, columns close", {{0, 1}, {1, 1}, {3, 1}, {6, 2}, {9, 9}}, kAOVertical, 5.0},
        // Slant exactly 1: the row spread is tested first.
        {"slant 1, rows close", {{5, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 9}}, kAOHorizontal, 1.0},
        {"slant 1, columns close", {{0, 3}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 9}}, kAOVertical, 1.0},
        {"slant 1, neither", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 9}}, kAOFalling, 1.0},
        // Slant exactly -1 tests only the row spread.
        {"slant -1, rows close", {{4, 9}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {0, 9}}, kAOHorizontal, -1.0},
        {"slant -1, columns close", {{0, 1}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {0, 9}}, kAORising, -1.0},
        {"steep", {{0, 0}, {1, 0}, {7, 1}, {9, 1}, {9, 9}}, kAOVertical, 8.0},
    };
    for (const Case& k : cases) {
        AOStroke s{};
        SetPoints(s, k.points);
        AssignStrokeOri(&s, 0);
        EXPECT_EQ(s.ori, k.ori) << k.what;
        EXPECT_DOUBLE_EQ(s.slant, k.slant) << k.what;
    }
}

TEST(CjkStrokeAssign, CopyKeepsBoxAndRecodes)
{
    AOStroke src{}, dst{};
    SetLine(src, 10, 20, 0, 1, 12);
    InitialStroke(&dst, 200);
    // Both ends of the range are included: points 3..8 are six points, and columns starting at 20
    // give 20 + 3 = 23 to 20 + 8 = 28. The box must cover this range, not the whole source.
    CopyStrokeEx(&dst, &src, 3, 8);
    EXPECT_EQ(dst.num, 6);
    EXPECT_EQ(dst.list_y[0], 23);
    EXPECT_EQ(dst.min_y, 23);
    EXPECT_EQ(dst.max_y, 28);
    EXPECT_EQ(dst.ori, kAOHorizontal);

    AOStroke empty{}, out{};
    // With no points there is nothing to derive these values from, so they have to arrive exactly
    // as set.
    empty.max_x = 9;
    empty.ori = kAORising;
    empty.slant = -2.0;
    CopyStroke(&out, &empty);
    EXPECT_EQ(out.num, 0);
    EXPECT_EQ(out.max_x, 9);
    EXPECT_EQ(out.ori, kAORising);
    EXPECT_DOUBLE_EQ(out.slant, -2.0);
}

// A stroke set of every orientation with end bits, classes, list entries and counters.
struct StrokeSet {
    // Six slots for five strokes; the tests pass 5 as the count.
    std::unique_ptr<AOStroke[]> strokes = cjktest::StrokeArray(6);
    std::unique_ptr<AOWord> word = cjktest::ZeroWord();

    StrokeSet()
    {
        SetLine(strokes[0], 2, 5, 1, 0, 8);  // vertical, downward
        strokes[0].ori = kAOVertical;
        SetLine(strokes[1], 4, 1, 0, 1, 9);  // horizontal, rightward
        strokes[1].ori = kAOHorizontal;
        SetLine(strokes[2], 3, 12, 1, -1, 7);  // rising, from its upper right
        strokes[2].ori = kAORising;
        strokes[2].end_dir0 = 0x15;
        strokes[2].end_dir1 = 0x40;
        strokes[2].curve_class = 1;
        SetLine(strokes[3], 1, 2, 1, 1, 10);  // falling, from its upper left
        strokes[3].ori = kAOFalling;
        strokes[3].end_dir0 = 0x01;
        strokes[3].end_dir1 = 0x44;
        strokes[3].curve_class = 2;
        strokes[3].bend_offset = 1.5;
        SetLine(strokes[4], 6, 9, 1, -1, 5);
        strokes[4].ori = kAORising;
        strokes[4].curve_class = 2;
        for (int i = 0; i < 5; ++i) {
            strokes[i].index = i;
            strokes[i].weight = 10 + i;
            // Point 1 serves as the bend, so the bend has to move with the stroke's own points.
            strokes[i].bend_x = strokes[i].list_x[1];
            strokes[i].bend_y = strokes[i].list_y[1];
        }
        // List entries are stroke indexes and must agree with each stroke's ori and curve_class: 2
        // is rising class 1, 4 rising class 2, 3 falling class 2.
        word->rise_list1[word->rise_num1++] = 2;
        word->rise_list2[word->rise_num2++] = 4;
        word->fall_list2[word->fall_num2++] = 3;
        word->best_horz = 1;
        word->best_rise = 2;
        word->best_fall = 3;
        word->best_any = 3;
        // Values are distinct within each table, so a counter that lands in the wrong cell shows
        // up in the comparison.
        for (int k = 0; k < 36; ++k) (&word->zone_counts[0][0][0])[k] = uint8_t(k + 1);
        for (int k = 0; k < 16; ++k) (&word->side_counts[0][0])[k] = uint8_t(40 + k);
    }
};

TEST(CjkStrokeTurn, FourQuarterTurnsGiveTheIdentity)
{
    StrokeSet set;
    const int cols = 40, rows = 30;
    auto a = cjktest::StrokeArray(6), b = cjktest::StrokeArray(6);
    auto wa = cjktest::ZeroWord(), wb = cjktest::ZeroWord();
    // The size passed is the width of that turn's input. A turn exchanges width and height, so 40
    // and 30 alternate.
    TurnStrokes(set.strokes.get(), a.get(), set.word.get(), wa.get(), 5, 0, cols);
    TurnStrokes(a.get(), b.get(), wa.get(), wb.get(), 5, 0, rows);
    // Turns three and four write into records still holding earlier results, so the counters must
    // be overwritten, not added to. The final result lands in b and wb.
    TurnStrokes(b.get(), a.get(), wb.get(), wa.get(), 5, 0, cols);
    TurnStrokes(a.get(), b.get(), wa.get(), wb.get(), 5, 0, rows);
    for (int i = 0; i < 5; ++i) {
        const AOStroke &s = set.strokes[i], &t = b[i];
        SCOPED_TRACE(i);
        // Fatal on mismatch, since the loop below compares s.num points in both strokes.
        ASSERT_EQ(t.num, s.num);
        for (int k = 0; k < s.num; ++k) {
            EXPECT_EQ(t.list_x[k], s.list_x[k]);
            EXPECT_EQ(t.list_y[k], s.list_y[k]);
        }
        EXPECT_EQ(t.max_x, s.max_x);
        EXPECT_EQ(t.min_x, s.min_x);
        EXPECT_EQ(t.max_y, s.max_y);
        EXPECT_EQ(t.min_y, s.min_y);
        EXPECT_EQ(t.ori, s.ori);
        EXPECT_EQ(t.end_dir0, s.end_dir0);
        EXPECT_EQ(t.end_dir1, s.end_dir1);
        EXPECT_EQ(t.curve_class, s.curve_class);
        EXPECT_EQ(t.bend_x, s.bend_x);
        EXPECT_EQ(t.bend_y, s.bend_y);
        EXPECT_DOUBLE_EQ(t.bend_offset, s.bend_offset);
    }
    EXPECT_EQ(wb->best_horz, 1);
    EXPECT_EQ(wb->best_rise, 2);
    EXPECT_EQ(wb->best_fall, 3);
    EXPECT_EQ(wb->best_any, 3);
    EXPECT_EQ(std::memcmp(wb->zone_counts, set.word->zone_counts, sizeof wb->zone_counts), 0);
    EXPECT_EQ(std::memcmp(wb->side_counts, set.word->side_counts, sizeof wb->side_counts), 0);
}

TEST(CjkStrokeTurn, OneQuarterTurn)
{
    StrokeSet set;
    auto t = cjktest::StrokeArray(6);
    auto w = cjktest::ZeroWord();
    const int size = 40;
    TurnStrokes(set.strokes.get(), t.get(), set.word.get(), w.get(), 5, 0, size);

    // Down a column becomes left to right along a row; along a row becomes upward.
    EXPECT_EQ(t[0].ori, kAOHorizontal);
    // Column c becomes row size - c, here 40 - 5 = 35, not 34.
    EXPECT_EQ(t[0].list_x[0], size - 5);
    EXPECT_LT(t[0].list_y[0], t[0].list_y[7]);
    EXPECT_EQ(t[1].ori, kAOVertical);
    EXPECT_GT(t[1].list_x[0], t[1].list_x[8]);
    // A falling stroke becomes a rising one that starts at its upper right end.
    EXPECT_EQ(t[3].ori, kAORising);
    // Columns 2..11 become rows 38..29, so the old order would start at the bottom. The points are
    // therefore reversed, and the two end codes below change places as well as being turned.
    EXPECT_EQ(t[3].list_x[0], t[3].min_x);
    EXPECT_EQ(t[3].list_y[0], t[3].max_y);
    EXPECT_EQ(t[3].end_dir0, TurnEndBits(0x44));
    EXPECT_EQ(t[3].end_dir1, TurnEndBits(0x01));
    EXPECT_DOUBLE_EQ(t[3].bend_offset, -1.5);
    // Rising strokes swap their bulge side.
    EXPECT_EQ(t[2].ori, kAOFalling);
    EXPECT_EQ(t[2].curve_class, 2);
    EXPECT_EQ(TurnEndBits(0x15), 0x54);

    EXPECT_EQ(w->best_vert, 1);
    EXPECT_EQ(w->best_rise, 3);
    EXPECT_EQ(w->best_fall, 2);
    // Lists: falling ones rise; rising class-2 entries stay class-1 lists as falling.
    ASSERT_EQ(w->rise_num2, 1);
    EXPECT_EQ(w->rise_list2[0], 3);
    ASSERT_EQ(w->fall_num1, 1);
    EXPECT_EQ(w->fall_list1[0], 4);
    ASSERT_EQ(w->fall_num2, 1);
    // Stroke 2 goes the other way, from class 1 to class 2. Indexes stay the same through a turn;
    // only the list holding them changes.
    EXPECT_EQ(w->fall_list2[0], 2);
    // Zone (r, c) takes zone (c, 2 - r) with the counters swapped in pairs.
    EXPECT_EQ(w->zone_counts[0][1][0], set.word->zone_counts[1][2][1]);
    EXPECT_EQ(w->zone_counts[2][0][2], set.word->zone_counts[0][0][3]);
    EXPECT_EQ(w->side_counts[kAOSideTop][0], set.word->side_counts[kAOSideRight][1]);
}

}  // namespace
