// Range profiles of a small plane and the HSI conversion, gray and black included.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/hsi_conversion.h"
#include "imagelib/toolkit/range_profiles.h"

namespace {

// Counts the samples of a 3 x 2 plane that lie within a range, by column and by row, and converts
// single colours to hue, saturation and intensity. The plane reads 10, 20, 30 over 40, 50, 60, so
// the expected counts can be checked by eye. Output blocks are allocated when the pointer passed
// in is null and otherwise reused, and the tests free the allocated ones.
const uint8_t kPlane[6] = {10, 20, 30, 40, 50, 60};

TEST(RangeProfiles, BoundsAsRead)
{
    struct Case {
        int32_t low, high;
        std::vector<int32_t> columns, rows;
    };
    // Both bounds are inclusive: 20 to 50 takes 20 and 30 from the first row, 40 and 50 from the
    // second. Bounds may stick out past 0 or 255 as long as the range still meets the sample
    // values.
    const Case cases[] = {
        {20, 50, {1, 2, 1}, {2, 2}},
        {-1, 25, {1, 1, 0}, {2, 0}},
        {35, 300, {1, 1, 1}, {0, 3}},
    };
    for (const Case& c : cases) {
        int32_t* columns = nullptr;
        int32_t* rows = nullptr;
        ASSERT_EQ(zrRangeProfiles(2, kPlane, 3, 2, &columns, &rows, c.low, c.high, 3, 2), 0);
        EXPECT_EQ(std::vector<int32_t>(columns, columns + 3), c.columns) << c.low << ".." << c.high;
        EXPECT_EQ(std::vector<int32_t>(rows, rows + 2), c.rows) << c.low << ".." << c.high;
        FreeMemory(columns);
        FreeMemory(rows);
    }
}

TEST(RangeProfiles, GivenBlocksAreClearedAndRefusalsTouchNothing)
{
    std::vector<int32_t> columns(3, 99);
    int32_t* given = columns.data();
    // Selector 1 asks for columns only, so the row pointer may be null. The 99s would show up in
    // the sums if the block were not cleared first.
    ASSERT_EQ(zrRangeProfiles(2, kPlane, 3, 2, &given, nullptr, 20, 50, 1, 2), 0);
    EXPECT_EQ(columns, (std::vector<int32_t>{1, 2, 1}));

    int32_t* c = nullptr;
    int32_t* r = nullptr;
    // Refused in turn: reversed bounds, a range wholly below 0, one wholly above 255, and a
    // selector that asks for nothing.
    for (auto [low, high, which] : {std::tuple{30, 20, 3}, std::tuple{0, -1, 3}, std::tuple{256, 300, 3},
                                    std::tuple{0, 10, 0}}) {
        EXPECT_EQ(zrRangeProfiles(2, kPlane, 3, 2, &c, &r, low, high, which, 2), -4);
        EXPECT_EQ(c, nullptr);
        EXPECT_EQ(r, nullptr);
    }
    EXPECT_EQ(zrRangeProfiles(2, kPlane, 3, 2, nullptr, &r, 0, 10, 3, 2), -4);
    EXPECT_EQ(zrRangeProfiles(2, kPlane, 3, 2, &c, nullptr, 0, 10, 2, 2), -4);
}

TEST(HsiConversion, PrimariesGrayAndBlack)
{
    struct Case {
        uint32_t r, g, b;
        double hue, saturation, intensity;
    };
    // Intensity is the mean, 255 / 3 = 85. Gray and black have no defined hue and must give 0, not
    // NaN. In the last case only the low bytes count, so 0x1FF, 0x100, 0x100 is pure red.
    const Case cases[] = {
        {255, 0, 0, 0, 1, 85},       {0, 0, 255, 240, 1, 85},     {0, 255, 0, 120, 1, 85},
        {128, 128, 128, 0, 0, 128},  {0, 0, 0, 0, 0, 0},          {0x1FF, 0x100, 0x100, 0, 1, 85},
    };
    for (const Case& c : cases) {
        double h = -1, s = -1, i = -1;
        ASSERT_EQ(zrRgbToHsi(c.r, c.g, c.b, &h, &s, &i), 0);
        EXPECT_FALSE(std::isnan(h) || std::isnan(s));
        EXPECT_NEAR(h, c.hue, 1e-9) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.saturation, 1e-12);
        EXPECT_NEAR(i, c.intensity, 1e-12);
    }
}

}  // namespace
