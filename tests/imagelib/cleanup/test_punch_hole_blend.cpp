// The blends that fill a hole pixel: each neighbour weighted by the product of the other
// neighbours' distances; four weights halved together (rounding up) past 0xFFFF.
#include <gtest/gtest.h>

#include <string>

#include "imagelib/cleanup/punch_hole_blend.h"

namespace {

struct BlendCase {
    const char* name;
    int n;  // 3 or 4 neighbours
    uint32_t d[4];
    uint8_t v[4];
    uint8_t expected;
};

class PunchHoleBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(PunchHoleBlend, GrayAndEveryColourChannelAlike)
{
    const BlendCase& c = GetParam();
    const uint8_t gray = c.n == 3 ? phrBlend3(c.d[0], c.d[1], c.d[2], c.v[0], c.v[1], c.v[2]) : phrBlend4(c.d, c.v);
    EXPECT_EQ(gray, c.expected);
    // The same values in one channel, the others held at 0 and 255, give the same byte.
    uint8_t px[4][3];
    for (int k = 0; k < 4; ++k) px[k][0] = 0, px[k][1] = c.v[k], px[k][2] = 255;
    const uint8_t* p[4] = {px[0], px[1], px[2], px[3]};
    uint8_t out[3] = {9, 9, 9};
    if (c.n == 3) phrBlend3RGB(c.d[0], c.d[1], c.d[2], p[0], p[1], p[2], out);
    else phrBlend4RGB(c.d, p, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], c.expected);
    EXPECT_EQ(out[2], 255);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PunchHoleBlend,
    ::testing::Values(BlendCase{"ThreeNearestCountsMost", 3, {1, 2, 4, 0}, {100, 40, 10, 0}, 70},
                      BlendCase{"ThreeEqualDistancesTruncate", 3, {3, 3, 3, 0}, {10, 20, 31, 0}, 20},
                      BlendCase{"ThreeUnevenDistances", 3, {5, 1, 9, 0}, {0, 255, 128, 0}, 205},
                      BlendCase{"FourEqualDistances", 4, {1, 1, 1, 1}, {0, 0, 0, 255}, 63},
                      BlendCase{"FourSmallWeightsAsTheyAre", 4, {2, 3, 5, 7}, {200, 100, 50, 0}, 121},
                      BlendCase{"FourLargeWeightsHalvedTogether", 4, {100, 100, 100, 100}, {10, 20, 30, 41}, 25},
                      // Unhalved this would give 250; the rounded-up halving leaves 249.
                      BlendCase{"FourHalvingRoundsUp", 4, {1, 150, 150, 150}, {255, 0, 0, 0}, 249}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PunchHoleBlend, TwoColourNeighboursByTheirDistances)
{
    const uint8_t a[3] = {100, 0, 255}, b[3] = {0, 100, 255};
    uint8_t out[3] = {};
    phrBlend2RGB(1, 3, a, b, out);
    EXPECT_EQ(out[0], 75);
    EXPECT_EQ(out[1], 25);
    EXPECT_EQ(out[2], 255);
}

}  // namespace
