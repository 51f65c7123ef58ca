// Channel sequences, position tables, gray <-> colour and the nearest-neighbour rescale.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cleanup/common_helpers.h"

namespace {

TEST(CommonHelpers, ChannelSequence)
{
    // The -1 marks slots that were not written. Sequence 5 puts red, green and blue in bytes 1, 2
    // and 3 and the spare byte in 0.
    int order[4] = {-1, -1, -1, -1};
    EXPECT_EQ(comGetRGBChannelSequence(4, 5, order), 1);
    EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(comGetRGBChannelSequence(3, 6, order), -2);
    EXPECT_EQ(comGetRGBChannelSequence(2, 0, order), -2);
    EXPECT_EQ(comGetRGBChannelSequence(3, 1, nullptr), -2);
    // With one channel only the first slot is written; the 9s must survive.
    int one[4] = {9, 9, 9, 9};
    EXPECT_EQ(comGetRGBChannelSequence(1, 4, one), 1);
    EXPECT_EQ(std::vector<int>(one, one + 4), (std::vector<int>{0, 9, 9, 9}));
}

TEST(CommonHelpers, PositionTables)
{
    // The wanted values fit positions that start half a source pixel in and advance by srcScale /
    // dstScale. For 300 and 200 that is 0.5, 1.17, 1.83, 2.5, 3.17, 3.83, cut to 0, 1, 1, 2, 3, 3.
    // With both scales 0 the step is length / count: 7 / 3 gives 0.5, 2.83, 5.17.
    struct Case { int dstScale, srcScale, count, length; std::vector<int> want; } cases[] = {
        {300, 200, 6, 4, {0, 1, 1, 2, 3, 3}},
        {0, 0, 3, 7, {0, 2, 5}},
        {200, 200, 4, 4, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        std::vector<int> table(size_t(c.count) + 4, -7);
        // The pointer is passed two entries in because the margin of 2 is written on both sides of
        // it, repeating the first and the last position.
        ASSERT_EQ(comGetPosition(table.data() + 2, c.dstScale, c.srcScale, c.count, c.length, 2, 12), 1);
        std::vector<int> want = {c.want.front(), c.want.front()};
        want.insert(want.end(), c.want.begin(), c.want.end());
        want.push_back(c.want.back());
        want.push_back(c.want.back());
        EXPECT_EQ(table, want);
    }
    int t[4];
    EXPECT_EQ(comGetPosition(t, 1, 1, 0, 4, 0, 12), -2);
    EXPECT_EQ(comGetPosition(t, 1, 1, 4, 0, 0, 12), -2);
}

TEST(CommonHelpers, GrayAndColourConversion)
{
    uint8_t rgb[6] = {255, 255, 255, 0, 0, 0}, gray[2] = {};
    ASSERT_EQ(comConvertRGBtoGray(rgb, gray, 8, 3, 1, 2, 1, 6, 2), 1);
    // White becomes 254, not 255: the conversion loses one step at the top.
    EXPECT_EQ(gray[0], 254);
    EXPECT_EQ(gray[1], 0);

    // The 7s stand in the spare byte, which the conversion must leave alone.
    uint8_t g[2] = {10, 20}, pixels[8] = {7, 0, 0, 0, 7, 0, 0, 0};
    ASSERT_EQ(comConvertGraytoRGB(g, pixels, 8, 4, 5, 2, 1, 2, 8), 1);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8), (std::vector<uint8_t>{7, 10, 10, 10, 7, 20, 20, 20}));

    uint8_t same[3] = {1, 2, 3};
    EXPECT_EQ(comConvertRGBtoGray(same, same, 8, 1, 0, 3, 1, 3, 3), 1);
    EXPECT_EQ(std::vector<uint8_t>(same, same + 3), (std::vector<uint8_t>{1, 2, 3}));
    // Blue of sequence 5 lies in a fourth byte: a three-byte pixel is refused.
    EXPECT_EQ(comConvertRGBtoGray(rgb, gray, 8, 3, 5, 2, 1, 6, 2), -2);
}

TEST(CommonHelpers, ScaleReordersChannels)
{
    // 2 x 1 BGR-pad pixels doubled to 4 x 2 RGB: positions start half a step in
    // (2048, 4096, 6144, 8192 in 1/4096), so columns read 0, 1, 1, 1.
    uint8_t src[8] = {3, 2, 1, 0, 6, 5, 4, 0}, dst[24] = {};
    ASSERT_EQ(comScaleRGB(src, dst, 8, 4, 4, 2, 1, 8, 100, 100, 3, 1, 4, 2, 12, 200, 200), 1);
    const uint8_t row[12] = {1, 2, 3, 4, 5, 6, 4, 5, 6, 4, 5, 6};
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 12), std::vector<uint8_t>(row, row + 12));
    // Both output rows come from the single source row, so they are equal.
    EXPECT_EQ(std::vector<uint8_t>(dst + 12, dst + 24), std::vector<uint8_t>(row, row + 12));
    EXPECT_EQ(comScaleRGB(src, dst, 8, 4, 4, 2, 1, 8, 100, 100, 1, 1, 4, 2, 12, 200, 200), -2);
}

}  // namespace
