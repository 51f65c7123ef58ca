// Line fit, intersection, direction, stepping, value boxes, extremes, histograms and
// the numeric helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/toolkit/geometry_helpers.h"

namespace {

TEST(FitLine, CaseTable)
{
    // Coefficients describe a*x + b*y + c = 0. Type 1 fits x as a function of y and leaves a = 1,
    // type 2 fits y on x and leaves b = 1, and type 3 takes whichever has the smaller mean squared
    // residual. In the zigzag row the errors on x are 0.2, 0.6, 0.6 and 0.2, so the mean square is
    // 0.8 / 4 = 0.2, which costs one point of quality.
    struct Case {
        std::vector<ZRPoint> points;
        int32_t type;
        ZRResult result;
        double a, b, c;
        int64_t quality;
    } cases[] = {
        {{{0, 0}, {1, 2}, {2, 4}}, 2, 0, -2, 1, 0, 100},
        {{{0, 0}, {2, 1}, {4, 2}}, 1, 0, 1, -2, 0, 100},
        {{{5, 0}, {5, 1}, {5, 3}}, 3, 0, 1, 0, -5, 100},           // vertical: the fit on x
        {{{0, 3}, {1, 3}, {4, 3}}, 3, 0, 0, 1, -3, 100},           // horizontal: the fit on y
        {{{0, 0}, {1, 1}, {2, 0}, {3, 1}}, 3, 0, -0.2, 1, -0.2, 99},  // on x: 0.2 beats 1.0
        {{{0, 0}, {1, 10}, {2, 0}, {3, 10}}, 2, 0, -2, 1, -2, 0},     // residual 20
        {{{2, 2}, {2, 2}, {2, 2}}, 3, ZR_ERR_FIT, 0, 0, 0, 0},
        {{{0, 0}, {1, 1}}, 4, ZR_ERR_FIT, 0, 0, 0, 0},
        {{{0, 0}}, 2, ZR_ERR_FIT, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The value 9 marks the outputs, so that a failed fit can be shown to have written
        // nothing.
        double a = 9, b = 9, cc = 9;
        int64_t q = -1;
        ASSERT_EQ(zrFitLine(c.points.data(), int32_t(c.points.size()), &a, &b, &cc, c.type, &q), c.result);
        if (c.result != ZR_SUCCESS) {
            EXPECT_EQ(a, 9);  // outputs untouched
            continue;
        }
        EXPECT_NEAR(a, c.a, 1e-9);
        EXPECT_NEAR(b, c.b, 1e-9);
        EXPECT_NEAR(cc, c.c, 1e-9);
        EXPECT_EQ(q, c.quality);
    }
    const ZRPoint two[2] = {{0, 0}, {3, 3}};
    // Two points suffice for a fit, and each output pointer may be null.
    EXPECT_EQ(zrFitLine(two, 2, nullptr, nullptr, nullptr, 3, nullptr), 0);
}

TEST(LineAtAngle, StepsBothWaysAlongTheDirection)
{
    // Angles are in thousandths of a degree. 16 mm at 300 dpi is 188.98 pixels; the expected ends
    // lie 188 pixels away to the right and down, but 187 to the left. This difference of one pixel
    // is part of the expected result, as is the same end for plus and minus 180 degrees.
    struct Case {
        int32_t angle;
        ZRPoint end;
    } cases[] = {{0, {288, 100}}, {180000, {-87, 100}}, {90000, {100, 288}}, {-180000, {-87, 100}}};
    for (const Case& c : cases) {
        const ZRPoint start{100, 100};
        ZRPoint end{};
        ASSERT_EQ(zrLineAtAngle(&start, &end, 16, c.angle, 300), 0);
        EXPECT_EQ(end.x, c.end.x) << c.angle;
        EXPECT_EQ(end.y, c.end.y) << c.angle;
    }
    ZRPoint end{};
    EXPECT_EQ(zrLineAtAngle(nullptr, &end, 16, 0, 300), ZR_ERR_PARAM);
    // A long line whose fixed-point step needs more than 32 bits on the way.
    const ZRPoint origin{0, 0};
    ASSERT_EQ(zrLineAtAngle(&origin, &end, 100000, 60000, 300), 0);
    // Exact arithmetic would give about 590551. The fixed-point ratio, near 0.5773 instead of
    // 0.57735, makes x fall some 50 pixels short over this distance, and the test holds that
    // value.
    EXPECT_EQ(end.x, 590499);
    EXPECT_EQ(end.y, 1022864);
    // Absurd lengths: refused rather than wrapped, the end left as it was.
    const struct {
        // INT32_MAX mm at 300 dpi is about 25 thousand million pixels, far past a 32-bit
        // coordinate. The second row has an ordinary length but starts ten pixels below the limit,
        // so the sum is what overflows.
        ZRPoint start;
        int32_t lengthMm, angle, dpi;
    } absurd[] = {{{0, 0}, INT32_MAX, 45000, 300},
                  {{INT32_MAX - 10, 0}, 16, 0, 300},         // the end past the coordinate range
                  {{0, 0}, -2000000000, 30000, INT32_MAX}};
    for (const auto& c : absurd) {
        end = {7, 9};
        EXPECT_EQ(zrLineAtAngle(&c.start, &end, c.lengthMm, c.angle, c.dpi), ZR_ERR_PARAM) << c.lengthMm;
        EXPECT_EQ(end.x, 7);
        EXPECT_EQ(end.y, 9);
    }
}

TEST(Lines, IntersectionAndDirection)
{
    ZRPointD at{7, 7};
    // The crossing at (5, 0) lies outside the stretch from (0, 0) to (1, 0): the point pairs
    // define unbounded lines, not segments.
    ASSERT_EQ(zrIntersectLines({0, 0}, {1, 0}, {5, -5}, {5, 5}, &at), 0);
    EXPECT_DOUBLE_EQ(at.x, 5);
    EXPECT_DOUBLE_EQ(at.y, 0);
    at = {7, 7};
    // Both lines are vertical and never meet, so the call reports a range error and leaves the
    // output as it was.
    EXPECT_EQ(zrIntersectLines({0, 0}, {0, 1}, {5, -5}, {5, 5}, &at), ZR_ERR_RANGE);
    EXPECT_EQ(at.x, 7);
    double angle = 0;
    // Opposite signs give +45 here, where a plain arctangent of 1 / -1 would give -45. The zero in
    // the next call must yield 90 and not a division by zero.
    zrAtanDegrees(&angle, 1, -1);
    EXPECT_NEAR(angle, 45, 1e-12);
    zrAtanDegrees(&angle, 1, 0);
    EXPECT_EQ(angle, 90);
    EXPECT_EQ(zrAtanDegrees(nullptr, 1, 1), ZR_ERR_PARAM);
}

// The image points into the caller's vector, which must therefore keep its storage while the image
// is in use. Refilling it with assign at the same size, as done below, does not reallocate.
ZRImage Gray(std::vector<uint8_t>& pixels, int32_t w, int32_t h)
{
    ZRImage image{};
    image.ucpData = pixels.data();
    image.iWidth = w;
    image.iHeight = h;
    image.iBytesPerLine = w;
    image.ucBitsPerPixel = 8;
    return image;
}

TEST(ValueBoundingBox, FindsTheBoxOfMatchingPixels)
{
    std::vector<uint8_t> pixels(10 * 5, 0);
    ZRImage image = Gray(pixels, 10, 5);
    for (int x = 3; x <= 7; ++x) pixels[2 * 10 + x] = 9;
    // Rectangles are given as left, right, top, bottom with inclusive ends, so this one covers the
    // 10 x 5 image.
    const ZRRect all{0, 9, 0, 4};
    ZRRect box{};
    ASSERT_EQ(zrValueBoundingBox(&image, &all, &box, 9, 1), 0);
    EXPECT_EQ((std::vector<int>{box.iLeft, box.iRight, box.iTop, box.iBottom}), (std::vector<int>{3, 7, 2, 2}));
    pixels.assign(pixels.size(), 0);
    // The pixels sit at (5, 1), (2, 3) and (8, 2). The top row holds neither the left nor the
    // right extreme, so a scan that takes the sides from the first matching row would fail.
    pixels[1 * 10 + 5] = pixels[3 * 10 + 2] = pixels[2 * 10 + 8] = 9;
    ASSERT_EQ(zrValueBoundingBox(&image, &all, &box, 9, 1), 0);
    EXPECT_EQ((std::vector<int>{box.iLeft, box.iRight, box.iTop, box.iBottom}), (std::vector<int>{2, 8, 1, 3}));
    ASSERT_EQ(zrValueBoundingBox(&image, &all, &box, 0, 2), 0);  // unlike 0: the same pixels
    EXPECT_EQ(box.iLeft, 2);
    // A search rectangle beyond the image is kept inside it.
    const ZRRect beyond{-5, 50, -5, 50};
    EXPECT_EQ(zrValueBoundingBox(&image, &beyond, &box, 9, 1), 0);
    EXPECT_EQ(zrValueBoundingBox(&image, &all, &box, 7, 1), ZR_ERR_EMPTY);
    image.ucBitsPerPixel = 24;
    EXPECT_EQ(zrValueBoundingBox(&image, &all, &box, 9, 1), ZR_ERR_PARAM);
}

TEST(Extremes, MaximaReportTheirStatus)
{
    int32_t values[3] = {4, 9, -2};
    ZRBuf buf{values, 12, 3, 0, 2};
    int32_t status = 1;
    EXPECT_EQ(zrArrayMax(&buf, &status), 9);
    EXPECT_EQ(status, 0);
    buf.iDataNumber = 0;
    // Errors share the return value with real maxima, and the data may be negative. The status
    // output is what tells them apart.
    EXPECT_EQ(zrArrayMax(&buf, &status), ZR_ERR_RANGE);
    EXPECT_EQ(status, ZR_ERR_RANGE);
    EXPECT_EQ(zrArrayMax(nullptr, &status), ZR_ERR_PARAM);
    EXPECT_EQ(zrIntMax(values, 3, nullptr), 9);
    EXPECT_EQ(zrIntMax(values, 0, &status), ZR_ERR_PARAM);
    const ZRPointD points[3] = {{1, 5}, {-2, 7}, {4, 1}};
    double minY, maxY, minX, maxX;
    // The y extremes come before the x extremes in the argument list.
    ASSERT_EQ(zrPointsMinMax(points, 3, &minY, &maxY, &minX, &maxX), 0);
    EXPECT_EQ(std::vector<double>({minY, maxY, minX, maxX}), std::vector<double>({1, 7, -2, 4}));
    EXPECT_EQ(zrPointsMinMax(points, 0, &minY, &maxY, &minX, &maxX), ZR_ERR_PARAM);
}

TEST(Histograms, CountIntoTheCallersTables)
{
    const uint8_t rgb[6] = {1, 2, 3, 1, 5, 6};
    ZRImage image{};
    image.ucpData = const_cast<uint8_t*>(rgb);
    image.iWidth = 2;
    image.iHeight = 1;
    image.ucBitsPerPixel = 24;
    std::vector<int32_t> t0(256), t1(256), t2(256);
    // Each table comes with its capacity in entries, and 255 is one short of the 256 bins.
    EXPECT_EQ(zrHistogram256(&image, t0.data(), 255, nullptr, 0, nullptr, 0), ZR_ERR_SMALLBUF);
    ASSERT_EQ(zrHistogram256(&image, nullptr, 0, t1.data(), 256, nullptr, 0), 0);
    EXPECT_EQ(t1[2] + t1[5], 2);
    ASSERT_EQ(zrHistogram256(&image, t0.data(), 256, nullptr, 0, t2.data(), 256), 0);
    EXPECT_EQ(t0[1], 2);
    EXPECT_EQ(t2[3] + t2[6], 2);
    // The third table is accepted next to the first but refused on its own.
    EXPECT_EQ(zrHistogram256(&image, nullptr, 0, nullptr, 0, t2.data(), 256), ZR_ERR_PARAM);
    int32_t count = 0;
    std::vector<int32_t> h(256);
    zrHistogramCount(rgb, 3, 2, h.data(), &count);
    EXPECT_EQ(count, 6);
    zrHistogramInRange(rgb, 6, 1, h.data(), 5, 6);
    // The table is not cleared between calls: the first count left one 5 in this bin and the
    // ranged count adds another.
    EXPECT_EQ(h[5], 2);
}

TEST(IterativeThreshold, SettlesBetweenModesAndSurvivesEmptyParts)
{
    std::vector<int32_t> h(256, 0);
    h[10] = 100;
    h[200] = 100;
    // The threshold settles midway between the two class means: (10 + 200) / 2 = 105.
    EXPECT_EQ(zrIterativeThreshold(h.data(), 256), 105);
    h.assign(256, 0);
    h[50] = 10;  // everything in one bin: the lower part is empty
    EXPECT_EQ(zrIterativeThreshold(h.data(), 256), 50);
    h.assign(256, 0);
    // With no counts at all there is no mean to move to, and the result is half the table size.
    EXPECT_EQ(zrIterativeThreshold(h.data(), 256), 128);
}

TEST(ResampleToInt, ScalesToTheTargetAndLeavesAZeroMaximum)
{
    const double in[3] = {1, 2, 4};
    int32_t out[4] = {};
    ASSERT_EQ(zrResampleToInt(out, 3, 100, in, 3, 10), 0);
    EXPECT_EQ(std::vector<int32_t>(out, out + 3), std::vector<int32_t>({25, 50, 100}));
    const double closed[2] = {1, 3};
    // Output positions fall at 0, 0.5, 1 and 1.5 of the input. The last lies past the final entry
    // and interpolates back towards the first, so the curve is treated as closed: 1, 2, 3, 2. The
    // maximum 3 maps to 12, a factor of 4.
    ASSERT_EQ(zrResampleToInt(out, 4, 12, closed, 2, 1), 0);
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), std::vector<int32_t>({4, 8, 12, 8}));
    const double zeros[2] = {0, 0};
    // A zero maximum offers no scale factor, so the zeros pass through without a division.
    ASSERT_EQ(zrResampleToInt(out, 2, 100, zeros, 2, 1), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(zrResampleToInt(out, 0, 100, in, 3, 1), ZR_ERR_PARAM);
}

TEST(Eigen, SymmetricTwoByTwo)
{
    const double m[4] = {2, 1, 1, 2};
    double larger, smaller, v1[2], v2[2];
    ASSERT_EQ(zrEigenValues2x2(m, &larger, &smaller), 0);
    EXPECT_DOUBLE_EQ(larger, 3);
    EXPECT_DOUBLE_EQ(smaller, 1);
    ASSERT_EQ(zrEigenVectors2x2(m, v1, v2, larger, smaller), 0);
    EXPECT_NEAR(v1[0], std::sqrt(0.5), 1e-12);
    // The eigenvector for 1 is (1, -1) / sqrt(2); the test fixes its sign as well as its
    // direction.
    EXPECT_NEAR(v2[1], -std::sqrt(0.5), 1e-12);
    // The off-diagonal entries 1 and 0 differ, and a matrix that is not symmetric is refused.
    const double skew[4] = {2, 1, 0, 2};
    EXPECT_EQ(zrEigenValues2x2(skew, &larger, &smaller), ZR_ERR_PARAM);
}

TEST(PointList, BuildsInOrderAndFrees)
{
    const ZRPoint points[3] = {{1, 2}, {3, 4}, {5, 6}};
    ZRPointNode* list = zrPointListFromArray(points, 3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next->next->x, 5);
    EXPECT_EQ(list->next->next->next, nullptr);
    // The list is passed by address so that the caller's pointer can be reset to null.
    zrFreePointList(&list);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(zrPointListFromArray(points, 0), nullptr);
}

}  // namespace
