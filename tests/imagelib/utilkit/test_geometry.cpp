// Integer geometry helpers of the kit.
#include <gtest/gtest.h>

#include "imagelib/utilkit/kit_geometry.h"

namespace {

// Lines satisfy a x + b y + c = 0 with the common divisor taken out: (0,0) to (4,2) gives -1, 2,
// 0, and -4 + 4 = 0. Equal rise and run count as steep.
TEST(KitGeometry, GcdAndLines)
{
    EXPECT_EQ(ikGcd(12, 18), 6u);
    EXPECT_EQ(ikGcd(7, 0), 7u);
    EXPECT_EQ(ikGcd(0, 5), 5u);
    struct {
        int32_t x1, y1, x2, y2;
        BSCLine want;
    } cases[] = {
        {0, 0, 4, 2, {-1, 2, 0, 0}},  {2, 0, 2, 10, {-1, 0, 2, 1}}, {0, 0, 3, 3, {-1, 1, 0, 1}},
        {1, 5, 9, 5, {0, 1, -5, 0}},  {4, 4, 4, 4, {0, 0, 0, 1}},   // equal points: empty line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        // The fill of 9 reveals a field left unwritten, also for equal points.
        BSCLine l{9, 9, 9, 9};
        ikLineThroughPoints(c.x1, c.y1, c.x2, c.y2, &l);
        EXPECT_EQ(l.a, c.want.a);
        EXPECT_EQ(l.b, c.want.b);
        EXPECT_EQ(l.c, c.want.c);
        EXPECT_EQ(l.steep, c.want.steep);
    }
}

// Inside is -1, an edge or corner 0, outside 1, whichever way round the corners are given.
TEST(KitGeometry, PointInTriangleEitherWinding)
{
    struct {
        int32_t x, y;
        int want;
    } cases[] = {{2, 2, -1}, {5, 0, 0}, {0, 0, 0}, {10, 10, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(ikPointInTriangle(c.x, c.y, 0, 0, 10, 0, 0, 10), c.want);
        EXPECT_EQ(ikPointInTriangle(c.x, c.y, 0, 10, 10, 0, 0, 0), c.want);
    }
}

}  // namespace
