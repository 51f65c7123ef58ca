// The turning-angle signature, its rotation and quantisation, and the two checks.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "imagelib/orientation/shape_classifier.h"
#include "imagelib/toolkit/buffer_growth.h"
#include "tests/imagelib/orientation/shape_fixtures.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct Buffers {
    ZROwnerTag tag = ZR_OWN_TAG();
    ZRBuf a{}, b{};
    Buffers()
    {
        zrInitBuf(&a, nullptr, 0, 0, tag, ZR_STORAGE_TRACKED);
        zrInitBuf(&b, nullptr, 0, 0, tag, ZR_STORAGE_TRACKED);
    }
    ~Buffers() { zrFreeOwner(0, tag); }
    const double* A() const { return static_cast<const double*>(a.cpBuf); }
    const double* B() const { return static_cast<const double*>(b.cpBuf); }
};

TEST(ShapeSignature, SweepsOnceAroundAndTurnsContinuously)
{
    const std::vector<ZRPoint> f = FOutline();
    const int32_t n = int32_t(f.size());
    Buffers s;
    ZRCentroid c{};
    ASSERT_EQ(AOAngleSignature(f.data(), n, &c, &s.a, 0, 0, 0.0), 0);
    EXPECT_EQ(s.A()[0], kPi);                      // flag 0 starts at pi
    EXPECT_NEAR(s.A()[n - 1], kPi + 2 * kPi, 0.3);  // clockwise once round
    for (int32_t k : {1, n / 3, n - 1}) {
        ASSERT_EQ(AORotateSignature(&s.a, k, &s.b), 0);
        EXPECT_EQ(s.B()[0], kPi);
        for (int32_t j = 1; j < n; ++j) ASSERT_LT(std::fabs(s.B()[j] - s.B()[j - 1]), kPi / 4) << k << " " << j;
    }
    EXPECT_EQ(AOAngleSignature(f.data(), n, &c, &s.a, n, 1, 0.0), -4);  // start outside the contour
}

TEST(ShapeSignature, QuantisingResamplesAcrossTheEnd)
{
    Buffers s;
    zrGrowBuf(0, &s.a, 32 * 8, 0, 0);
    s.a.iDataNumber = 32;
    double* v = static_cast<double*>(s.a.cpBuf);
    for (int i = 0; i < 32; ++i) v[i] = 0.1 * i;
    int8_t out[64];
    ASSERT_EQ(AOQuantiseSignature(out, 64, 4 * kPi, 127, 4 * kPi, 127, &s.a), 0);
    auto q = [](double x) { return int8_t(std::trunc(127 * x / (4 * kPi) + 0.5)); };
    EXPECT_EQ(out[62], q(v[31]));              // falls on the last sample itself
    EXPECT_EQ(out[63], q((v[31] + v[0]) / 2));  // between the last sample and the first

    // Equal lengths: each value by its own sign.
    v[0] = -1.0;
    v[1] = 1.0;
    s.a.iDataNumber = 2;
    ASSERT_EQ(AOQuantiseSignature(out, 2, 4 * kPi, 127, 4 * kPi, 64, &s.a), 0);
    EXPECT_EQ(out[0], -4);
    EXPECT_EQ(out[1], 10);
    EXPECT_EQ(AOQuantiseSignature(out, 0, 1, 1, 1, 1, &s.a), -4);
}

TEST(ShapeSignature, ChecksAtTheStartPoint)
{
    const std::vector<ZRPoint> f = FOutline();
    const int32_t n = int32_t(f.size());
    AOShapeTemplate t = TemplateOf(f, 'F');
    ZRCentroid c{};
    c.iScale = 128;
    zrCentroid(f.data(), n, &c);
    int32_t start = 0;
    for (int32_t i = 0; i < n; ++i)
        if (f[i].y == 200 && f[i].x == int32_t(c.dX)) start = i;
    t.iTurnLimit = 10000000;  // no distance over 64 bytes reaches it
    EXPECT_EQ(AOCheckSignature(f.data(), n, &c, start, t), 1);
    t.iTurnLimit = 0;
    EXPECT_EQ(AOCheckSignature(f.data(), n, &c, start, t), 0);

    double centre[2] = {-1.0, -1.0};
    EXPECT_EQ(AOCheckAspect(f.data(), n, centre, start, t), 1);
    EXPECT_DOUBLE_EQ(centre[0], c.dX);
    t.iMinRatio = t.iMaxRatio = 1;  // about 0.6 wide per tall: outside
    EXPECT_EQ(AOCheckAspect(f.data(), n, centre, start, t), 0);

    // A one-pixel stroke has no width once turned upright, whatever the ratios.
    std::vector<ZRPoint> line;
    for (int y = 0; y < 40; ++y) line.push_back({50, y});
    for (int y = 38; y > 0; --y) line.push_back({50, y});
    double lineCentre[2] = {-1.0, -1.0};
    t.iMinRatio = 0;
    t.iMaxRatio = INT_MAX;
    EXPECT_EQ(AOCheckAspect(line.data(), int32_t(line.size()), lineCentre, 0, t), 0);
}

TEST(ShapeSignature, StartOnTheCentreIsSafe)
{
    // A contour through its own centroid, started there: no direction, no NaN.
    std::vector<ZRPoint> p = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}};
    AOShapeTemplate t = TemplateOf(FOutline(), 'F');
    ZRCentroid c{};
    t.iTurnLimit = 0;
    EXPECT_EQ(AOCheckSignature(p.data(), 5, &c, 4, t), 0);
    EXPECT_EQ(c.dX, 2.0);
    double d = -1;
    EXPECT_FALSE(AOStartAngle(p[4], 2.0, 2.0, 1, &d));
    EXPECT_EQ(d, -1);
}

}  // namespace
