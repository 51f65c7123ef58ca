// Bad pixel columns on small strips: streaks found and read from a usable neighbour, the
// group count and its side bands, the zone demand, the side padding, strips too small to
// examine, and a strip whose work flags cannot be allocated.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/bad_pixel_columns.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "tests/imagelib/cropdeskew/column_flags.h"
#include "tests/imagelib/cropdeskew/edge_test_image.h"

namespace {

constexpr int kW = 400, kH = 200, kRes = 200;  // 2 × 1 inch at 200 dpi: M = 20, side band 40

struct Search {
    int adaptive = 0;
    uint8_t zoneMask = 0;
    int sideConsistent = 1;
    int sidePad = 40;
};

// Runs the search on a gray strip; returns the group count.
int32_t SearchStrip(const TestPlane& s, ColumnFlags& c, const Search& o = {})
{
    int32_t count = -1;
    cdcGetBadPixels_8u(o.adaptive, o.zoneMask, &count, 0, o.sideConsistent, o.sidePad, s.px.data(), c.flags, c.map, 8, 1,
                       0, s.width, s.height, s.step, kRes, kRes, 10, kRes);
    return count;
}

TestPlane Backing() { return TestPlane(kW, kH, 230); }

void Streak(TestPlane& s, int x0, int width, uint8_t v, int fromRow = 0)
{
    s.fill(fromRow, s.height, x0, x0 + width, v);
}

TEST(BadPixelColumns, StreaksOfOneToThreeColumnsReadFromAUsableNeighbour)
{
    {
        TestPlane s = Backing();
        ColumnFlags c(kW, kRes);
        EXPECT_EQ(SearchStrip(s, c), 0);
        EXPECT_EQ(c.badCount(), 0);  // a uniform backing has no bad column
    }
    for (const int width : {1, 2, 3}) {
        TestPlane s = Backing();
        Streak(s, 200, width, 150);
        ColumnFlags c(kW, kRes);
        EXPECT_EQ(SearchStrip(s, c), 1) << width;
        EXPECT_EQ(c.badCount(), width) << width;
        for (int x = 200; x < 200 + width; ++x) {
            EXPECT_EQ(c.flags[x], 0) << width << " " << x;
            EXPECT_NE(c.flags[c.map[x]], 0) << width << " " << x;
            EXPECT_LE(std::abs(c.map[x] - x), width) << width << " " << x;
        }
        if (width == 1) { EXPECT_EQ(c.map[200], 201); }  // right before left
    }
}

TEST(BadPixelColumns, ColourStreakInOneChannel)
{
    TestPlane s(kW * 3, kH, 230);
    s.width = kW;
    for (int y = 0; y < kH; ++y) s.at(y, 3 * 150) = 160;  // red only
    ColumnFlags c(kW, kRes);
    int32_t count = -1;
    cdcGetBadPixels_8u(0, 0, &count, 0, 1, 40, s.px.data(), c.flags, c.map, 8, 3, 1, kW, kH, s.step, kRes, kRes, 10, kRes);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(c.flags[150], 0);
    EXPECT_EQ(c.badCount(), 1);
}

TEST(BadPixelColumns, GroupsCountedOutsideTheSideBands)
{
    struct Case {
        int a, b, groups;
    };
    for (const Case k : {Case{100, 110, 2}, Case{15, 25, 0}, Case{kW - 25, kW - 15, 0}, Case{100, 101, 1}}) {
        TestPlane s = Backing();
        Streak(s, k.a, 1, 150);
        Streak(s, k.b, 1, 150);
        ColumnFlags c(kW, kRes);
        EXPECT_EQ(SearchStrip(s, c), k.groups) << k.a;
        EXPECT_EQ(c.flags[k.a], 0) << k.a;
        EXPECT_EQ(c.flags[k.b], 0) << k.a;
    }
}

// A column that follows its neighbours only in the first 16 lines earns 6 votes: enough
// for the fixed demand (5), not for the zone demand on top (3).
TEST(BadPixelColumns, ZoneMaskRaisesTheDemand)
{
    TestPlane s = Backing();
    for (const int x : {30, 60, 100}) Streak(s, x, 1, 150, 16);
    {
        ColumnFlags c(kW, kRes);
        SearchStrip(s, c);
        EXPECT_EQ(c.badCount(), 0);
    }
    ColumnFlags c(kW, kRes);
    Search o;
    o.zoneMask = 0x01;  // zone 0 is columns 0..49, and 50..69 lie within M of it
    SearchStrip(s, c, o);
    EXPECT_EQ(c.flags[30], 0);
    EXPECT_EQ(c.flags[60], 0);
    EXPECT_EQ(c.flags[100], 255);
}

TEST(BadPixelColumns, SidePaddingWhenTheSidesDiffer)
{
    TestPlane s = Backing();
    Streak(s, 15, 1, 150);
    Streak(s, kW - 20, 1, 150);
    Streak(s, 200, 1, 150);
    ColumnFlags c(kW, kRes);
    Search o;
    o.sideConsistent = 0;
    SearchStrip(s, c, o);
    EXPECT_EQ(c.flags[15], 255);
    EXPECT_EQ(c.map[15], 15);
    EXPECT_EQ(c.flags[kW - 20], 255);
    EXPECT_EQ(c.flags[200], 0);
}

TEST(BadPixelColumns, StripsNotExaminedChangeNothing)
{
    struct Case {
        int w, h, depth;
    };
    // Under 32 lines, under 0.8 inch down, under 0.8 inch across, a 1-bit strip.
    for (const Case k : {Case{kW, 31, 8}, Case{kW, 159, 8}, Case{159, kH, 8}, Case{kW, kH, 1}}) {
        TestPlane s(k.w, k.h, 230);
        Streak(s, k.w / 2, 1, 150);
        ColumnFlags c(k.w, kRes);
        int32_t count = -1;
        cdcGetBadPixels_8u(0, 0, &count, 0, 1, 40, s.px.data(), c.flags, c.map, k.depth, 1, 0, k.w, k.h, s.step, kRes,
                           kRes, 10, kRes);
        EXPECT_EQ(count, 0) << k.w << "x" << k.h;
        EXPECT_EQ(c.badCount(), 0) << k.w << "x" << k.h;
    }
}

// Without its work flags the search has nowhere to keep its candidates: the strip keeps
// the caller's flags and map, and the count is 0.
TEST(BadPixelColumns, NoWorkFlagsSkipsTheStrip)
{
    TestPlane s = Backing();
    Streak(s, 200, 2, 150);
    ColumnFlags c(kW, kRes);
    cdcFailWorkAllocation(2);  // the line statistics come first, the work flags second
    const int32_t count = SearchStrip(s, c);
    cdcFailWorkAllocation(0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(c.badCount(), 0);
    for (int x = 0; x < kW; ++x) ASSERT_EQ(c.map[x], x);
    // The next strip with memory finds the streak again.
    EXPECT_EQ(SearchStrip(s, c), 1);
}

}  // namespace
