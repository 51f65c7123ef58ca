// The corner-cutting contour walk: walks given up, a straight run kept whole, an L cut
// at its corner with the rest left for the next walk, the walk's limits, and the break
// point test.
#include <gtest/gtest.h>

#include <tuple>

#include "cjk_stroke_fixtures.h"
#include "contour_map_fixture.h"
#include "imagelib/orientation/cjk_stroke_contour_walk.h"

namespace {

using namespace cjktest;

int WalkFrom(ContourMap& m, int r, int c, AOStroke& s)
{
    return strokeConnectByUnClock(m.pos(r, c), r, c, m.cols, m.rows, m.cols, &s);
}

TEST(CjkContourWalk, WalksOfNoStepOrOneStepAreGivenUp)
{
    auto s = StrokeArray(1);
    ContourMap m(20, 20);
    m.at(5, 5) = 255;
    EXPECT_EQ(WalkFrom(m, 5, 5, s[0]), 0);
    EXPECT_EQ(m.at(5, 5), 20);
    m.Line(8, 4, 0, 1, 2);  // the walk steps left once
    EXPECT_EQ(WalkFrom(m, 8, 5, s[0]), 0);
    EXPECT_EQ(m.at(8, 5), 20);
    EXPECT_EQ(m.at(8, 4), 255);  // given back
}

// Result, point count, orientation and box (rows, then columns) of a walk.
struct Walked {
    int result, num;
    uint8_t ori;
    int minX, maxX, minY, maxY;
};

void ExpectWalk(ContourMap& m, int r, int c, AOStroke& s, const Walked& want)
{
    EXPECT_EQ(WalkFrom(m, r, c, s), want.result);
    const Walked got{want.result, s.num, s.ori, s.min_x, s.max_x, s.min_y, s.max_y};
    EXPECT_EQ(std::tie(got.num, got.ori, got.minX, got.maxX, got.minY, got.maxY),
              std::tie(want.num, want.ori, want.minX, want.maxX, want.minY, want.maxY))
        << "walk from " << r << "," << c;
}

TEST(CjkContourWalk, StraightRunStaysWhole)
{
    auto s = StrokeArray(1);
    ContourMap m(20, 20);
    m.Line(5, 3, 0, 1, 5);
    ExpectWalk(m, 5, 7, s[0], {2, 5, kAOHorizontal, 5, 5, 3, 7});
    EXPECT_EQ(m.at(5, 7), 60);
    for (int c = 3; c < 7; ++c) EXPECT_EQ(m.at(5, c), 128);
}

TEST(CjkContourWalk, CornerIsCutAndTheRestLeftForTheNextWalk)
{
    auto s = StrokeArray(2);
    ContourMap m(20, 20);
    m.Line(5, 5, 1, 0, 10);  // down column 5 to row 14
    m.Line(14, 6, 0, 1, 7);  // then right to column 12
    ExpectWalk(m, 5, 5, s[0], {2, 9, kAOVertical, 5, 13, 5, 5});
    for (int c = 5; c <= 12; ++c) EXPECT_EQ(m.at(14, c), 255) << c;
    ExpectWalk(m, 14, 5, s[1], {2, 8, kAOHorizontal, 14, 14, 5, 12});
}

TEST(CjkContourWalk, WalkStaysInsideItsCountsAndItsRecord)
{
    auto s = StrokeArray(1);
    // A line running down past the 50 counted rows, and past the map's last row.
    ContourMap tall(8, 120);
    tall.Line(1, 5, 1, 0, 119);
    EXPECT_GT(WalkFrom(tall, 1, 5, s[0]), 0);
    EXPECT_EQ(s[0].max_x, 49);
    EXPECT_EQ(tall.at(50, 5), 255);
    ContourMap edge(8, 8);
    edge.Line(1, 5, 1, 0, 7);  // reaches the last row: nothing below it is read
    EXPECT_GT(WalkFrom(edge, 1, 5, s[0]), 0);
    EXPECT_EQ(s[0].max_x, 7);
    // A path of 5 x 48 + 4 points: more than a stroke holds, so the walk stops before
    // its points run over the record.
    ContourMap snake(50, 50);
    snake.Snake(1, 5, 48);
    WalkFrom(snake, 1, 48, s[0]);
    ASSERT_EQ(s[0].num, 48);  // cut where the path turns down
    for (int k = 0; k < 48; ++k) ASSERT_TRUE(s[0].list_x[k] == 1 && s[0].list_y[k] == 48 - k) << k;
    int walked = 0;
    for (uint8_t v : snake.px) walked += v == 128 || v == 60;
    EXPECT_EQ(walked, s[0].num);
    // A start beyond the counted columns is given up.
    ContourMap wide(80, 10);
    wide.Line(5, 60, 0, 1, 5);
    EXPECT_EQ(WalkFrom(wide, 5, 64, s[0]), 0);
    EXPECT_EQ(wide.at(5, 64), 20);
}

TEST(CjkContourWalk, BreakPointCheck)
{
    auto s = StrokeArray(1);
    // An L: down from (0, 0) to (4, 0), then right to (4, 4); its corner is point 4.
    SetPoints(s[0], {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}});
    EXPECT_EQ(strokePointCheck(&s[0], 4), 0);
    for (int k : {1, 2, 7}) EXPECT_EQ(strokePointCheck(&s[0], k), 1) << k;
    // Ending only one row below its start: no point breaks it.
    SetPoints(s[0], {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 3}, {1, 4}, {1, 5}});
    for (int k = 0; k < 7; ++k) EXPECT_EQ(strokePointCheck(&s[0], k), 1) << k;
    int32_t counts[] = {2, 9, 4, 9};
    std::qsort(counts, 4, sizeof(int32_t), CompareDescending);
    EXPECT_EQ(counts[0], 9);
    EXPECT_EQ(counts[3], 2);
}

}  // namespace
