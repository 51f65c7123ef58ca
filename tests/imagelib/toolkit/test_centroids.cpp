// Centroids, distances from a centre, the scatter matrix and point turning.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/toolkit/centroids.h"
#include "imagelib/toolkit/point_rotation.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Feeds small point sets through the centroid, distance, scatter and rotation calls, with expected
// values that can be worked by hand: each corner of the ten-unit square lies sqrt(50) from its
// centre (5, 5). Distances makes an empty signal whose buffer the call under test allocates under
// the caller's tag, and tests that pass a tag release it at their end. Refusals are checked on
// outputs with known contents, so a stray write would show.
const ZRPoint kCorners[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const double kOne = 1.0, kZero = 0.0;

ZRSignal Distances(double scale, ZROwnerTag tag)
{
    ZRSignal s;
    zrInitSignal(&s, nullptr, 0, 0, &scale, &kZero, &kOne, 0, tag, ZR_STORAGE_TRACKED);
    return s;
}

TEST(Centroids, MeansAndScaledMeans)
{
    ZRCentroid c{};
    c.iScale = 128;
    ASSERT_EQ(zrCentroid(kCorners, 4, &c), 0);
    EXPECT_EQ(c.iValid, 1u);
    EXPECT_EQ(c.dX, 5.0);
    // The scaled centre is the mean times iScale: 5.0 * 128 = 640.
    EXPECT_EQ(c.iScaledX, 640);
    EXPECT_EQ(c.iScaledY, 640);
    const ZRPoint half[2] = {{2, 1}, {3, 1}};
    c.iScale = 3;
    ASSERT_EQ(zrCentroid(half, 2, &c), 0);
    EXPECT_EQ(c.iScaledX, 7);  // 7.5 truncated
    // The record is still marked valid by the call above, so the next two checks show that a
    // refusal clears the flag.
    EXPECT_EQ(zrCentroid(kCorners, 0, &c), -4);
    EXPECT_EQ(c.iValid, 0u);
}

TEST(Centroids, DistancesFromTheCentre)
{
    const ZROwnerTag tag = ZR_OWN_TAG();
    for (double scale : {1.0, 2.0, -2.0}) {
        ZRCentroid c{};
        c.iScale = 128;
        ZRSignal s = Distances(scale, tag);
        // No zrCentroid call comes first and c is not marked valid, so the centre has to be found
        // inside this call.
        ASSERT_EQ(zrCentroidDistances(0, kCorners, 4, &c, &s), 0);
        ASSERT_EQ(s.iDataNumber, 4);
        // The scale acts by its size alone: 2.0 and -2.0 both give 2 * 7.07 = 14.14.
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(s.dpBuf[i], std::fabs(scale) * std::sqrt(50.0));
    }
    ZRCentroid c{};
    ZRSignal untouched = Distances(1.0, tag);
    // An empty set and a negative count have separate codes here, -5 and -4, whereas zrCentroid
    // answers -4 for an empty set.
    EXPECT_EQ(zrCentroidDistances(0, kCorners, 0, &c, &untouched), -5);
    EXPECT_EQ(untouched.dpBuf, nullptr);
    EXPECT_EQ(zrCentroidDistances(0, kCorners, -1, &c, &untouched), -4);
    zrFreeOwner(0, tag);
}

TEST(Centroids, IntegerDistancesAtTheSignalScale)
{
    const ZROwnerTag tag = ZR_OWN_TAG();
    ZRCentroid c{};
    c.iScale = 128;
    zrCentroid(kCorners, 4, &c);
    ZRIntSignal s{nullptr, 0, 0, tag, ZR_STORAGE_TRACKED, 64, 0, 0, 0};
    ASSERT_EQ(zrCentroidIntDistances(0, kCorners, 4, &c, &s), 0);
    // The centroid was taken at scale 128, but the distances follow the signal's 64: sqrt(204800)
    // is 452.5, cut to 452.
    EXPECT_EQ(s.ipBuf[0], int32_t(std::sqrt(2.0 * 320 * 320)));  // centre (320, 320) at scale 64
    // Coordinates whose scaled squares leave int32: the sums are 64-bit.
    const ZRPoint far[2] = {{0, 0}, {200000, 0}};
    ZRCentroid f{};
    f.iScale = 64;
    ASSERT_EQ(zrCentroidIntDistances(0, far, 2, &f, &s), 0);
    // The mean x is 100000, so the scaled distance is 6400000; its square is about 4.1e13, yet the
    // root fits int32 again.
    EXPECT_EQ(s.ipBuf[1], 64 * 100000);
    zrFreeOwner(0, tag);
}

TEST(Centroids, ArrayAndListForms)
{
    const ZROwnerTag tag = ZR_OWN_TAG();
    // One negative coordinate is enough to have the centre worked out: the 7.0 is replaced by 5.0
    // as well.
    double centre[2] = {-1.0, 7.0};
    double* out = nullptr;
    ASSERT_EQ(zrCentroidDistancesArray(0, kCorners, 4, centre, &out, tag), 0);
    EXPECT_EQ(centre[0], 5.0);
    EXPECT_EQ(centre[1], 5.0);
    EXPECT_DOUBLE_EQ(out[2], std::sqrt(50.0));

    ZRPointNode* list = zrPointListFromArray(kCorners, 4);
    double listCentre[2] = {-1.0, -1.0};
    int32_t count = 0;
    double* listOut = nullptr;
    ASSERT_EQ(zrListCentroidDistances(0, list, listCentre, &count, &listOut, tag), 0);
    EXPECT_EQ(count, 4);
    EXPECT_DOUBLE_EQ(listOut[3], std::sqrt(50.0));
    zrFreePointList(&list);

    // No list and a centre still to find: refused, nothing written or allocated.
    double* none = nullptr;
    count = 9;
    double unknown[2] = {-1.0, -1.0};
    EXPECT_EQ(zrListCentroidDistances(0, nullptr, unknown, &count, &none, tag), -4);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(none, nullptr);
    zrFreeOwner(0, tag);
}

TEST(Centroids, ScatterMatrix)
{
    ZRPoint p[2] = {{0, 0}, {2, 2}};
    ZRPointArray a{p, 2};
    ZRPointArray* ap = &a;
    double m[4];
    ASSERT_EQ(zrScatterMatrix(&ap, nullptr, m), 0);
    // The mean is (1, 1) and the deviations are (-1, -1) and (1, 1), so each entry is 1 + 1 = 2, a
    // sum that is not divided by the number of points.
    EXPECT_EQ(std::vector<double>(m, m + 4), std::vector<double>(4, 2.0));
}

TEST(PointRotation, TurnsCounterClockwiseWithYUp)
{
    const ZROwnerTag tag = ZR_OWN_TAG();
    const ZRPoint p[2] = {{1, 0}, {0, 1}};
    ZRPointD* out = nullptr;
    ASSERT_EQ(zrRotatePoints(0, p, 2, &out, tag, 90.0), 0);
    // The cosine of 90 degrees does not come out as exactly zero in floating point, hence the
    // tolerance.
    EXPECT_NEAR(out[0].x, 0, 1e-12);
    EXPECT_NEAR(out[0].y, 1, 1e-12);
    EXPECT_NEAR(out[1].x, -1, 1e-12);
    ZRPointD* kept = out;
    // One point needs no more room than the two before it, so the earlier block must serve again.
    ASSERT_EQ(zrRotatePoints(0, p, 1, &out, tag, 180.0), 0);
    EXPECT_EQ(out, kept);  // the block is reused
    EXPECT_NEAR(out[0].x, -1, 1e-12);
    ZRPointD* none = nullptr;
    EXPECT_EQ(zrRotatePoints(0, p, 0, &none, tag, 1.0), -5);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(zrRotatePoints(0, p, -1, &none, tag, 1.0), -4);
    EXPECT_EQ(zrRotatePoints(0, p, 1, nullptr, tag, 1.0), -4);
    zrFreeOwner(0, tag);
}

}  // namespace
