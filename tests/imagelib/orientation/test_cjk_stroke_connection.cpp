// Strokes made by walking a character's contour map: lone pixels, the image value that
// ends a walk, a walk continuing the stroke it touches, and walks longer than a stroke
// record or than a byte point reaches.
#include <gtest/gtest.h>

#include "cjk_stroke_fixtures.h"
#include "contour_map_fixture.h"
#include "imagelib/orientation/cjk_stroke_connection.h"

namespace {

using namespace cjktest;

struct Decomposed {
    std::unique_ptr<AOStroke[]> strokes = StrokeArray();
    std::unique_ptr<AOWord> word = ZeroWord();
    int32_t count = -1;
};

// All ink unless the test paints paper into the image.
Decomposed Decompose(ContourMap& m, std::vector<uint8_t> image = {})
{
    if (image.empty()) image.assign(m.px.size(), 0);
    Decomposed d;
    StrokeDecomposeMaxDist(image.data(), m.px.data(), d.strokes.get(), &d.count, d.word.get(), m.cols, m.rows,
                           m.cols);
    return d;
}

TEST(CjkStrokeConnection, LonePixelMakesNoStroke)
{
    ContourMap m(12, 12);
    m.at(4, 4) = 255;
    EXPECT_EQ(Decompose(m).count, 0);
    EXPECT_EQ(m.at(4, 4), 20);
}

TEST(CjkStrokeConnection, ChangeOfImageValueEndsTheWalk)
{
    auto s = StrokeArray(1);
    auto word = ZeroWord();
    auto walk = [&](ContourMap& m, const std::vector<uint8_t>& image, int r, int c) {
        return strokeConnectByUnClockEx(image.data(), m.pos(r, c), r, c, m.cols, m.rows, m.cols, &s[0], 0,
                                        word.get());
    };
    ContourMap row(12, 12);
    row.Line(3, 2, 0, 1, 8);  // walked rightward from (3, 2)
    std::vector<uint8_t> ink(row.px.size(), 0);
    ink[3 * 12 + 3] = 255;  // the first step: taken whatever its value
    ink[3 * 12 + 6] = 255;  // a later step along the row: taken, and the walk ends
    EXPECT_EQ(walk(row, ink, 3, 2), 1);
    EXPECT_EQ(s[0].num, 5);
    EXPECT_EQ(s[0].max_y, 6);
    EXPECT_EQ(row.at(3, 7), 255);  // left for a later walk

    ContourMap diagonal(12, 12);
    diagonal.Line(2, 8, 1, -1, 4);  // down to the left from (2, 8)
    std::vector<uint8_t> paper(diagonal.px.size(), 255);
    paper[4 * 12 + 6] = 0;  // a diagonal step onto ink ends the walk without it
    EXPECT_EQ(walk(diagonal, paper, 2, 8), 1);
    EXPECT_EQ(s[0].num, 2);
    EXPECT_EQ(diagonal.at(4, 6), 255);
}

TEST(CjkStrokeConnection, WalkTouchingAStrokesEndContinuesItWhenShapedAlike)
{
    struct Case {
        int dr, dc;  // the later walk from (4, 5), three points
        int count;
    };
    // The first stroke runs down column 4 from row 2 to row 5; a short walk starting
    // above-right of its end continues it when it is not flat either, and stands alone
    // when it is flat.
    for (Case c : {Case{1, 1, 1}, Case{0, 1, 2}}) {
        ContourMap m(16, 16);
        m.Line(2, 4, 1, 0, 4);
        m.Line(4, 5, c.dr, c.dc, 3);
        Decomposed d = Decompose(m);
        ASSERT_EQ(d.count, c.count) << c.dr;
        EXPECT_EQ(d.strokes[0].num, c.count == 1 ? 7 : 4);
        EXPECT_EQ(d.strokes[0].max_y, c.count == 1 ? 7 : 4);
        EXPECT_EQ(m.at(4, 5), c.count == 1 ? 128 : 60);  // an appended start is walked, not a start
    }
}

TEST(CjkStrokeConnection, LongWalksStayInsideTheRecordAndTheByteRange)
{
    // A line down 299 rows: split into walks that each fit a stroke, all points in the
    // first 256 rows, one row apart.
    ContourMap m(8, 300);
    m.Line(1, 5, 1, 0, 299);
    Decomposed d = Decompose(m);
    ASSERT_GE(d.count, 2);
    int total = 0;
    for (int i = 0; i < d.count; ++i) {
        const AOStroke& s = d.strokes[i];
        ASSERT_LT(s.num, kAOStrokePoints);
        for (int k = 1; k < s.num; ++k) ASSERT_EQ(s.list_x[k], s.list_x[k - 1] + 1) << i << " " << k;
        total += s.num;
    }
    EXPECT_EQ(total, 255);
    EXPECT_EQ(m.at(256, 5), 255);  // beyond the reach of a byte point: never walked
}

}  // namespace
