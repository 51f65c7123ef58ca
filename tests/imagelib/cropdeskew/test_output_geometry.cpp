// Output geometry: the rectangle and size of a found document in each deskew and crop
// combination, the margin, the whole-strip fallbacks and where the document's bottom
// lies for the next strip.
#include <gtest/gtest.h>

#include <cmath>

#include "imagelib/cropdeskew/output_geometry.h"
#include "tests/imagelib/cropdeskew/edge_map_fixture.h"

namespace {

struct Geometry {
    CDCIn in;
    CDCInfo info;
    CDCDocInfo doc;
    CDCOut out;
    int32_t width = 0, height = 0;

    explicit Geometry(int dpi)
    {
        in.XResolution = in.YResolution = dpi;
        info.DoCrop = info.DoDeskew = 1;
    }
    // A document's border points: the middles of the sides of a turned rectangle.
    void document(double cx, double cy, double w, double h, double degrees)
    {
        const auto k = EdgeMapFixture::Corners(cx, cy, w, h, degrees);
        auto mid = [&](int i, int j, int32_t& x, int32_t& y) {
            x = int32_t(std::lround((k[i].first + k[j].first) / 2));
            y = int32_t(std::lround((k[i].second + k[j].second) / 2));
        };
        CroppingInfo& c = info.CroppingInfo;
        mid(0, 1, c.nBorderPos_T_X, c.nBorderPos_T_Y);
        mid(0, 3, c.nBorderPos_L_X, c.nBorderPos_L_Y);
        mid(1, 2, c.nBorderPos_R_X, c.nBorderPos_R_Y);
        mid(3, 2, c.nBorderPos_B_X, c.nBorderPos_B_Y);
        info.dAngleLastA = degrees;
    }
    int run(int orientation = 0)
    {
        return cdcGetOutputImageSize(0, &in, &info, &doc, &out, orientation, width, height, &w, &h);
    }
    int32_t w = -1, h = -1;
};

TEST(OutputGeometry, UprightDocumentAtTheListedPoints)
{
    for (int orientation : {0, 90}) {
        Geometry g(100);
        g.width = 300, g.height = 400;
        CroppingInfo& c = g.info.CroppingInfo;
        c.nBorderPos_T_X = 120, c.nBorderPos_T_Y = 10, c.nBorderPos_B_X = 120, c.nBorderPos_B_Y = 310;
        c.nBorderPos_L_X = 20, c.nBorderPos_L_Y = 160, c.nBorderPos_R_X = 220, c.nBorderPos_R_Y = 160;
        ASSERT_EQ(g.run(orientation), 1);
        EXPECT_EQ(g.out.CropPosX_Beg, 20);
        EXPECT_EQ(g.out.CropPosX_End, 220);
        EXPECT_EQ(g.out.CropPosY_Beg, 10);
        EXPECT_EQ(g.out.CropPosY_End, 310);
        EXPECT_EQ(g.w, orientation ? 300 : 200);
        EXPECT_EQ(g.h, orientation ? 200 : 300);
        EXPECT_EQ(g.doc.nDocX, 20);
        EXPECT_EQ(g.doc.nDocY, 10);
    }
}

TEST(OutputGeometry, MarginWidensEverySide)
{
    Geometry g(300);
    g.width = 2600, g.height = 3500;
    g.document(1300, 1700, 2000, 2800, 0.0);
    ASSERT_EQ(g.run(), 1);
    const CDCOut plain = g.out;
    Geometry m(300);
    m.width = 2600, m.height = 3500;
    m.document(1300, 1700, 2000, 2800, 0.0);
    m.info.dExtraMarginA = 0.1;
    ASSERT_EQ(m.run(), 1);
    EXPECT_EQ(m.out.CropPosX_Beg, plain.CropPosX_Beg - 30);
    EXPECT_EQ(m.out.CropPosX_End, plain.CropPosX_End + 30);
    EXPECT_EQ(m.out.CropPosY_Beg, plain.CropPosY_Beg - 30);
    EXPECT_EQ(m.out.CropPosY_End, plain.CropPosY_End + 30);
    EXPECT_EQ(m.w, plain.OutWidth + 60);
    EXPECT_EQ(m.h, plain.OutHeight + 60);
}

// Too narrow a document, or one already failed: the whole strip with its carried lines,
// unturned, and nothing for the next strip to remove.
TEST(OutputGeometry, NoUsableDocumentTakesTheWholeStrip)
{
    for (int failed : {0, 1}) {
        Geometry g(100);
        g.width = 300, g.height = 400;
        g.in.nCarryLines = 5;
        g.document(150, 200, failed ? 200 : 70, 300, 2.0);
        g.info.IsDocFailedA = failed;
        g.info.nLastImageBottomPosA = 77;
        ASSERT_EQ(g.run(), kCdcNoEdge);
        EXPECT_EQ(g.out.CropPosX_Beg, 0);
        EXPECT_EQ(g.out.CropPosX_End, 300);
        EXPECT_EQ(g.out.CropPosY_Beg, -5);
        EXPECT_EQ(g.out.CropPosY_End, 400);
        EXPECT_EQ(g.w, 300);
        EXPECT_EQ(g.h, 405);
        EXPECT_EQ(g.out.dOutAngleA, 0);
        EXPECT_EQ(g.info.dAngleLastA, 0);
        EXPECT_EQ(g.info.nLastImageBottomPosA, 0);
        EXPECT_EQ(g.info.IsDocFailedA, 1);
    }
}

// The lower bottom corner (left for a positive angle, right otherwise) and the bottom
// edge's row at the strip's left side, both counted from the line after the strip.
TEST(OutputGeometry, BottomPositionsForTheNextStrip)
{
    for (double degrees : {3.0, -3.0}) {
        Geometry g(300);
        g.width = 2600, g.height = 3000;
        g.document(1300, 1700, 2000, 2400, degrees);
        ASSERT_EQ(g.run(), 1);
        const auto k = EdgeMapFixture::Corners(1300, 1700, 2000, 2400, degrees);
        const auto lower = degrees > 0 ? k[3] : k[2];
        EXPECT_NEAR(g.info.nLastImageBottomPosA, lower.second - 3000, 3) << degrees;
        // The bottom edge's line at column 0.
        const double slope = (k[2].second - k[3].second) / (k[2].first - k[3].first);
        EXPECT_NEAR(g.info.nLastImageBottomLeftPosA, k[3].second - k[3].first * slope - 3000, 3) << degrees;
    }
}

TEST(OutputGeometry, CropWithoutDeskewKeepsTheStripsAxes)
{
    // The bounding box of the turned document, clipped to the strip and its carried lines;
    // on the first strip not above row 0.
    for (int firstStrip : {0, 1}) {
        Geometry g(100);
        g.info.DoDeskew = 0, g.info.nDoCropWithinImage = 1;
        g.in.nCarryLines = 10, g.in.IsFirstStrip = firstStrip;
        g.width = 300, g.height = 400;
        g.document(150, 150, 290, 320, 5.0);  // reaches past the left, right and top sides
        ASSERT_EQ(g.run(), 1);
        const auto k = EdgeMapFixture::Corners(150, 150, 290, 320, 5.0);
        EXPECT_EQ(g.out.dOutAngleA, 0);
        EXPECT_EQ(g.out.CropPosX_Beg, 0);
        EXPECT_EQ(g.out.CropPosX_End, 300);
        EXPECT_EQ(g.out.CropPosY_Beg, firstStrip ? 0 : -10);
        EXPECT_NEAR(g.out.CropPosY_End, k[3].second, 2);
        EXPECT_EQ(g.w, g.out.CropPosX_End - g.out.CropPosX_Beg);
    }
    // Without deskewing a turn under 0.04 degree counts as none.
    for (double degrees : {0.03, -0.05}) {
        Geometry g(100);
        g.info.DoDeskew = 0;
        g.width = 300, g.height = 400;
        g.document(150, 200, 200, 300, 0.0);
        g.info.dAngleLastA = degrees;
        ASSERT_EQ(g.run(), 1);
        EXPECT_EQ(g.doc.dDocAngle, degrees == 0.03 ? 0.0 : -0.05);
    }
}

TEST(OutputGeometry, DeskewWithoutCropTurnsTheWholeStrip)
{
    Geometry g(100);
    g.info.DoCrop = 0;
    g.width = 300, g.height = 400;
    g.document(150, 200, 200, 300, 4.0);
    ASSERT_EQ(g.run(), 1);
    EXPECT_EQ(g.out.dOutAngleA, 4.0);
    const double s = std::sin(-4.0 * 0.01745329), c = std::cos(-4.0 * 0.01745329);
    EXPECT_EQ(g.out.CropPosY_Beg, 0);
    EXPECT_EQ(g.out.CropPosY_End, int(400 * c - 300 * s));
    EXPECT_EQ(g.w, g.out.CropPosX_End - g.out.CropPosX_Beg);
    // Neither: the whole strip as it is.
    Geometry n(100);
    n.info.DoCrop = n.info.DoDeskew = 0;
    n.width = 300, n.height = 400;
    n.document(150, 200, 200, 300, 4.0);
    ASSERT_EQ(n.run(), 1);
    EXPECT_EQ(n.w, 300);
    EXPECT_EQ(n.h, 400);
    EXPECT_EQ(n.out.dOutAngleA, 0);
}

}  // namespace
