#include <gtest/gtest.h>

#include "imagelib/services/allocator.h"
#include "imagelib/orientation/region_windows.h"

namespace {

struct Split {
    int32_t scale = 0, count = 0;
    AORegion* list = nullptr;
    ~Split() { FreeMemory(list); }
};

const AORect kNone{0, 0, 0, 0};

TEST(RegionWindows, A4At300DpiTilesAndAreas)
{
    const AORect page{0, 0, 2479, 3507};
    Split tiles, areas;
    ASSERT_EQ(AOTileRegions(2480, 3508, 300, page, kNone, &tiles.scale, &tiles.list, &tiles.count), 0);
    ASSERT_EQ(AOAreaRegions(2480, 3508, 300, page, kNone, &areas.scale, &areas.list, &areas.count), 0);
    EXPECT_EQ(tiles.count, 99);
    EXPECT_EQ(areas.count, 30);
    EXPECT_EQ(tiles.scale, 1);
    // The first tile is the one nearest the page centre (1240, 1754).
    EXPECT_EQ(tiles.list[0].centreX, 1200);
    EXPECT_EQ(tiles.list[0].centreY, 1800);
    EXPECT_EQ(tiles.list[0].left, 900);
    EXPECT_EQ(tiles.list[0].right, 1499);
    EXPECT_EQ(tiles.list[0].overlapKind, 3);  // 4th centre of its row, 6th row
    EXPECT_EQ(tiles.list[0].status, 0);
    // The next aims at (1240, 584).
    EXPECT_EQ(tiles.list[1].centreX, 1200);
    EXPECT_EQ(tiles.list[1].centreY, 600);
    // The exclusion (0, 0, 0, 0) is the pixel (0, 0): the top-left window is only partly usable,
    // and a window past the right edge at best partly usable.
    for (int32_t i = 0; i < areas.count; ++i) {
        const AORegion& r = areas.list[i];
        const int32_t expected = (r.left == 0 && r.top == 0) || r.right > 2479 || r.bottom > 3507 ? 1 : 0;
        EXPECT_EQ(r.status, expected) << r.left << "," << r.top;
    }
}

TEST(RegionWindows, ScaleByResolution)
{
    struct Case { int32_t dpi, scale; } cases[] = {{200, 1}, {299, 1}, {301, 1}, {599, 1}, {600, 2}, {1200, 4}};
    for (const Case& k : cases) {
        Split s;
        ASSERT_EQ(AOAreaRegions(2400, 2400, k.dpi, {0, 0, 2399, 2399}, kNone, &s.scale, &s.list, &s.count), 0);
        EXPECT_EQ(s.scale, k.scale) << k.dpi;
        EXPECT_EQ(s.list[0].right - s.list[0].left + 1, 600 * k.scale) << k.dpi;
    }
    Split one, two;
    ASSERT_EQ(AOTileRegions(600, 600, 300, {0, 0, 599, 599}, kNone, &one.scale, &one.list, &one.count), 0);
    ASSERT_EQ(AOTileRegions(601, 600, 300, {0, 0, 600, 599}, kNone, &two.scale, &two.list, &two.count), 0);
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(two.count, 3);  // centres 300, 600, 900 along the row
}

TEST(RegionWindows, ExclusionAndSearchStatus)
{
    Split s;
    // Search area the left half; exclusion the whole first window.
    ASSERT_EQ(AOAreaRegions(1200, 600, 300, {0, 0, 599, 599}, {0, 0, 599, 599}, &s.scale, &s.list, &s.count), 0);
    ASSERT_EQ(s.count, 2);
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(s.list[i].status, 2) << s.list[i].left;
}

TEST(RegionWindows, EmptyPageHasNoWindows)
{
    Split s;
    EXPECT_EQ(AOAreaRegions(0, 100, 300, kNone, kNone, &s.scale, &s.list, &s.count), -4001);
    EXPECT_EQ(s.list, nullptr);
    EXPECT_EQ(s.count, 0);
}

}  // namespace
