// Top and bottom border sweeps on drawn edge maps: turned documents, nothing to find, a
// bottom too near the top, the centre band left out, and a document already running
// through the strip's first rows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/cropdeskew/top_bottom_borders.h"
#include "tests/imagelib/cropdeskew/edge_map_fixture.h"

namespace {

struct TopBottom {
    EdgeMapFixture f;
    std::vector<int32_t> comp;
    TopBottomSearchArgs args{};
    int32_t found[4] = {}, shadow[4] = {};

    TopBottom(int w, int h) : f(w, h), comp(size_t(w), 0)
    {
        // The whole-document step's values at 100 dpi on a light backing, tall document.
        args = {0xF0, 0, 1, 0.0, 0.0, 0.3, 0, 4, comp.data(), 12, 3, 30, 8, 8, 0, 256, 31, 24, 461,
                4,    4, 6, 10,  18,  16,  40, 3};
    }
    void angle(double degrees) { args.tan = std::tan(-degrees * 0.01745329); }
    void run()
    {
        ASSERT_EQ(cdcCroppingTop(args, &f.info, found, shadow), 1);
        ASSERT_EQ(cdcCroppingBottom(args, &f.info, found, shadow), 1);
    }
};

TEST(TopBottomBorders, PointsOnTheTurnedDocumentsBorders)
{
    for (double degrees : {0.0, 1.5, -5.0, 10.0}) {
        TopBottom s(900, 1300);
        s.f.document(450, 620, 650, 900, degrees);
        s.angle(degrees);
        s.run();
        const auto k = EdgeMapFixture::Corners(450, 620, 650, 900, degrees);
        const CroppingInfo& c = s.f.info.CroppingInfo;
        EXPECT_EQ(s.found[0], 1) << degrees;
        EXPECT_EQ(s.found[3], 1) << degrees;
        EXPECT_LE(EdgeMapFixture::DistanceFromLine(c.nBorderPos_T_X, c.nBorderPos_T_Y, k[0], k[1]), 2.5) << degrees;
        EXPECT_LE(EdgeMapFixture::DistanceFromLine(c.nBorderPos_B_X, c.nBorderPos_B_Y, k[3], k[2]), 2.5) << degrees;
    }
}

TEST(TopBottomBorders, FallbacksToTheBox)
{
    struct Case {
        const char* what;
        double h;  // drawn document height, 0 none
        bool contStrip;
        int top, bottom;
    } cases[] = {
        {"blank map", 0, false, 100, 1100},
        {"blank continuation strip", 0, true, 150, 1100},
        {"bottom under 0.8 inch below the top", 50, false, -1, 1100},
    };
    for (const Case& k : cases) {
        TopBottom s(900, 1300);
        if (k.h > 0) s.f.document(450, 600, 650, k.h, 0.0);
        s.f.info.nDocPos_Left = 100, s.f.info.nDocPos_Right = 800;
        s.f.info.nDocPos_Top = 100, s.f.info.nDocPos_Bottom = 1100;
        s.f.info.nIsContStrip = k.contStrip, s.f.info.nSmpTopExRows = 150;
        s.run();
        const CroppingInfo& c = s.f.info.CroppingInfo;
        if (k.top >= 0) {
            EXPECT_EQ(c.nBorderPos_T_Y, k.top) << k.what;
        }
        EXPECT_EQ(c.nBorderPos_B_X, 450) << k.what;
        EXPECT_EQ(c.nBorderPos_B_Y, k.bottom) << k.what;
        EXPECT_EQ(s.found[3], 0) << k.what;
    }
}

TEST(TopBottomBorders, CentreBandIsLeftOut)
{
    // A mark only in the centre columns above the document, with a threshold low enough
    // for it to count.
    for (int centreSkip : {0, 1}) {
        TopBottom s(900, 1300);
        s.f.document(450, 650, 650, 900, 0.0);
        for (int y = 60; y < 140; ++y)
            for (int x = 447; x < 453; ++x) s.f.mark(x, y);
        s.args.centreSkip = centreSkip;
        s.args.totalThreshold = 40;
        s.run();
        EXPECT_EQ(s.f.info.CroppingInfo.nBorderPos_T_Y < 150, centreSkip == 0) << centreSkip;
    }
}

// With the side searches left out the side points are the rough box's; the top and
// bottom searches follow their borders out to the corners and put the side points there.
// The walk bridges a gap of up to three columns beside the corner; a wider one stops it.
TEST(TopBottomBorders, CornersMoveTheSidePoints)
{
    struct Case {
        int tracing, gap;
        bool atCorner;
    } cases[] = {{1, 0, true}, {1, 3, true}, {1, 8, false}, {0, 0, false}};
    for (const Case& k : cases) {
        const double degrees = 3.0;
        TopBottom s(900, 1300);
        s.f.document(450, 650, 650, 900, degrees);
        const auto c = EdgeMapFixture::Corners(450, 650, 650, 900, degrees);
        // Clear a gap in the top and bottom borders 4 columns in from their left corners.
        for (auto corner : {c[0], c[3]})
            for (int x = int(corner.first) + 4; x < int(corner.first) + 4 + k.gap; ++x)
                for (int y = int(corner.second) - 30; y < int(corner.second) + 30; ++y)
                    if (y >= 0 && y < 1300) s.f.at(x, y) = 0;
        CroppingInfo& ci = s.f.info.CroppingInfo;
        ci.nBorderPos_L_X = s.f.info.nDocPos_Left + 40, ci.nBorderPos_L_Y = 650;
        ci.nBorderPos_R_X = s.f.info.nDocPos_Right - 40, ci.nBorderPos_R_Y = 650;
        s.angle(degrees);
        s.args.cornerTracing = k.tracing;
        s.run();
        const auto where = [&](int x, int y) { return EdgeMapFixture::DistanceFromLine(x, y, c[3], c[0]); };
        if (k.atCorner) {
            EXPECT_LE(where(ci.nBorderPos_L_X, ci.nBorderPos_L_Y), 2.5) << k.gap;
            EXPECT_LE(EdgeMapFixture::DistanceFromLine(ci.nBorderPos_R_X, ci.nBorderPos_R_Y, c[1], c[2]), 3.5);
            EXPECT_EQ(s.found[1], 1);
            EXPECT_EQ(s.found[2], 1);
        } else {
            EXPECT_GE(where(ci.nBorderPos_L_X, ci.nBorderPos_L_Y), 8) << k.tracing << " " << k.gap;
        }
    }
}

}  // namespace
