// The detection step over the strips of a page: a turned sheet of paper on a dark
// backing found strip by strip, with its output size and the lines still wanted below;
// page mode, and calls that fail their checks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/cropdeskew/detection_step.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "tests/imagelib/cropdeskew/turned_sheet.h"

namespace {

struct Call {
    CDCRequest request;
    CDCSideRequest side;
    float angle = 0;
    int64_t lines = -1, originX = -1, originY = -1, width = -1, height = -1;

    Call()
    {
        KZResetCDC();
        request.options = CDCOptions::DoCrop | CDCOptions::DoDeskew | CDCOptions::DoUseBackgroundLum;
        request.lResolutionUnit = 1000;
        request.nIsFirstDoc = 1;
    }
    ~Call() { KZResetCDC(); }
    int run(const std::vector<uint8_t>& page, int rows, int yDpi = kDpi)
    {
        return KZCropDeskewCont(&request, &side, page.data(), 8, 1, 0, TurnedSheet::kWidth, rows, TurnedSheet::kWidth,
                                kDpi, yDpi, nullptr, &angle, &lines, &originX, &originY, &width, &height);
    }
};

TEST(DetectionStep, StripsOfATurnedSheetReportItsSizeAndTheLinesStillWanted)
{
    const TurnedSheet page(3.0);
    Call call;
    // The first three inches hold the sheet's top but not its bottom.
    ASSERT_GT(call.run(page.px, 3 * kDpi), 0);
    EXPECT_GT(call.lines, 0) << "the bottom lies below the strip";

    // The whole page, as a longer strip of the same side.
    call.request.nIsFirstDoc = 0;
    ASSERT_EQ(call.run(page.px, TurnedSheet::kHeight), 1);
    EXPECT_NEAR(call.angle, -3.0, 0.3) << "the top falls to the right";
    EXPECT_NEAR(double(call.width), 4.0 * kDpi, 0.05 * kDpi);
    EXPECT_NEAR(double(call.height), 6.0 * kDpi, 0.05 * kDpi);
    // The output's first pixel is the sheet's top-left corner.
    const double a = 3.0 * 3.14159265358979 / 180;
    const double cornerX = 3.0 * kDpi - 2.0 * kDpi * std::cos(a) + 3.0 * kDpi * std::sin(a);
    const double cornerY = 4.0 * kDpi - 2.0 * kDpi * std::sin(a) - 3.0 * kDpi * std::cos(a);
    EXPECT_NEAR(double(call.originX), cornerX, 0.05 * kDpi);
    EXPECT_NEAR(double(call.originY), cornerY, 0.05 * kDpi);
    EXPECT_EQ(cdcRecordSet(0).info.nErrorA, 0);
}

TEST(DetectionStep, PageModeWantsNoFurtherLines)
{
    const TurnedSheet page(-2.0);
    Call call;
    call.request.options |= CDCOptions::IsPageMode;
    ASSERT_GT(call.run(page.px, 3 * kDpi), 0);
    EXPECT_EQ(call.lines, 0);
}

TEST(DetectionStep, FailedChecksReportTheStripSize)
{
    const TurnedSheet page(0.0);
    {
        Call call;
        EXPECT_EQ(call.run(page.px, 300, 49), -4);
        EXPECT_EQ(call.width, TurnedSheet::kWidth);
        EXPECT_EQ(call.height, 300);
        EXPECT_EQ(call.lines, 0);
        EXPECT_EQ(cdcRecordSet(0).info.nErrorA, 0) << "a call that fails its checks keeps the side";
    }
    {
        Call call;
        call.request.lResolutionUnit = 0;
        EXPECT_EQ(call.run(page.px, 300), -2);
    }
    {
        Call call;
        EXPECT_EQ(KZCropDeskewCont(&call.request, &call.side, page.px.data(), 8, 2, 0, TurnedSheet::kWidth, 300,
                                   TurnedSheet::kWidth, kDpi, kDpi, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &call.width, &call.height),
                  -4);
        EXPECT_EQ(KZCropDeskewCont(&call.request, &call.side, page.px.data(), 8, 1, 0, TurnedSheet::kWidth, 300,
                                   TurnedSheet::kWidth, kDpi, kDpi, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, &call.height),
                  -2);
    }
}

}  // namespace
