// Circle templates and the punch-hole shape searches on drawn edge outlines.
#include <gtest/gtest.h>

#include <utility>

#include "imagelib/cleanup/punch_hole_records.h"
#include "tests/imagelib/cleanup/punch_hole_fixtures.h"

namespace {

constexpr PHRWeights kEven{1024, 1024};

TEST(PunchHoleTemplates, TableSizeAndHalves)
{
    WorkImage im(100, 100);
    int64_t total = 0;
    for (const PHRCircleTemplate& e : im.table)
        for (const PHRPointSet& s : e.sets) total += s.count;
    EXPECT_EQ(total, kPhrTemplateEntries);
    EXPECT_EQ(im.table[19].sets[kPhrRing].count, 0);
    const PHRCircleTemplate& e = im.table[21];  // odd: the middle row is in both halves
    EXPECT_GT(e.sets[kPhrDiscTop].count + e.sets[kPhrDiscBottom].count, e.sets[kPhrDisc].count);
    // Bottom sets are relative to the bottom-right pixel, so their points are <= 0.
    for (int32_t i = 0; i < e.sets[kPhrRingBottom].count; ++i) {
        EXPECT_LE(e.sets[kPhrRingBottom].points[2 * i], 0);
        EXPECT_EQ(e.sets[kPhrRingBottom].offsets[i],
                  e.sets[kPhrRingBottom].points[2 * i] + 100 * e.sets[kPhrRingBottom].points[2 * i + 1]);
    }
}

// Edge counts a row piece at a time equal the counts point by point, for every set of
// every diameter, at placements near the image's corners and in its middle.
TEST(PunchHoleTemplates, RowPiecesCountLikeThePoints)
{
    const int side = 200;
    WorkImage im(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) % 7 < 3) im.Edge(x, y);
    const PHRImage image = im.Image();
    for (int d = kPhrMinDiameter; d <= kPhrMaxDiameter; ++d)
        for (int kind = 0; kind < kPhrSetKinds; ++kind) {
            const PHRPointSet& s = im.table[d].sets[kind];
            // Bottom and right sets are placed by their bottom-right pixel.
            const bool fromEnd = kind % 5 == 2 || kind % 5 == 4;
            const int low = fromEnd ? d - 1 : 0, high = fromEnd ? side - 1 : side - d;
            for (auto [x, y] : {std::pair{low, low}, std::pair{high, high}, std::pair{low, high}, std::pair{97, 103}}) {
                int byPoint = 0;
                for (int32_t i = 0; i < s.count; ++i)
                    byPoint += im.mask[size_t(y + s.points[2 * i + 1]) * side + x + s.points[2 * i]] & kPhrEdge;
                ASSERT_EQ(phrEdgeHits(s, image, x, y), byPoint) << "diameter " << d << ", set " << kind << " at " << x
                                                                << ", " << y;
            }
        }
}

TEST(PunchHoleShapes, SquareSizes)
{
    struct {
        int w, h;
        bool found;
    } cases[] = {{18, 30, true}, {30, 18, true}, {18, 18, false}, {60, 60, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        WorkImage im(140, 140);
        const PHRBox box{50, 50, 50 + c.w - 1, 50 + c.h - 1};
        im.Frame(box.left, box.top, box.right, box.bottom);
        PHRBox out{};
        const int s = phrFindSquare(box, im.Image(), kEven, &out);
        EXPECT_EQ(s > 0, c.found);
        if (c.found) {
            EXPECT_EQ(out.right - out.left + 1, c.w);
            EXPECT_EQ(out.bottom - out.top + 1, c.h);
            EXPECT_TRUE(phrVerifySquare(out, im.Image()));
        }
    }
}

TEST(PunchHoleShapes, CirclesFromThirtyToEighty)
{
    for (int d : {30, 31, 45, 80}) {
        SCOPED_TRACE(d);
        WorkImage im(160, 160);
        im.Ring(40, 40, d);
        const PHRBox box{40, 40, 40 + d - 1, 40 + d - 1};
        PHRBox out{};
        ASSERT_GT(phrFindCircle(box, 30, 80, im.Image(), kEven, &out), 0);
        EXPECT_EQ(out.left, box.left);
        EXPECT_EQ(out.right, box.right);
        // Below 32 the check has no template and never passes.
        EXPECT_EQ(phrVerifyCircle(out, im.Image()), d >= 32);
    }
    WorkImage busy(160, 160);  // print inside the circle: rejected by the check
    busy.Ring(40, 40, 50);
    for (size_t i = 0; i < busy.gray.size(); ++i) busy.gray[i] = (i % 2) ? 0 : 255;
    EXPECT_FALSE(phrVerifyCircle({40, 40, 89, 89}, busy.Image()));
}

TEST(PunchHoleShapes, DoublePunchAndOblong)
{
    WorkImage im(200, 160);
    im.Ring(40, 50, 50);
    im.Ring(60, 50, 50);  // centres 20 apart: overlapping circles
    PHRBox one{}, two{};
    const int s = phrFindDouble({40, 50, 109, 99}, im.Image(), kEven, &one, &two);
    ASSERT_GT(s, 0);
    EXPECT_EQ(one.right - one.left + 1, 50);
    EXPECT_TRUE(phrVerifyDouble(one, two, im.Image()));
    for (uint8_t m : im.mask) ASSERT_EQ(m & ~kPhrEdge, 0);  // scratch bits cleared again

    WorkImage ob(200, 160);  // a lying oblong, 100 x 50: two half rings and straight sides
    const int d = 50, L = 40, T = 50, R = 139, B = 99;
    for (int j = 0; j < d; ++j)
        for (int i = 0; i < d; ++i) {
            const int q = (2 * i - (d - 1)) * (2 * i - (d - 1)) + (2 * j - (d - 1)) * (2 * j - (d - 1));
            if (q > d * d || q <= (d - 6) * (d - 6)) continue;
            if (2 * i <= d - 1) ob.Edge(L + i, T + j);
            else ob.Edge(R - d + 1 + i, T + j);
        }
    for (int x = L + d / 2; x <= R - d / 2; ++x)
        for (int k = 0; k < 3; ++k) ob.Edge(x, T + k), ob.Edge(x, B - k);
    PHRBox out{};
    ASSERT_GT(phrFindEllipse({L, T, R, B}, ob.Image(), kEven, &out), 0);
    EXPECT_NEAR(out.left, L, 2);
    EXPECT_NEAR(out.right, R, 2);
    EXPECT_TRUE(phrVerifyEllipse(out, ob.Image()));
}

TEST(PunchHoleShapes, BoxesAtTheBorderStayInside)
{
    WorkImage im(60, 60);
    im.Ring(0, 0, 40);
    PHRBox out{}, two{};
    // Windows are clipped to the image; ASan catches a placement that leaves it.
    phrFindCircle({0, 0, 39, 39}, 30, 80, im.Image(), kEven, &out);
    phrFindDouble({0, 0, 59, 59}, im.Image(), kEven, &out, &two);
    phrFindEllipse({0, 0, 59, 45}, im.Image(), kEven, &out);
    phrFindSquare({0, 0, 59, 59}, im.Image(), kEven, &out);
}

TEST(PunchHoleLists, StopAtTheirCapacity)
{
    PHRHoleLists lists{};
    for (int i = 0; i < kPhrListCapacity; ++i) ASSERT_TRUE(phrAppendHole(lists.circles, &lists.circleCount, {i, 0, i, 0, 1}, "Circle"));
    EXPECT_FALSE(phrAppendHole(lists.circles, &lists.circleCount, {0, 0, 0, 0, 1}, "Circle"));
    EXPECT_EQ(lists.circleCount, kPhrListCapacity);
}

}  // namespace
