// Trigonometry in degrees, centroids, comparators, the line fit and the ratio tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/helpers/geometry.h"
#include "imagelib/helpers/resampling_tables.h"
#include "imagelib/services/allocator.h"

namespace {

// Links the points into a list held by the vector.
std::vector<PointNode> List(std::initializer_list<PointXY> points)
{
    std::vector<PointNode> nodes;
    for (const PointXY& p : points) nodes.push_back({p.x, p.y, nullptr});
    // Link only after the last push_back, since growth moves the nodes and would leave earlier
    // links dangling. Moving the vector out keeps its buffer, but a copy would still link into the
    // original's nodes. Writing i + 1 < size also avoids wrapping below zero for an empty list.
    for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].next = &nodes[i + 1];
    return nodes;
}

TEST(Geometry, DegreesAndCentroids)
{
    EXPECT_DOUBLE_EQ(SinDeg(90), 1.0);
    // The tolerance is needed because 45 degrees in radians has no exact double value.
    EXPECT_NEAR(TanDeg(45), 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(CosDeg(180), -1.0);

    const PointXY points[] = {{1, 2}, {2, 5}};
    double means[2] = {};
    // Success returns the number of points averaged, while an empty array and a null pointer have
    // separate negative codes.
    EXPECT_EQ(PointArrayCentroid(points, 2, means), 2);
    EXPECT_DOUBLE_EQ(means[0], 1.5);
    EXPECT_DOUBLE_EQ(means[1], 3.5);
    EXPECT_EQ(PointArrayCentroid(points, 0, means), -1007);
    EXPECT_EQ(PointArrayCentroid(nullptr, 2, means), -1013);

    auto list = List({{-3, 0}, {0, 0}, {3, 4}});
    EXPECT_EQ(PointListCentroid(list.data(), means), 3);
    EXPECT_DOUBLE_EQ(means[1], 4.0 / 3);
    EXPECT_EQ(PointListCentroid(nullptr, means), -1013);
    // The mean x is -1.5, so this tells truncation (-1) from flooring (-2).
    auto two = List({{-3, 0}, {0, 0}});
    int32_t whole[2] = {};
    EXPECT_EQ(PointListCentroidInt(two.data(), whole), 2);
    EXPECT_EQ(whole[0], -1);  // truncated toward zero
    EXPECT_EQ(whole[1], 0);
    EXPECT_EQ(PointListCentroidInt(two.data(), nullptr), -1013);

    EXPECT_EQ(MaxOfThree(-4, 9, 2), 9);
    EXPECT_EQ(MinOfThree(-4, 9, 2), -4);
}

TEST(Geometry, ComparatorsNeverAnswerEqual)
{
    const int32_t five = 5, six = 6;
    const uint8_t one = 1, two = 2;
    // Ordered comparisons with NaN are false, so the NaN rows pin what the double comparators
    // answer when neither value is the smaller: -1. Equal integers answer 1 in both directions.
    const double a = 1.5, b = 2.5, nan = std::nan("");
    struct Case {
        int (*compare)(const void*, const void*);
        const void *x, *y;
        int want;
    } cases[] = {{CompareIntAscending, &five, &five, 1},    {CompareIntAscending, &five, &six, -1},
                 {CompareIntDescending, &six, &five, -1},   {CompareIntDescending, &five, &five, 1},
                 {CompareByteAscending, &one, &two, -1},    {CompareByteDescending, &one, &two, 1},
                 {CompareDoubleAscending, &a, &b, -1},      {CompareDoubleDescending, &a, &b, 1},
                 {CompareDoubleAscending, &nan, &a, -1},    {CompareDoubleDescending, &a, &nan, -1}};
    for (const Case& c : cases) EXPECT_EQ(c.compare(c.x, c.y), c.want);
}

TEST(LineFit, ScaledCoefficientsAndQuality)
{
    // The coefficients satisfy P x + Q y + R = 0. The point (1, 3) checks it: -65536 + 3 * 32768 -
    // 32768 = 0. All points lie on the line, hence the full quality of 100.
    auto line = List({{0, 1}, {1, 3}, {2, 5}});
    int32_t P = 0, Q = 0, R = 0;
    int64_t quality = -1;
    ASSERT_EQ(FitLineToPointList(line.data(), &P, &Q, &R, 2, &quality), 0);
    EXPECT_EQ(P, -65536);  // y - 2x - 1 = 0, times 32768
    EXPECT_EQ(Q, 32768);
    EXPECT_EQ(R, -32768);
    EXPECT_EQ(quality, 100);

    // A vertical line has no finite slope, so Q must come out as 0 and x carries the equation: 4 *
    // 16384 - 65536 = 0. The quality pointer may be null.
    auto vertical = List({{4, 0}, {4, 7}});
    ASSERT_EQ(FitLineToPointList(vertical.data(), &P, &Q, &R, 3, nullptr), 0);
    EXPECT_EQ(P, 16384);  // x - 4 = 0, times 16384
    EXPECT_EQ(Q, 0);
    EXPECT_EQ(R, -65536);

    // Least squares gives y = 2x + 2 with residuals -2, 6, -6 and 2, whose squares sum to 80 over
    // four points. The coefficient pointers may be null when only the quality is wanted.
    auto scattered = List({{0, 0}, {1, 10}, {2, 0}, {3, 10}});
    ASSERT_EQ(FitLineToPointList(scattered.data(), nullptr, nullptr, nullptr, 2, &quality), 0);
    EXPECT_EQ(quality, 0);  // mean squared residual of 20

    // Coincident points and a single point define no direction, so the fit refuses them. The last
    // call has good points and is refused for its fifth argument, 4.
    auto same = List({{2, 2}, {2, 2}});
    auto single = List({{2, 2}});
    EXPECT_EQ(FitLineToPointList(same.data(), &P, &Q, &R, 3, nullptr), -1);
    EXPECT_EQ(FitLineToPointList(single.data(), &P, &Q, &R, 2, nullptr), -1);
    EXPECT_EQ(FitLineToPointList(line.data(), &P, &Q, &R, 4, nullptr), -1);
}

TEST(ResamplingTables, RatioBlocksAndWeightProducts)
{
    int32_t *t1 = nullptr, *t2 = nullptr, *t3 = nullptr, *t4 = nullptr;
    int32_t numerator = 0, k = 0;
    // 200 / 300 reduces to 2 / 3, which gives the numerator 2 and the block size k = 3.
    ASSERT_EQ(BuildRatioTables(200, 300, &t1, &t2, &t3, &t4, &numerator, &k), 0);
    EXPECT_EQ(k, 3);
    EXPECT_EQ(numerator, 2);
    // Entry i k + j: fractions of j c and i c in 1/60, then their integer parts (c = 2/3).
    EXPECT_EQ(t1[2], 19);  // 4/3 -> 1/3 of 60, 19.99 truncated
    EXPECT_EQ(t3[2], 1);
    // Row i = 1 starts at index 3 and holds 2/3 of 60, which is 40; row i = 2 starts at 6, where
    // 4/3 has the integer part 1.
    EXPECT_EQ(t2[1 * 3], 40);
    EXPECT_EQ(t4[2 * 3], 1);
    // The caller owns the four tables and releases each one separately.
    for (int32_t* t : {t1, t2, t3, t4}) FreeMemory(t);
    // 200 / 250 reduces to 4 / 5 and is refused, as is a zero divisor.
    EXPECT_EQ(BuildRatioTables(200, 250, &t1, &t2, &t3, &t4, &numerator, &k), -4002);
    EXPECT_EQ(BuildRatioTables(200, 0, &t1, &t2, &t3, &t4, &numerator, &k), -4002);

    const int32_t w1[4] = {1, 2, 3, 4}, w2[4] = {5, 6, 7, 8};
    int32_t **p1 = nullptr, **p2 = nullptr, **p3 = nullptr;
    // Size 2 means 2 x 2 weights, so the first index runs over 0..3 and the second is the value
    // being weighted. The first two tables scale one weight by 60; the third multiplies both
    // weights, as in 3 * 7 * 7 = 147.
    ASSERT_EQ(BuildWeightProductTables(w1, w2, 2, &p1, &p2, &p3), 0);
    EXPECT_EQ(p1[3][10], 10 * 4 * 60);
    EXPECT_EQ(p2[1][255], 6 * 60 * 255);
    EXPECT_EQ(p3[2][7], 7 * 3 * 7);
    for (int32_t** p : {p1, p2, p3}) FreeMemory(p);
}

}  // namespace
