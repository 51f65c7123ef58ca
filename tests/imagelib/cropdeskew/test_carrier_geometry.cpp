#include <gtest/gtest.h>

#include <cmath>

#include "imagelib/cropdeskew/carrier_geometry.h"
#include "imagelib/cropdeskew/cdc_records.h"

namespace {

class CarrierGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cdcModule().carrierSheetMode = 1;
        CDCInfo& i = info();
        i.SampleWidth = 900, i.SampleHeight = 1400, i.SampleResolution = 100;
        i.fScaleX = i.fScaleY = 3.0f;
        i.nCSTerminateState = 1;
        setBox(100, 900, 700);
    }
    void TearDown() override
    {
        cdcRecordSet(1) = CDCRecordSet{};
        cdcModule().carrierSheetMode = 0;
    }
    static CDCInfo& info() { return cdcRecordSet(1).info; }
    static CroppingInfo& box() { return info().CroppingInfo; }

    // An upright box from row top, height lines high and width columns wide, centred.
    static void setBox(int top, int height, int width)
    {
        CroppingInfo& c = box();
        c.nBorderPos_T_X = c.nBorderPos_B_X = 450;
        c.nBorderPos_T_Y = top, c.nBorderPos_B_Y = top + height;
        c.nBorderPos_L_X = 450 - width / 2, c.nBorderPos_R_X = 450 - width / 2 + width;
        c.nBorderPos_L_Y = c.nBorderPos_R_Y = top + height / 2;
    }
    static int run(int rear, int sheet, int32_t* request = nullptr, int erode = 0, const int32_t* cut = nullptr,
                   int merge = 0, int srcLines = 4200)
    {
        return cdcsSetCSParameters(rear, sheet, 0, merge, erode, cut, merge ? 2.0 : 0.0, 2700, srcLines, request);
    }
};

// With a sheet the document must be 1.0 inch wide and 0.9 inch high (in single
// precision: 89 lines at 100 dpi); without one 0.8 inch each way. A failed direction
// returns to where it came in; the other keeps its extra crop.
TEST_F(CarrierGeometryTest, MinimumSizeDependsOnTheSheet)
{
    struct Case {
        int sheet, height, width, rc, failed;
    };
    const Case cases[] = {{1, 89, 100, 1, 0}, {1, 88, 100, 2, 1}, {1, 89, 99, 2, 1},
                          {0, 80, 80, 1, 0},  {0, 79, 80, 2, 1},  {0, 80, 79, 2, 1}};
    for (const Case& k : cases) {
        setBox(100, k.height, k.width);
        info().ExtraCropL = info().ExtraCropR = 0.05;
        info().ExtraCropT = 0.1;
        info().nErrorA = 1 - k.failed;
        EXPECT_EQ(run(0, k.sheet), k.rc) << k.sheet << " " << k.height << "x" << k.width;
        EXPECT_EQ(info().nErrorA, k.failed);
        const bool tall = k.height >= (k.sheet ? 89 : 80), wide = k.width >= (k.sheet ? 100 : 80);
        EXPECT_EQ(box().nBorderPos_T_Y, 3 * (tall ? 90 : 100)) << k.height;
        EXPECT_EQ(box().nBorderPos_R_X - box().nBorderPos_L_X, 3 * (k.width + (wide ? 10 : 0))) << k.width;
    }
}

// A negative extra crop that would take the document under the minimum is not applied.
TEST_F(CarrierGeometryTest, ExtraCropNeverShrinksTheDocumentBelowTheMinimum)
{
    setBox(100, 95, 120);
    info().ExtraCropT = info().ExtraCropB = -0.05;  // 95 - 10 lines < 89
    info().ExtraCropL = -0.1;                       // 120 - 10 columns >= 100
    EXPECT_EQ(run(0, 1), 1);
    EXPECT_EQ(box().nBorderPos_T_Y, 300);
    EXPECT_EQ(box().nBorderPos_B_Y, 3 * 195);
    EXPECT_EQ(box().nBorderPos_L_X, 3 * 399);  // the engine's rnd(-10) is -9
}

// The front's final box, mirrored at the source width, becomes the rear's when the rear
// refers to the front, with the front's further lines, bottom shift and failure.
TEST_F(CarrierGeometryTest, RearTakesTheFrontsBoxMirroredAtTheSourceWidth)
{
    info().DoCropReferFront = 1;
    setBox(100, 900, 600);
    box().nBorderPos_L_X = 130;  // asymmetric, so the left-right swap shows
    info().dTopOffset = 0.25;
    ASSERT_EQ(run(0, 1), 1);
    const CroppingInfo front = info().CsFrontCroppingInfo;
    EXPECT_EQ(front.nBorderPos_L_X, 390);
    info().nCsRequestHeightFront = 17;
    info().nErrorA = 1;
    info().nCSTerminateState = 0;

    int32_t request = -1;
    EXPECT_EQ(run(1, 1, &request), 1);
    const CroppingInfo& c = box();
    EXPECT_EQ(c.nBorderPos_T_X, 2700 - front.nBorderPos_T_X);
    EXPECT_EQ(c.nBorderPos_L_X, 2700 - front.nBorderPos_R_X);
    EXPECT_EQ(c.nBorderPos_L_Y, front.nBorderPos_R_Y);
    EXPECT_EQ(c.nBorderPos_R_X, 2700 - front.nBorderPos_L_X);
    EXPECT_EQ(c.nBorderPos_B_Y, front.nBorderPos_B_Y);
    EXPECT_EQ(request, 17);
    EXPECT_EQ(info().nErrorB, 1);
    EXPECT_DOUBLE_EQ(info().dTopOffset, 0.25);

    // Without a sheet the rear's own sample box is scaled.
    setBox(100, 900, 600);
    EXPECT_EQ(run(1, 0), 1);
    EXPECT_EQ(box().nBorderPos_L_X, 3 * 150);
}

// Further source lines are asked for only from 1.5 degrees on, for the corner below the
// source.
TEST_F(CarrierGeometryTest, RequestHeightOnlyForSkewsOfOneAndAHalfDegrees)
{
    for (double angle : {1.4, -1.4, 2.0, -2.0}) {
        setBox(100, 1200, 700);
        info().dAngleLastA = angle;
        int32_t request = -1;
        EXPECT_EQ(run(0, 1, &request, 0, nullptr, 0, 3000), 1);
        if (std::fabs(angle) < 1.5)
            EXPECT_EQ(request, 0) << angle;
        else
            EXPECT_GT(request, 0) << angle;
    }
}

// A failed dark-border cut puts every border back, adds no further lines and is the
// result; the box still comes out at full resolution.
TEST_F(CarrierGeometryTest, FailedDarkBorderCutRestoresTheBox)
{
    info().dAngleLastA = 3.0;
    int32_t request = -1;
    EXPECT_EQ(run(0, 1, &request, 4, nullptr, 0, 1000), -2);  // use-flags cut without flags
    EXPECT_EQ(info().nErrorA, 1);
    EXPECT_EQ(request, 0);
    EXPECT_EQ(box().nBorderPos_T_Y, 300);
    EXPECT_EQ(box().nBorderPos_L_X, 300);
}

// Merge mode without background switching: two inches around the document, the bottom
// shift falling by the vertical part.
TEST_F(CarrierGeometryTest, MergeMarginGrowsTheBoxByTwoInches)
{
    setBox(300, 800, 400);
    EXPECT_EQ(run(0, 1, nullptr, 0, nullptr, 1), 1);
    const CroppingInfo& c = box();
    EXPECT_EQ(c.nBorderPos_T_Y, 3 * (300 - 200));
    EXPECT_EQ(c.nBorderPos_B_Y, 3 * (1100 + 200));
    EXPECT_EQ(c.nBorderPos_L_X, 3 * (250 - 200));
    EXPECT_EQ(c.nBorderPos_R_X, 3 * (650 + 200));
    EXPECT_DOUBLE_EQ(info().dTopOffset, -2.0);
}

}  // namespace
