// Edge samples, strip fits, the strip cross-check and the consensus skew of an object.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/toolkit/form_line_edge_points.h"
#include "imagelib/toolkit/form_line_skew.h"

namespace {

struct Plane {
    int32_t w, h;
    std::vector<uint8_t> px;
    // One byte per pixel, with 128 as the background; Fill draws with label 1, the label Sample
    // looks for.
    Plane(int32_t width, int32_t height) : w(width), h(height), px(size_t(width) * size_t(height), 128) {}
    void Fill(int32_t l, int32_t r, int32_t t, int32_t b, uint8_t v = 1)
    {
        for (int32_t y = t; y <= b; ++y)
            for (int32_t x = l; x <= r; ++x) px[size_t(y) * size_t(w) + size_t(x)] = v;
    }
    std::vector<ZRPoint> Sample(int32_t l, int32_t r, int32_t t, int32_t b, int32_t side, int32_t* rc = nullptr)
    {
        std::vector<ZRPoint> pts(16);
        // Starting at -1, a count left unwritten by a refused call becomes an empty vector through
        // the max below, not a huge size.
        int32_t n = -1;
        const int32_t result = flrSampleEdgePoints(px.data(), w, h, 300, l, r, t, b, 1, 16, pts.data(), 0, &n, side);
        if (rc) *rc = result;
        pts.resize(size_t(std::max(n, 0)));
        return pts;
    }
};

TEST(FormLineSkew, EdgeSamplesTakeTheOuterLabelPixelOfEverySampledLine)
{
    Plane p(120, 60);
    p.Fill(10, 109, 50, 52);
    std::vector<ZRPoint> top = p.Sample(10, 109, 50, 52, kFlrSideTop);
    ASSERT_EQ(top.size(), 16u);
    for (size_t i = 0; i < top.size(); ++i) {
        // A width of 100 over 16 samples gives a whole step of 6, so the samples stand at columns
        // 10, 16 and so on up to 100.
        EXPECT_EQ(top[i].x, 10 + 6 * int32_t(i));
        EXPECT_EQ(top[i].y, 50);
    }
    for (const ZRPoint& q : p.Sample(10, 109, 50, 52, kFlrSideBottom)) EXPECT_EQ(q.y, 52);
    // Blanking columns 10..15 hits only the sample at column 10. The line gives no point and is
    // not replaced by a neighbour, hence 15.
    p.Fill(10, 15, 50, 52, 128);
    EXPECT_EQ(p.Sample(10, 109, 50, 52, kFlrSideTop).size(), 15u);
    // The far row is never examined: a one-row object gives nothing from above or below.
    EXPECT_TRUE(p.Sample(20, 60, 51, 51, kFlrSideTop).empty());
    std::vector<ZRPoint> right = p.Sample(10, 109, 50, 52, kFlrSideRight);
    // Only three rows exist, so 16 possible samples shrink to one per row, and they start from the
    // bottom row.
    ASSERT_EQ(right.size(), 3u);
    EXPECT_EQ(right[0].x, 109);
    EXPECT_EQ(right[0].y, 52);
    int32_t rc = 0;
    p.Sample(10, 109, 50, 52, 3, &rc);
    EXPECT_EQ(rc, -4);
}

std::vector<ZRPoint> OnLine(int32_t x0, int32_t n, int32_t step, double degrees, int32_t y0 = 100)
{
    std::vector<ZRPoint> pts;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = x0 + i * step;
        // The rise is computed from x itself and not from x0, so strips built with different x0
        // lie on one common line. Rounding to whole pixels turns a slight slope into steps.
        pts.push_back({x, y0 + int32_t(std::lround(x * std::tan(degrees * M_PI / 180)))});
    }
    return pts;
}

TEST(FormLineSkew, EdgeAngleLeavesOutTheWorstQuarter)
{
    std::vector<ZRPoint> pts = OnLine(0, 16, 20, 0.0);
    // The last four of sixteen points are thrown 9 px up and down in turn. They are exactly the
    // quarter left out, so the fit over the other twelve is perfect: 0 degrees and a score of 100.
    for (int i = 12; i < 16; ++i) pts[size_t(i)].y += 9 * (i % 2 ? 1 : -1);
    double d = 99;
    int64_t score = -5;
    ASSERT_EQ(flrEdgeAngle(pts.data(), 16, &d, 2, &score), 0);
    EXPECT_DOUBLE_EQ(d, 0.0);
    EXPECT_EQ(score, 100);
    std::vector<ZRPoint> two = {{0, 0}, {100, 0}};
    ASSERT_EQ(flrEdgeAngle(two.data(), 2, &d, 2, nullptr), 0);
    EXPECT_DOUBLE_EQ(d, 0.0);
    d = 7;
    // One point defines no direction. The call fails and leaves the caller's angle as it was,
    // which the 7 shows.
    EXPECT_EQ(flrEdgeAngle(two.data(), 1, &d, 2, nullptr), -10);
    EXPECT_EQ(d, 7);
    std::vector<ZRPoint> many(65, ZRPoint{0, 0});
    EXPECT_EQ(flrEdgeAngle(many.data(), 65, &d, 2, nullptr), -4);
}

TEST(FormLineSkew, ThreeAgreeingStripsAreRefittedTogether)
{
    std::vector<ZRPoint> p1 = OnLine(0, 16, 20, 0.3), p2 = OnLine(400, 16, 20, 0.3), p3 = OnLine(800, 16, 20, 0.3);
    // The strip angles differ by 0.2 at most, so all three agree. Their points are fitted as one
    // set and the common result fills three places, which is why the estimates are compared for
    // equality.
    const double dirs[3] = {0.2, 0.3, 0.4};
    double est[12] = {};
    int32_t index = 0;
    ASSERT_EQ(flrCombineEdgeAngles(p1.data(), 16, p2.data(), 16, p3.data(), 16, dirs, 0, 2, est, &index, 2, nullptr), 0);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(est[0], est[1]);
    EXPECT_EQ(est[1], est[2]);
    // The absolute value leaves the sign convention of the angle open; the tolerance covers the
    // rounding of the points to pixels.
    EXPECT_NEAR(std::fabs(est[0]), 0.3, 0.05);
    EXPECT_EQ(flrCombineEdgeAngles(p1.data(), 16, p2.data(), 16, p3.data(), 16, dirs, 0, 3, est, &index, 2, nullptr), -11);
    EXPECT_EQ(flrCombineEdgeAngles(p1.data(), 16, p2.data(), 16, p3.data(), 16, dirs, 2, 1, est, &index, 2, nullptr), -4);
}

TEST(FormLineSkew, TwoAgreeingPairsKeepTheBetterPairAndTheStripOutsideIt)
{
    std::vector<ZRPoint> flat = OnLine(0, 16, 10, 0.0), mid = OnLine(400, 16, 10, 0.0);
    std::vector<ZRPoint> noisy = OnLine(800, 16, 10, 0.0);
    // Every second point moves by 3 px, so any pair containing this strip fits worse than the pair
    // without it.
    for (size_t i = 0; i < noisy.size(); i += 2) noisy[i].y += 3;
    // Neighbouring strips are 0.4 apart and agree, while the outer two are 0.8 apart and do not.
    // Two pairs therefore compete, and the quality of their joint fit decides.
    const double dirs[3] = {0.0, 0.4, 0.8};
    double est[12] = {};
    int32_t index = 0;
    // Strip three is noisy: the pair of strips one and two wins, then 0.8.
    ASSERT_EQ(flrCombineEdgeAngles(flat.data(), 16, mid.data(), 16, noisy.data(), 16, dirs, 0, 2, est, &index, 2, nullptr), 0);
    EXPECT_EQ(est[2], 0.8);
    EXPECT_EQ(est[0], est[1]);
    // Strip one noisy instead: the pair of strips two and three wins, then 0.0.
    index = 0;
    ASSERT_EQ(flrCombineEdgeAngles(noisy.data(), 16, mid.data(), 16, flat.data(), 16, dirs, 0, 2, est, &index, 2, nullptr), 0);
    EXPECT_EQ(est[2], 0.0);
    // Strips that disagree pairwise are kept as they are.
    const double apart[3] = {0.0, 1.0, 2.0};
    index = 0;
    int64_t score = 0;
    ASSERT_EQ(flrCombineEdgeAngles(flat.data(), 16, mid.data(), 16, noisy.data(), 16, apart, 0, 2, est, &index, 2, &score), 0);
    EXPECT_EQ(std::vector<double>(est, est + 3), std::vector<double>({0.0, 1.0, 2.0}));
    // No joint fit took place, so the score is written as -1; it was set to 0 before to make that
    // visible.
    EXPECT_EQ(score, -1);
}

TEST(FormLineSkew, ConsensusCountsThenSpreadAndTakesNinetyDegreesAsAgreeing)
{
    int32_t angles[12], n = 0;
    const double est[] = {0.5, 0.5, -89.5, 30.0};
    ASSERT_EQ(flrConsensusAngle(est, 4, angles, &n), 0);
    // Results are distinct angles in thousandths of a degree: 0.5 occurs twice, appears once and
    // leads by its count. -89.5 comes out as -89499, which is 89999 away from 500 and so 1 short
    // of a right angle.
    EXPECT_EQ(std::vector<int32_t>(angles, angles + n), std::vector<int32_t>({500, -89499, 30000}));
    const double one[] = {-89.5, 30.0, 0.5};
    ASSERT_EQ(flrConsensusAngle(one, 3, angles, &n), 0);
    // -89.5 lies 1 millidegree from 0.5 by the 90-degree rule; 30 is the outlier. Equal
    // spreads fall to the larger largest distance.
    EXPECT_EQ(std::vector<int32_t>(angles, angles + n), std::vector<int32_t>({500, -89499, 30000}));
    ASSERT_EQ(flrConsensusAngle(est, 0, angles, &n), 0);
    // Without estimates the list still holds one angle of 0, so a caller can read the first entry
    // in every case tested here.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(angles[0], 0);
}

TEST(FormLineSkew, BorderStripsFollowTheObjectSizeAtThePageEdges)
{
    struct Case {
        int32_t w, h, estimates;
    };
    // 4 x 1 inch: three strips on each horizontal border, one on each vertical one.
    // 2.5 x 2.5 inch: two strips per border. Under 4 mm both ways: none.
    for (const Case& c : {Case{1200, 300, 8}, Case{750, 750, 8}, Case{40, 40, 0}, Case{1, 1, 0}}) {
        Plane p(c.w, c.h);
        // The object fills the whole page, so all four of its borders lie on the page edge.
        p.Fill(0, c.w - 1, 0, c.h - 1);
        FLRObject o{};
        o.iLeft = 0, o.iRight = c.w - 1, o.iTop = 0, o.iBottom = c.h - 1, o.iWidth = c.w, o.iHeight = c.h;
        double est[12];
        int32_t n = -1, angles[12], count = 0;
        ASSERT_EQ(flrBorderEdgeAngles(p.px.data(), c.w, c.h, 300, &o, 1, est, 96, &n), 0);
        EXPECT_EQ(n, c.estimates) << c.w;
        ASSERT_EQ(flrConsensusAngle(est, n, angles, &count), 0);
        // Horizontal borders give 0 and vertical ones a right angle, so the remainder by 90000
        // accepts either. With no estimates the fallback of 0 passes as well.
        EXPECT_EQ(std::abs(angles[0]) % 90000, 0) << c.w;
        // The size is in bytes: twelve doubles take 96, and 95 is refused even for objects that
        // yield no estimate.
        EXPECT_EQ(flrBorderEdgeAngles(p.px.data(), c.w, c.h, 300, &o, 1, est, 95, &n), -13);
    }
}

}  // namespace
