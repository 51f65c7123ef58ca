/*
 * Checks the clearing of edge marks outside a carrier sheet and the comparison of the document's
 * borders with the sheet's brightness. The clearing tests fill a small plane with one edge value,
 * run the removal and look at which pixels changed. The background test paints a darker document
 * on a bright sheet and moves the borders across it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/cropdeskew/carrier_sheet_edges.h"

namespace {

constexpr int kW = 400, kH = 300;

struct Plane {
    std::vector<uint8_t> lum = std::vector<uint8_t>(kW * kH, 50);
    std::vector<uint8_t> edge;
    explicit Plane(uint8_t fill) : edge(kW * kH, fill) {}
    uint8_t& at(int x, int y) { return edge[y * kW + x]; }
};

// Top (200, 60), left (40, 150), right (360, 150), bottom (200, 260); pattern ends
// further out than the side borders.
const int32_t kX[4] = {200, 40, 360, 200}, kY[4] = {60, 150, 150, 260};

void removeEdges(Plane& p, double angle, int checkLevel = 0, int level = 0)
{
    cdcsCSRemoveEdge(p.lum.data(), p.edge.data(), kW, kH, kW, kW, angle, 100, 1, 1, 1, kX, kY, 30, 50, 370, 50,
                     checkLevel, level, 20);
}

TEST(CarrierSheetEdgesTest, EverythingBeyondTheSheetLinesIsClearedAndTheInsideKept)
{
    for (double angle : {0.0, 2.0, -2.0}) {
        Plane p(0xC0);
        removeEdges(p, angle);
        // Slope of the top and bottom lines in rows per column. At 2 degrees it is about -0.035,
        // so 100 columns to the right the top line lies 3.5 rows higher. The side lines use the
        // same slope per row with the sign reversed, which keeps them at right angles.
        const double t = std::tan(-angle * 0.01745329);
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Signed distances inside each line: top 0.04 in down, sides 0.08 in in,
                // bottom 0.04 in up.
                const double inside[4] = {y - (kY[0] + 4 + (x - kX[0]) * t), x - (kX[1] + 8 - (y - kY[1]) * t),
                                          (kX[2] - 8 - (y - kY[2]) * t) - x, (kY[3] - 4 + (x - kX[3]) * t) - y};
                // The smallest distance decides, as a pixel beyond even one line must be cleared.
                // Pixels less than 2 from a line are not judged, which leaves room for rounding.
                // At angle 0 the top line is row 64, so in column 200 row 66 must be kept and row
                // 62 cleared.
                const double nearest = *std::min_element(inside, inside + 4);
                if (nearest >= 2 && p.at(x, y) != 0xC0) ++wrong;
                if (nearest <= -2 && p.at(x, y) != 0) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << angle;
    }
}

TEST(CarrierSheetEdgesTest, LevelCheckDropsOnlyDirectionBitsOnSheetGround)
{
    Plane p(0xF0);
    for (int y = 0; y < kH; ++y)
        for (int x : {100, 101, 300, 301}) p.lum[y * kW + x] = 200;  // sheet-coloured columns
    removeEdges(p, 0, 1, 195);
    // Going from 0xF0 to 0xC0 drops the bits of 0x30 and keeps the upper two. The neighbouring
    // columns 102 and 299 show that the check does not spread sideways.
    EXPECT_EQ(p.at(100, 150), 0xC0);
    EXPECT_EQ(p.at(301, 150), 0xC0);
    EXPECT_EQ(p.at(102, 150), 0xF0);  // document ground keeps its edges
    EXPECT_EQ(p.at(299, 150), 0xF0);
}

TEST(CarrierSheetEdgesTest, BackgroundCheckComparesBothWindowsWithTheSheetLevel)
{
    std::vector<uint8_t> lum(kW * kH, 200);  // sheet everywhere
    for (int y = 0; y < kH; ++y)
        for (int x = 60; x < 340; ++x) lum[y * kW + x] = 90;  // the document
    CDCInfo info;
    info.pSmpImageLum = lum.data();
    info.nSmpWidthStep = info.SampleWidth = kW;
    info.SampleHeight = kH;
    struct Case {
        int leftX, rightX;
        int left, outLeft, right, outRight;
    } cases[] = {
        {60, 339, 0, 1, 0, 1},   // document borders: inside differs, outside is sheet
        {20, 380, 1, 1, 1, 1},   // sheet on both sides of the borders
        {100, 300, 0, 0, 0, 0},  // borders inside the document
        {2, 397, 1, 1, 1, 1},    // outer windows run off the image: nothing to compare
    };
    for (const Case& c : cases) {
        info.CroppingInfo.nBorderPos_L_X = c.leftX, info.CroppingInfo.nBorderPos_L_Y = 298;
        info.CroppingInfo.nBorderPos_R_X = c.rightX, info.CroppingInfo.nBorderPos_R_Y = 298;
        // All flags start at 1, so a 0 has to be written by the check, and a border with nothing
        // to compare keeps its 1.
        int left = 1, right = 1, outLeft = 1, outRight = 1;
        cdcsCheckCSBackground(&info, 1, 200, 40, &left, &right, &outLeft, &outRight, 3, 5);
        EXPECT_EQ(left, c.left) << c.leftX;
        EXPECT_EQ(outLeft, c.outLeft) << c.leftX;
        EXPECT_EQ(right, c.right) << c.rightX;
        EXPECT_EQ(outRight, c.outRight) << c.rightX;
    }
    int left = 1, right = 1;
    // With 0 as the second argument the flags stay at 1, although the level of 0 is far from the
    // image's 200 and 90. The outer flags may then be null.
    cdcsCheckCSBackground(&info, 0, 0, 1, &left, &right, nullptr, nullptr, 3, 5);
    EXPECT_EQ(left + right, 2);
}

}  // namespace
