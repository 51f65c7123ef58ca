#include <gtest/gtest.h>

#include <vector>

#include "outline_work.h"

namespace {

// The four corners of a w x h box, traced clockwise.
std::vector<int32_t> Box(int w, int h) { return {0, 0, w, 0, w, h, 0, h}; }

TEST(GlyphOutline, TurningFactors)
{
    struct Case { int degrees, c, s; } cases[] = {{0, 1024, 0}, {90, 0, 1024}, {180, -1024, 0}, {270, 0, -1024}};
    for (const Case& k : cases) {
        const CPRTurn t = CPRTurnOf(k.degrees);
        EXPECT_EQ(t.c, k.c) << k.degrees;
        EXPECT_EQ(t.s, k.s) << k.degrees;
    }
}

// The limits apply to the turned box, which carries the factor 1024: in window pixels a
// side may be three times the other, a stroke along the text line never passes.
TEST(GlyphOutline, ProportionLimits)
{
    OutlineWork w;
    CPRGlyphShape g;
    struct Case { int w, h; bool accepted; } cases[] = {
        {30, 10, true}, {31, 10, false}, {10, 30, true}, {10, 31, false}, {1, 0, false}, {0, 1, false}};
    for (const Case& k : cases) {
        const std::vector<int32_t> box = Box(k.w, k.h);
        EXPECT_EQ(CPRShapeFromContour(box.data(), 4, CPRTurnOf(0), w.Get(), g), k.accepted) << k.w << "x" << k.h;
    }
}

TEST(GlyphOutline, PointLimit)
{
    OutlineWork w;
    CPRGlyphShape g;
    std::vector<int32_t> pts;
    for (int i = 0; i < 1001; ++i) {  // a 100 x 100 square walked along its edges
        const int e = i % 400, side = e / 100, t = e % 100;
        const int x[] = {t, 100, 100 - t, 0}, y[] = {0, t, 100, 100 - t};
        pts.push_back(x[side]);
        pts.push_back(y[side]);
    }
    EXPECT_TRUE(CPRShapeFromContour(pts.data(), 1000, CPRTurnOf(0), w.Get(), g));
    EXPECT_FALSE(CPRShapeFromContour(pts.data(), 1001, CPRTurnOf(0), w.Get(), g));
}

// A tiny glyph scaled up to the grid fills up to 99 points per contour step; an outline
// longer than the work space is rejected instead of written past it.
TEST(GlyphOutline, OutlineLongerThanWorkSpaceIsRejected)
{
    OutlineWork w;
    CPRGlyphShape g;
    std::vector<int32_t> zigzag;
    for (int i = 0; i < 1000; ++i) {
        zigzag.push_back(i % 2 ? 3 : 0);
        zigzag.push_back(i % 2 ? 3 : 0);
    }
    EXPECT_FALSE(CPRShapeFromContour(zigzag.data(), 1000, CPRTurnOf(0), w.Get(), g));
    EXPECT_TRUE(CPRShapeFromContour(zigzag.data(), 198, CPRTurnOf(0), w.Get(), g));  // 198 x 99 fits
    EXPECT_EQ(g.iOutlineCount, 198 * 99);
}

TEST(GlyphOutline, SquareRingIsFlatOnEverySideAndDoesNotRepeatItsStart)
{
    OutlineWork w;
    CPRGlyphShape g;
    std::vector<int32_t> ring = Box(50, 50);
    ASSERT_TRUE(CPRShapeFromContour(ring.data(), 4, CPRTurnOf(0), w.Get(), g));
    EXPECT_EQ(g.iExtentX, 99);
    EXPECT_EQ(g.iExtentY, 99);
    EXPECT_EQ(g.iOutlineCount, 4 * 99);
    for (int32_t code : {g.iTopCode, g.iRightCode, g.iBottomCode, g.iLeftCode}) EXPECT_EQ(code, CPR_PROFILE_FLAT);
    ring.insert(ring.end(), {0, 0});  // closing point equal to the first adds nothing
    ASSERT_TRUE(CPRShapeFromContour(ring.data(), 5, CPRTurnOf(0), w.Get(), g));
    EXPECT_EQ(g.iOutlineCount, 4 * 99);
}

TEST(GlyphOutline, SideCodes)
{
    struct Case { std::vector<int32_t> p; int32_t code; } cases[] = {
        {{0, 0, 0, 0, 0, 51, 0, 0, 0, 0, 0}, CPR_PROFILE_CONCAVE},
        {{30, 30, 30, 30, 30, 31, 30, 30, 30, 30, 30}, CPR_PROFILE_CONCAVE},
        {{40, 20, 10, 5, 2, 0, 2, 5, 10, 20, 40}, CPR_PROFILE_CONVEX},
        {{40, 5, 9, 9, 9, 9, 9, 9, 9, 5, 40}, CPR_PROFILE_FLAT},
        {{99, 29, 29, 29, 20, 29, 29, 29, 29, 29, 99}, CPR_PROFILE_SHALLOW},
        {{99, 30, 29, 29, 20, 29, 29, 29, 29, 29, 99}, CPR_PROFILE_OTHER},
    };
    for (const Case& k : cases) EXPECT_EQ(CPRSideCode(k.p.data()), k.code);
}

}  // namespace
