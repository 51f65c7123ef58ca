// Left and right border searches on drawn edge maps: turned documents, a document running
// over the image side, a right border too near the left one, and nothing to find.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/cropdeskew/side_borders.h"
#include "tests/imagelib/cropdeskew/edge_map_fixture.h"

namespace {

// One search over one drawn map. args holds a raw pointer into comp, so a copied SideSearch would
// still point at the original's buffer.
struct SideSearch {
    EdgeMapFixture f;
    std::vector<int32_t> comp;
    SideSearchArgs args{};
    // Index 0 is left and 1 is right; -1 shows a result that was not written, since the tests
    // expect 0 or 1.
    int32_t found[2] = {-1, -1}, shadow[2] = {-1, -1};

    SideSearch(int w, int h) : f(w, h), comp(size_t(h), 0)
    {
        args = {0xF0, 0,   1,  0.0, 0.0, 0.1f, 0.0, 0.3, 0.6, comp.data(), 12, 60 + h, 4, 288, 3, 8,
                24,   0,   256, 8,  2,   4,    4,   18,  16, 40};
    }
    void angle(double degrees)
    {
        args.angle = degrees;
        // The factor turns degrees into radians and the sign is flipped, so 9 degrees gives a tan
        // of about -0.158.
        args.tan = std::tan(-degrees * 0.01745329);
    }
    // A failed ASSERT here leaves only run(), so the calling test still goes on to its own checks.
    void run()
    {
        ASSERT_EQ(cdcCroppingLeft(args, &f.info, &found[0], &shadow[0]), 1);
        ASSERT_EQ(cdcCroppingRight(args, &f.info, &found[1], &shadow[1]), 1);
    }
};

TEST(SideBorders, PointsOnTheTurnedDocumentsSides)
{
    for (double degrees : {0.0, 2.0, -4.0, 9.0}) {
        SideSearch s(900, 1300);
        s.f.document(450, 600, 600, 900, degrees);
        s.angle(degrees);
        s.run();
        const auto k = EdgeMapFixture::Corners(450, 600, 600, 900, degrees);
        const CroppingInfo& c = s.f.info.CroppingInfo;
        EXPECT_EQ(s.found[0], 1) << degrees;
        EXPECT_EQ(s.found[1], 1) << degrees;
        // Measured to the side's line, not by column: at 9 degrees a 900-long side drifts about
        // 141 columns from end to end.
        EXPECT_LE(EdgeMapFixture::DistanceFromLine(c.nBorderPos_L_X, c.nBorderPos_L_Y, k[0], k[3]), 2.0) << degrees;
        EXPECT_LE(EdgeMapFixture::DistanceFromLine(c.nBorderPos_R_X, c.nBorderPos_R_Y, k[1], k[2]), 2.0) << degrees;
    }
}

TEST(SideBorders, DocumentOverTheImageSide)
{
    // The sheet spans columns 300 - 350 = -50 to 650, hence a left border held at 0 and a right
    // one expected at 651.
    SideSearch s(900, 1300);
    s.f.document(300, 600, 700, 900, 0.0);  // its left side lies outside the map
    for (int y = 100; y < 1100; ++y)
        for (int x = 0; x < 4; ++x) s.f.mark(x, y);
    s.run();
    EXPECT_EQ(s.found[0], 1);
    EXPECT_EQ(s.f.info.CroppingInfo.nBorderPos_L_X, 0);
    EXPECT_EQ(s.f.info.CroppingInfo.nBorderPos_R_X, 651);
}

TEST(SideBorders, NothingFoundFallsBackToTheBox)
{
    struct Case {
        const char* what;
        // A width of 0 draws no ordinary document, and a negative cx asks for the thin one near
        // the bottom instead.
        double cx, w;
    } cases[] = {
        {"blank map", 0, 0},
        {"right border under 0.8 inch from the left", 450, 60},
        {"edges only in the last 0.3 inch", -1, 0},
    };
    for (const Case& k : cases) {
        SideSearch s(900, 1300);
        if (k.w > 0) s.f.document(k.cx, 600, k.w, 900, 0.0);
        if (k.cx < 0) s.f.document(450, 1290, 600, 10, 0.0);
        // Set after drawing, so that these box values are the ones the searches see.
        s.f.info.nDocPos_Left = 100, s.f.info.nDocPos_Right = 800;
        s.f.info.nDocPos_Top = 100, s.f.info.nDocPos_Bottom = 1100;
        s.run();
        const CroppingInfo& c = s.f.info.CroppingInfo;
        EXPECT_EQ(s.found[1], 0) << k.what;
        EXPECT_EQ(c.nBorderPos_R_X, 800) << k.what;
        // Halfway down the box: (100 + 1100) / 2.
        EXPECT_EQ(c.nBorderPos_R_Y, 600) << k.what;
        // The narrow document has a real left side, so the left fallback is checked only for the
        // other two cases.
        if (k.w == 0) {
            EXPECT_EQ(s.found[0], 0) << k.what;
            EXPECT_EQ(c.nBorderPos_L_X, 100) << k.what;
        }
    }
}

}  // namespace
