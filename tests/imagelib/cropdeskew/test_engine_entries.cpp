// The engine's strip entry and output entry as the library's exports use them: a call
// table of refused arguments, the option word and edge fill of a request, a turned sheet
// detected and delivered, the output entry without a detection, the sticky flags and the
// engine reset.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/output_step.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/services/allocator.h"
#include "tests/imagelib/cropdeskew/strip_call.h"
#include "tests/imagelib/cropdeskew/turned_sheet.h"

namespace {

// Drives the strip entry through StripCall and the output entry through cdcReadImage, and checks
// the module state they share. A strip call that succeeds leaves the size of the detected page in
// pendingOutWidth and pendingOutHeight, and cdcReadImage needs that size before it delivers
// pixels, so the order is strip first, then output. The fixture resets the engine on both sides of
// a test because this state outlives a call. The StripOptions and EngineSettings tests run without
// the fixture and put back sticky settings themselves.
struct EngineEntries : ::testing::Test {
    void SetUp() override { cdcResetCDC(); }
    void TearDown() override { cdcResetCDC(); }
};

// The call borrows the pixels of page, so page must outlive it. Rows are one byte a pixel without
// padding, hence bytesPerLine equals the width; a test with colour rows has to override src, bits,
// seq and bytesPerLine together.
StripCall sheetCall(const TurnedSheet& page)
{
    StripCall call;
    call.src = page.px.data();
    call.width = TurnedSheet::kWidth;
    call.height = TurnedSheet::kHeight;
    call.bytesPerLine = TurnedSheet::kWidth;
    return call;
}

TEST_F(EngineEntries, StripCallsWithBadArgumentsAreRefusedWithoutOutputSize)
{
    const TurnedSheet page(2.0);
    // A row spoils one argument of an otherwise good call, so the pair of codes can be put down to
    // that argument alone.
    struct Case {
        std::string name;
        std::function<void(StripCall&)> change;
        int64_t message, status;
    };
    // The last row keeps rows of one byte a pixel but claims 24 bits, which needs 3 * width bytes.
    // It therefore ends with the codes of "short rows", -4003 and -1007, and not with the -4002
    // and -1006 that 16 bits or sequence 6 give.
    const std::vector<Case> cases = {
        {"padded colour 3", [](StripCall& c) { c.paddedColour = 3; }, -4003, -1007},
        {"negative side", [](StripCall& c) { c.rear = -1; }, -4003, -1007},
        {"first-doc 2", [](StripCall& c) { c.firstDoc = 2; }, -4003, -1007},
        {"no source", [](StripCall& c) { c.src = nullptr; }, -4003, -1013},
        {"no lines place", [](StripCall& c) { c.noLinesPlace = true; }, -4003, -1013},
        {"16 bits", [](StripCall& c) { c.bits = 16; }, -4002, -1006},
        {"short rows", [](StripCall& c) { c.bytesPerLine = c.width - 1; }, -4003, -1007},
        {"no resolution", [](StripCall& c) { c.yDpi = 0; }, -4003, -1007},
        {"sequence 6", [](StripCall& c) { c.seq = 6; }, -4002, -1006},
        {"colour strip of gray rows", [](StripCall& c) { c.bits = 24; }, -4003, -1007},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        StripCall call = sheetCall(page);
        k.change(call);
        // A stale size of 77 is planted first, so the zeros below prove that the refused call
        // cleared it. Otherwise an output call could go on with the size of an earlier page.
        cdcModule().pendingOutWidth = cdcModule().pendingOutHeight = 77;
        EXPECT_EQ(call.run(), k.message);
        EXPECT_EQ(call.status, k.status);
        EXPECT_EQ(cdcModule().pendingOutWidth, 0);
        EXPECT_EQ(cdcModule().pendingOutHeight, 0);
    }
    // Without a place for the status the message is the one result left to check, so this case
    // stands outside the table.
    StripCall call = sheetCall(page);
    call.noStatus = true;
    EXPECT_EQ(call.run(), -4003);
}

TEST(StripOptions, SwitchesPackIntoTheOptionWord)
{
    // Both sticky flags feed the option word. They are cleared here because this suite has no
    // fixture and the table compares whole words.
    cdcSetPageMode(0);
    cdcSetBgSwitchMode(0);
    // This bit is expected in each row although no switch in the table asks for it.
    const uint32_t base = CDCOptions::DoFillCalibrationLine;
    struct Case {
        int32_t crop, within, deskew, erode;
        uint32_t bits;
    };
    // Deskew wins over cropping within the image: the second row sets both switches and loses
    // CropWithinImage. The erode value is a mode, not a flag: 1 sets the erode bit, 2 sets
    // nothing, and 3 and 4 set the erode bit plus a mode bit of their own.
    const Case cases[] = {
        {1, 1, 0, 0, base | CDCOptions::DoCrop | CDCOptions::CropWithinImage},
        {1, 1, 1, 0, base | CDCOptions::DoCrop | CDCOptions::DoDeskew},
        {1, 0, 1, 1, base | CDCOptions::DoCrop | CDCOptions::DoDeskew | CDCOptions::DoErodeDarkBorder},
        {1, 0, 1, 2, base | CDCOptions::DoCrop | CDCOptions::DoDeskew},
        {1, 0, 1, 3,
         base | CDCOptions::DoCrop | CDCOptions::DoDeskew | CDCOptions::DoErodeDarkBorder | CDCOptions::DarkBorderMode3},
        {1, 0, 1, 4,
         base | CDCOptions::DoCrop | CDCOptions::DoDeskew | CDCOptions::DoErodeDarkBorder | CDCOptions::DarkBorderMode4},
    };
    for (const Case& k : cases)
        EXPECT_EQ(cdcPackStripOptions(k.crop, k.within, k.deskew, 0, 0, 0, 0, 0, 0, k.erode, 0, 0), k.bits)
            << "crop " << k.crop << " within " << k.within << " deskew " << k.deskew << " erode " << k.erode;
    // A sticky flag stands for the caller's switch.
    cdcSetPageMode(1);
    // All switches are 0 here, so the page mode bit can come from the sticky flag alone.
    EXPECT_TRUE(cdcPackStripOptions(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) & CDCOptions::IsPageMode);
    // No strip call follows that would end the flag, so it is cleared by hand before other tests
    // run.
    cdcSetPageMode(0);
}

TEST(StripOptions, EdgeFillNarrowsWhereCropAndShadowAlreadyCut)
{
    // 300 units an inch: one step is 6; the top needs a cut of 18, the sides 12.
    EXPECT_EQ(cdcAdjustedEdgeFill(30, -18, 0, 300, 0.06), 24);
    // One unit short of the needed cut, 0.06 * 300 = 18, and the fill keeps its full 30.
    EXPECT_EQ(cdcAdjustedEdgeFill(30, -17, 0, 300, 0.06), 30);
    // The two cuts add up: 6 + 6 reaches the 12 that 0.04 * 300 asks for, so the fill drops one
    // step, 30 - 6 = 24.
    EXPECT_EQ(cdcAdjustedEdgeFill(30, -6, -6, 300, 0.04), 24);
    // Taking a step from 8 would leave 2, which is raised to the step of 6.
    EXPECT_EQ(cdcAdjustedEdgeFill(8, -18, 0, 300, 0.06), 6) << "never below one step";
    EXPECT_EQ(cdcAdjustedEdgeFill(6, -18, 0, 300, 0.06), 6) << "a fill of one step stays";
}

TEST_F(EngineEntries, TurnedSheetIsDetectedAndDeliveredAsOnePage)
{
    const TurnedSheet page(3.0);
    StripCall call = sheetCall(page);
    // Set before the call so that the check for 0 after it proves the call itself ended the flag.
    cdcSetPageMode(1);
    ASSERT_EQ(call.run(), 0);
    EXPECT_EQ(call.status, 0);
    EXPECT_EQ(cdcGetPageMode(), 0) << "sticky flags end with the call";
    // The sheet is drawn with 3.0 and reported as -3.0: the angle comes back with the opposite
    // sign.
    EXPECT_NEAR(call.angle, -3.0, 0.3);
    // The size is that of the upright page, 4 by 6 inches, and not of the larger box around the
    // turned sheet. The tolerance is a twentieth of an inch.
    EXPECT_NEAR(double(call.outWidth), 4.0 * kDpi, 0.05 * kDpi);
    EXPECT_NEAR(double(call.outHeight), 6.0 * kDpi, 0.05 * kDpi);

    // 8-bit output into a buffer the entry allocates.
    uint8_t* out = nullptr;
    // Status starts at 1 so that the 0 expected below must have been written by the call.
    int64_t width = 0, height = 0, status = 1;
    ASSERT_EQ(cdcReadImage(page.px.data(), nullptr, &out, 8, 0, 0, call.width, call.height, 0, call.bytesPerLine,
                           200, 200, &width, &height, &status),
              0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(status, 0);
    // The delivered size must equal the size the strip call announced, since a caller may plan its
    // output from that.
    EXPECT_EQ(width, call.outWidth);
    EXPECT_EQ(height, call.outHeight);
    // The middle of the page is paper.
    EXPECT_GT(out[size_t(height / 2) * size_t(width) + size_t(width / 2)], 200);
    // The entry allocated the buffer because out was null, and the caller owns it from then on.
    FreeMemory(out);
}

TEST_F(EngineEntries, ReadImageBeforeAnyDetectionIsRefusedAndResets)
{
    const TurnedSheet page(0.0);
    // A pending size of 0 is how the output entry sees that no detection came before.
    cdcModule().pendingOutWidth = cdcModule().pendingOutHeight = 0;
    // A marker in the record set: it goes back to 0 only if the refusal also resets the engine.
    cdcRecordSet(0).info.nErrorA = 1;
    uint8_t* out = nullptr;
    // Sizes start at -1 to show that the refused call writes 0 to them.
    int64_t width = -1, height = -1, status = 0;
    EXPECT_EQ(cdcReadImage(page.px.data(), nullptr, &out, 8, 0, 0, TurnedSheet::kWidth, TurnedSheet::kHeight, 0,
                           TurnedSheet::kWidth, 200, 200, &width, &height, &status),
              -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(cdcRecordSet(0).info.nErrorA, 0) << "the engine was reset";
}

TEST_F(EngineEntries, ReadImageRefusesAGrayPageAsColourOutputWithoutResetting)
{
    const TurnedSheet page(0.0);
    StripCall call = sheetCall(page);
    ASSERT_EQ(call.run(), 0);
    uint8_t* out = nullptr;
    int64_t status = 0;
    // The destination sequence 1 asks for colour from a gray page. The refusal is about the
    // format, -4002 with -1006, and unlike the call without a detection it leaves the engine state
    // alone.
    EXPECT_EQ(cdcReadImage(page.px.data(), nullptr, &out, 8, 0, 1, call.width, call.height, 0, call.bytesPerLine, 200,
                           200, nullptr, nullptr, &status),
              -4002);
    EXPECT_EQ(status, -1006);
    EXPECT_EQ(out, nullptr);
    EXPECT_GT(cdcModule().pendingOutWidth, 0) << "a refused output format keeps the detection";
}

TEST_F(EngineEntries, ColourPageComesOutWithFourBytesOrIsRefusedAsGray)
{
    const TurnedSheet gray(2.0);
    std::vector<uint8_t> rgb(gray.px.size() * 3);
    // Gray is copied to all three channels, so paper stays bright whichever channel a byte of the
    // output comes from.
    for (size_t i = 0; i < gray.px.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = gray.px[i];
    // Sequence 4 asks for four bytes a pixel and 0 for gray. The casts give the list a single
    // element type.
    for (const int64_t dstSeq : {int64_t(4), int64_t(0)}) {
        SCOPED_TRACE(dstSeq);
        StripCall call = sheetCall(gray);
        call.src = rgb.data();
        call.bits = 24;
        call.seq = 1;
        // Three bytes a pixel now; leaving the gray row length would get the call refused as too
        // short.
        call.bytesPerLine = 3 * call.width;
        // Detection runs again in each pass, so the second request does not depend on what the
        // first output call left behind.
        ASSERT_EQ(call.run(), 0);
        uint8_t* out = nullptr;
        int64_t width = 0, height = 0, status = 1;
        const int64_t message = cdcReadImage(rgb.data(), nullptr, &out, 24, 1, dstSeq, call.width, call.height, 0,
                                             call.bytesPerLine, 200, 200, &width, &height, &status);
        if (dstSeq == 4) {
            ASSERT_EQ(message, 0);
            ASSERT_NE(out, nullptr);
            // Four bytes a pixel, blue first: the middle pixel is paper in every colour byte.
            const uint8_t* mid = out + (size_t(height / 2) * size_t(width) + size_t(width / 2)) * 4;
            EXPECT_GT(mid[0], 200);
            EXPECT_GT(mid[2], 200);
            FreeMemory(out);
        } else {
            // The message is the same -4002 as for gray to colour, but the status is -1014, and
            // this refusal comes after the output buffer was made.
            EXPECT_EQ(message, -4002);
            EXPECT_EQ(status, -1014);
            EXPECT_EQ(out, nullptr) << "the buffer this call made is released";
        }
    }
}

TEST(EngineSettings, BackingStepsAreLimitedWithTheirSign)
{
    // Values are limited by size and keep their sign: -20 becomes -16 and 60 becomes 48, while 5
    // and -48 are within their limits and pass unchanged. The last value has a smaller limit, so
    // 13 becomes 12.
    KZCDCAdjustBgSettings(0, -20, 5, 60, -48, 13);
    // Bound by reference to the live module, so the checks after the reset read the new values.
    const CDCModule& m = cdcModule();
    EXPECT_EQ(m.nLumDiffStep[0], -16);
    EXPECT_EQ(m.nLumVDiffStep[0], 5);
    EXPECT_EQ(m.nBlackLumDiffStep[0], 48);
    EXPECT_EQ(m.nBlackLumVDiffStep[0], -48);
    EXPECT_EQ(m.nChrDiffStep[0], 12);

    // The arguments are brought into range: set 5 lands in index 1, the switch 9 is stored as 1
    // and the threshold 0x1ff as 0xff.
    cdcSetBadPixelsSettings(5, 9, 0x1ff);
    cdcSetIDCardInfo(1, 40);
    cdcSetLFSBgSteps(3, -2);
    cdcSetBgSwitchMode(7);
    EXPECT_EQ(m.badPixelAdaptive[1], 1);
    EXPECT_EQ(m.badPixelSetRegionThreshold[1], 0xff);
    EXPECT_EQ(cdcGetBgSwitchMode(), 1);

    cdcResetCDC();
    int32_t value = -1, cb = -1, cr = -1;
    // The return value tells whether the information is known; after a reset it is 0 and the
    // output keeps its old value.
    EXPECT_EQ(cdcGetIDCardInfo(&value), 0);
    EXPECT_EQ(value, -1) << "no value without the info";
    cdcGetLFSBgSteps(&cb, &cr);
    EXPECT_EQ(cb, 0);
    EXPECT_EQ(cr, 0);
    EXPECT_EQ(m.nLumDiffStep[0], 0);
    EXPECT_EQ(m.nChrDiffStep[0], 0);
    EXPECT_EQ(m.badPixelAdaptive[1], 0);
    EXPECT_EQ(cdcGetBgSwitchMode(), 0);
}

TEST(EngineSettings, CarrierLayerNamesReachTheSameState)
{
    // Set 7 selects record set 1. The selection is sticky and decides which record the two getters
    // return.
    cdcSetCSCurrentSide(7);
    EXPECT_EQ(cdcGetBackgroundInfo(), &cdcRecordSet(1).bg) << "any non-zero set is the carrier-sheet set";
    EXPECT_EQ(cdcGetCDCInfo(), &cdcRecordSet(1).info);
    cdcSetCSCurrentSide(0);
    EXPECT_EQ(cdcGetBackgroundInfo(), &cdcRecordSet(0).bg);

    cdcSetLFSBgSteps(3, -2);
    int32_t cb = 0, cr = 0;
    // Either output may be null, so a caller can fetch one step alone.
    cdcGetBackgroundWBSteps(&cb, nullptr);
    cdcGetBackgroundWBSteps(nullptr, &cr);
    EXPECT_EQ(cb, 3);
    EXPECT_EQ(cr, -2);
    // The size reset also clears the background steps set above.
    cdcResetLFSSize();
    cdcGetBackgroundWBSteps(&cb, &cr);
    EXPECT_EQ(cb, 0);
    EXPECT_EQ(cr, 0);

    cdcSetIDCardInfo(1, 40);
    int32_t value = -1;
    // A null output is allowed and turns the call into a plain question whether the level is
    // known.
    EXPECT_EQ(cdcGetBackgroundLumInfo(nullptr), 1);
    EXPECT_EQ(cdcGetBackgroundLumInfo(&value), 1);
    EXPECT_EQ(value, 40);
    cdcResetIDCardInfo();
    // The earlier read left 40 here; back to -1, an unwanted write would show.
    value = -1;
    EXPECT_EQ(cdcGetBackgroundLumInfo(&value), 0);
    EXPECT_EQ(value, -1) << "nothing written while the level is unknown";
}

}  // namespace
