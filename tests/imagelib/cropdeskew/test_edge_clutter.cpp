// Clutter wiped from the edge map beside a skewed side line and below a clean band.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/cropdeskew/edge_clutter.h"

namespace {

struct Map {
    int w, h;
    std::vector<uint8_t> px;
    Map(int width, int height, uint8_t v = 0) : w(width), h(height), px(size_t(width) * height, v) {}
    uint8_t& at(int x, int y) { return px[size_t(y) * w + x]; }
    void rows(int y0, int y1, int x0, int x1, uint8_t v = 0x40)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) at(x, y) = v;
    }
    int lowestSetAt(int x) const
    {
        for (int y = h - 1; y >= 0; --y)
            if (px[size_t(y) * w + x]) return y;
        return -1;
    }
    int count() const
    {
        int n = 0;
        for (uint8_t v : px) n += v != 0;
        return n;
    }
};

TEST(EdgeClutter, SideLineClearsOneSide)
{
    Map upright(40, 30, 0x80);
    cdcRemoveEdgeSide(upright.px.data(), 40, 30, 40, 10, 5, 0.0);
    for (int y = 0; y < 30; ++y) {
        EXPECT_EQ(upright.at(9, y), 0x80);
        EXPECT_EQ(upright.at(10, y), 0);
    }
    Map leftOfAll(40, 30, 0x80);
    cdcRemoveEdgeSide(leftOfAll.px.data(), 40, 30, 40, -20, 0, 5.0);
    EXPECT_EQ(leftOfAll.count(), 40 * 30);
    Map rightOfAll(40, 30, 0x80);
    cdcRemoveEdgeSide(rightOfAll.px.data(), 40, 30, 40, 80, 0, 5.0);
    EXPECT_EQ(rightOfAll.count(), 0);

    // Turned 10 degrees: the line through (20, 15) moves a column every 5.7 rows; a
    // neighbour left of it goes, the document right of it stays.
    Map turned(60, 60);
    turned.rows(0, 59, 0, 5);
    turned.rows(0, 59, 35, 59);
    cdcRemoveEdgeSide(turned.px.data(), 60, 60, 60, 20, 15, 10.0);
    for (int y = 0; y < 60; ++y) {
        const int line = int(std::lround(20 + (y - 15) * std::tan(10 * M_PI / 180)));
        EXPECT_EQ(turned.at(std::max(0, line - 2), y), 0) << y;
        EXPECT_EQ(turned.at(59, y), 0x40) << y;
    }
}

TEST(EdgeClutter, BottomClearedBelowTheCleanBand)
{
    struct Case {
        const char* what;
        int width, gap, bandRows, start;
        bool clutterEverywhere;
        int lowestKept;  // last row holding an edge under the centre afterwards
    } cases[] = {
        // The blob in rows 85-90 leaves band 56-85 with one busy row: start 56 - 8 - 1.
        {"clean band above a blob", 120, 60, 30, 90, false, 40},
        {"gap no deeper than the band", 120, 30, 30, 90, false, 90},
        {"no clean band: the caller's row", 120, 60, 30, 90, true, 89},
        {"narrower than a block: the caller's row", 10, 60, 30, 95, false, 90},
    };
    for (const Case& k : cases) {
        Map m(k.width, 100);
        m.rows(0, 40, 0, k.width - 1);
        m.rows(85, 90, 0, k.width - 1);
        if (k.clutterEverywhere) m.rows(0, 99, 0, k.width - 1);
        cdcSeekAndRemoveEdgeBottom(m.px.data(), k.width, 100, k.width, k.width / 2, k.start, 0.0, k.gap, 12,
                                   k.bandRows, 4, 4);
        EXPECT_EQ(m.lowestSetAt(k.width / 2), k.lowestKept) << k.what;
    }
}

TEST(EdgeClutter, BottomLineFollowsTheSkew)
{
    // Full map, no clean band: clearing starts at row 50 under the centre and the line
    // rises to the right for a positive angle.
    for (double angle : {6.0, -6.0}) {
        Map m(200, 100, 0x40);
        cdcSeekAndRemoveEdgeBottom(m.px.data(), 200, 100, 200, 100, 50, angle, 60, 12, 30, 4, 4);
        const double t = std::tan(angle * M_PI / 180);
        for (int x : {0, 50, 100, 150, 199}) {
            const int line = int(std::lround(50 - (x - 100) * t));
            EXPECT_EQ(m.at(x, line - 2), 0x40) << angle << " column " << x;
            EXPECT_EQ(m.at(x, line + 2), 0) << angle << " column " << x;
        }
    }
}

}  // namespace
