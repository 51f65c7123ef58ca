/*
 * Checks the small numeric helpers of the camera crop on inputs whose results can be worked out by
 * hand: moving a minimum to the front, fitting a line a x + b y + c = 0 with a confidence,
 * regressing strided signed bytes, and turning line coefficients into degrees. The helpers keep no
 * state between these calls, so each test only needs to reset the outputs whose survival it
 * checks.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "imagelib/camera/camera_geometry.h"

namespace {

TEST(CameraGeometry, MinToFrontKeepsTheOrderOfTheRestAndItsTieRules)
{
    struct Case {
        std::array<int32_t, 4> in, out;
    };
    const Case cases[] = {
        {{5, 3, 9, 3}, {3, 5, 3, 9}},    // v[3] takes a tie from v[1]
        {{4, 7, 2, 2}, {2, 4, 7, 2}},    // but not from v[2]
        {{0, 10, -3, 7}, {-3, 0, 10, 7}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
        {{2, 2, 2, 2}, {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        // The function reorders in place, so it gets a copy. In the third case -3 moves from index
        // 2 to the front, 0 and 10 shift right by one, and 7 stays.
        std::array<int32_t, 4> v = c.in;
        EXPECT_EQ(CDFCMinToFront(v.data()), 0);
        EXPECT_EQ(v, c.out) << c.in[0] << "," << c.in[1] << "," << c.in[2] << "," << c.in[3];
    }
}

TEST(CameraGeometry, FitLineThroughExactPoints)
{
    const int32_t dx[] = {0, 1, 2}, dy[] = {0, 1, 2};
    double a = 9, b = 9, c = 9;
    int64_t conf = -1;
    ASSERT_EQ(CDFCFitLine(dx, dy, 3, &a, &b, &c, 2, &conf), 0);
    // Type 2 scales the line so that b is 1, giving -x + y = 0; type 1 below scales the same line
    // so that a is 1.
    EXPECT_DOUBLE_EQ(a, -1);
    EXPECT_DOUBLE_EQ(b, 1);
    EXPECT_DOUBLE_EQ(c, 0);
    EXPECT_EQ(conf, 100);
    ASSERT_EQ(CDFCFitLine(dx, dy, 3, &a, &b, &c, 1, nullptr), 0);
    EXPECT_DOUBLE_EQ(a, 1);
    EXPECT_DOUBLE_EQ(b, -1);

    // A vertical line has no slope in x, so types 2 and 3 must both switch to the form x - 3 = 0.
    const int32_t vx[] = {3, 3, 3}, vy[] = {0, 5, 9};
    for (int type : {2, 3}) {
        ASSERT_EQ(CDFCFitLine(vx, vy, 3, &a, &b, &c, type, &conf), 0);
        EXPECT_DOUBLE_EQ(a, 1);
        EXPECT_DOUBLE_EQ(b, 0);
        EXPECT_DOUBLE_EQ(c, -3);
        EXPECT_EQ(conf, 100);
    }
}

TEST(CameraGeometry, FitLineRefusalsAndDegenerateLines)
{
    const int32_t x[] = {4, 4}, y[] = {7, 7};
    double a = 9, b = 9, c = 9;
    EXPECT_EQ(CDFCFitLine(x, y, 2, &a, &b, &c, 3, nullptr), -1);
    EXPECT_EQ(CDFCFitLine(x, y, 1, &a, &b, &c, 3, nullptr), -1);
    EXPECT_EQ(CDFCFitLine(x, y, 2, &a, &b, &c, 4, nullptr), -1);
    EXPECT_EQ(a, 9);  // nothing written on refusal
    // Two equal points fix no direction, so the type decides: type 1 returns the horizontal y = 7,
    // type 2 the vertical x = 4, and type 3 refuses.
    ASSERT_EQ(CDFCFitLine(x, y, 2, &a, &b, &c, 1, nullptr), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, -7);
    ASSERT_EQ(CDFCFitLine(x, y, 2, &a, &b, &c, 2, nullptr), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, -4);
}

TEST(CameraGeometry, FitLineConfidenceFallsWithTheError)
{
    // y = 0, 2, 0, 2 over x = 0..3: the best line y = 0.4 x + 0.4 leaves a mean squared error of 0.8.
    const int32_t x[] = {0, 1, 2, 3}, y[] = {0, 2, 0, 2};
    int64_t conf = -1;
    ASSERT_EQ(CDFCFitLine(x, y, 4, nullptr, nullptr, nullptr, 2, &conf), 0);
    EXPECT_EQ(conf, 96);  // trunc(100 - 5 * 0.8)
    const int32_t fx[] = {0, 1, 2, 3}, fy[] = {0, 20, 0, 20};
    // Ten times the height makes the squared error a hundred times larger: 100 - 5 * 80 is
    // negative and is held at 0.
    ASSERT_EQ(CDFCFitLine(fx, fy, 4, nullptr, nullptr, nullptr, 2, &conf), 0);
    EXPECT_EQ(conf, 0);
}

TEST(CameraGeometry, RegressSamplesReadsSignedBytesAndFlagsVerticalLines)
{
    // A stride of 2 skips the zeros, leaving x = 1, 2, 3 and y = -56, -55, -54, hence y = x - 57.
    const uint8_t xs[] = {1, 0, 2, 0, 3, 0}, ys[] = {200, 0, 201, 0, 202, 0};  // 200 is -56
    double slope = 0, icpt = 0;
    ASSERT_EQ(CDFCRegressSamples(reinterpret_cast<const int8_t*>(xs), reinterpret_cast<const int8_t*>(ys), 2, 3,
                                 &slope, &icpt),
              0);
    EXPECT_DOUBLE_EQ(slope, 1.0);
    EXPECT_DOUBLE_EQ(icpt, -57.0);
    const int8_t same[] = {5, 5, 5};
    EXPECT_EQ(CDFCRegressSamples(same, same, 1, 3, &slope, &icpt), 90);
    EXPECT_EQ(slope, 1000.0);
    EXPECT_EQ(icpt, 0.0);
    EXPECT_EQ(CDFCRegressSamples(same, same, 1, 0, &slope, &icpt), 90);
}

TEST(CameraGeometry, AtanDegrees)
{
    double angle = 0;
    EXPECT_EQ(CDFCAtanDegrees(&angle, 1, 1), 0);
    EXPECT_DOUBLE_EQ(angle, -45.0);
    EXPECT_EQ(CDFCAtanDegrees(&angle, 1, 0), 0);
    EXPECT_EQ(angle, 90.0);
    EXPECT_EQ(CDFCAtanDegrees(nullptr, 1, 1), -4003);
}

}  // namespace
