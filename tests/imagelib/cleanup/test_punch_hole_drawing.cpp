// Painting detected holes: each shape paints the points the searches score, inside its
// box, and a double punch leaves out what lies inside the other circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imagelib/cleanup/punch_hole_drawing.h"
#include "tests/imagelib/cleanup/punch_hole_fixtures.h"

namespace {

// The bounds start inverted, so the first red pixel sets all four sides through min and max. With
// no red pixel, count stays 0 and the bounds stay inverted.
struct Painted {
    int count = 0;
    PHRBox bounds{1 << 30, 1 << 30, -1, -1};
};

// Counts pixels that are exactly (255, 0, 0); the gray 200 page never matches, so the result
// covers only what was painted since the last fill.
Painted Survey(const std::vector<uint8_t>& rgb, int W, int H)
{
    Painted p;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* px = &rgb[(size_t(y) * W + x) * 3];
            if (px[0] == 255 && px[1] == 0 && px[2] == 0) {
                ++p.count;
                p.bounds = {std::min(p.bounds.left, x), std::min(p.bounds.top, y), std::max(p.bounds.right, x),
                            std::max(p.bounds.bottom, y)};
            }
        }
    return p;
}

class HoleDrawing : public ::testing::Test {
protected:
    static constexpr int kW = 200, kH = 120;
    WorkImage work{kW, kH};
    std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t(kW) * kH * 3, 200);
    // Components beyond the byte range are clamped: pure red.
    PHRCanvas canvas{rgb.data(), kW, kH, 300, -5, 0};
};

TEST_F(HoleDrawing, EachShapeStaysInItsBox)
{
    const PHRCircleTemplate* table = work.table.data();
    // Box sides are inclusive: the rect is 30 x 40, and a frame three pixels thick leaves 24 x 34
    // untouched, so 1200 - 816 = 384 are painted. The circle box is 30 wide, hence table[30].
    struct Case {
        const char* shape;
        PHRBox box;
        int expected;  // painted pixels; -1: at least one
    } const cases[] = {
        {"circle", {20, 20, 49, 49}, table[30].sets[kPhrRing].count},
        {"rect", {60, 20, 89, 59}, 30 * 40 - 24 * 34},
        {"ellipse", {100, 20, 159, 49}, -1},
        {"ellipse upright", {170, 10, 194, 69}, -1},
    };
    for (const Case& c : cases) {
        std::fill(rgb.begin(), rgb.end(), 200);
        const std::string shape = c.shape;
        if (shape == "circle") phrDrawCircle(c.box, table, canvas);
        else if (shape == "rect") phrDrawRect(c.box, canvas);
        else phrDrawEllipse(c.box, table, canvas);
        const Painted p = Survey(rgb, kW, kH);
        if (c.expected >= 0) {
            EXPECT_EQ(p.count, c.expected) << c.shape;
        }
        // Needed beside the bounds checks: with nothing painted, the inverted bounds would pass
        // all four comparisons below.
        EXPECT_GT(p.count, 0) << c.shape;
        EXPECT_GE(p.bounds.left, c.box.left) << c.shape;
        EXPECT_GE(p.bounds.top, c.box.top) << c.shape;
        EXPECT_LE(p.bounds.right, c.box.right) << c.shape;
        EXPECT_LE(p.bounds.bottom, c.box.bottom) << c.shape;
        // An outline, not a filled shape: the box's centre stays as it was.
        const int cx = (c.box.left + c.box.right) / 2, cy = (c.box.top + c.box.bottom) / 2;
        EXPECT_EQ(rgb[(size_t(cy) * kW + cx) * 3], 200) << c.shape;
    }
}

TEST_F(HoleDrawing, DoublePunchLeavesOutTheOverlap)
{
    const PHRCircleTemplate* table = work.table.data();
    // Two 40-pixel circles set 25 apart; their boxes share columns 45 to 59.
    const PHRBox first{20, 20, 59, 59}, second{45, 20, 84, 59};
    phrDrawDouble(first, second, table, canvas);
    const Painted both = Survey(rgb, kW, kH);
    // The reference is both full rings on a clean page. Survey counts a pixel painted twice only
    // once, so a smaller count for the double means ring pixels were really left out.
    std::fill(rgb.begin(), rgb.end(), 200);
    phrDrawCircle(first, table, canvas);
    phrDrawCircle(second, table, canvas);
    const Painted rings = Survey(rgb, kW, kH);
    EXPECT_GT(both.count, 0);
    EXPECT_LT(both.count, rings.count);
    // The middle of the overlap belongs to neither outline.
    std::fill(rgb.begin(), rgb.end(), 200);
    phrDrawDouble(first, second, table, canvas);
    EXPECT_EQ(rgb[(size_t(39) * kW + 52) * 3], 200);
    // The outermost columns, 20 and 84, lie outside the other circle, so leaving out the overlap
    // must not shorten them.
    EXPECT_EQ(both.bounds.left, first.left);
    EXPECT_EQ(both.bounds.right, second.right);
}

TEST(HoleHelpers, MaskBoxBitsAndBlend)
{
    std::vector<uint8_t> mask(10 * 6, kPhrEdge);
    phrSetMaskBit({2, 1, 4, 3}, kPhrScratchA, mask.data(), 10);
    int marked = 0;
    for (uint8_t m : mask) marked += (m & kPhrScratchA) != 0;
    EXPECT_EQ(marked, 9);
    // Clears the whole mask, more than was set; the edge bit must survive both calls.
    phrClearMaskBit({0, 0, 9, 5}, kPhrScratchA, mask.data(), 10);
    for (uint8_t m : mask) EXPECT_EQ(m, kPhrEdge);

    // Each weight applies to the opposite value: (3, 1, 0, 200) gives (1 * 0 + 3 * 200) / 4 = 150.
    // Two zero weights return the first value.
    struct Case {
        int wa, wb, a, b, blend;
    } const cases[] = {{1, 1, 10, 20, 15}, {3, 1, 0, 200, 150}, {0, 4, 7, 99, 7}, {0, 0, 42, 9, 42}};
    for (const Case& c : cases) EXPECT_EQ(phrBlendByte(c.wa, c.wb, c.a, c.b), c.blend) << c.wa << "," << c.wb;
}

}  // namespace
