/*
 * Drives the carrier sheet state through free functions and checks what they leave behind. The
 * settings, image slots, module flags and stored sheet type are reached through shared accessors,
 * so whatever one test writes would still be there for the next. The fixture therefore undoes it
 * after each test, and the tests fill the state with non-zero values first, so that a clearing or
 * refusing call has something to clear.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_records.h"

namespace {

class CarrierSheetStateTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        cdcFailWorkAllocation(0);
        cdcsReset();
        // The resets leave the sheet type alone, so it has to be put back to 0 separately.
        m2sSetCarrierSheetType(1, 0);
    }
};

TEST_F(CarrierSheetStateTest, SheetTypeStoresOnlyZeroToThirtyOneAndOnlyWhenAsked)
{
    // The order of the rows matters: {1, 5} stores 5, and the two rows after it, with doSet 0 and
    // -1, must still return that 5 instead of their own 7 and 9.
    struct Case {
        int doSet;
        uint32_t type;
        int32_t stored;
    } cases[] = {{1, 31, 31}, {1, 32, 0}, {1, uint32_t(-1), 0}, {1, 5, 5}, {0, 7, 5}, {-1, 9, 5}};
    for (const Case& c : cases) EXPECT_EQ(m2sSetCarrierSheetType(c.doSet, c.type), c.stored) << c.type;
}

TEST_F(CarrierSheetStateTest, ResetsClearTheSheetButKeepTheType)
{
    m2sSetCarrierSheetType(1, 17);
    CDCSSettings& s = cdcsSettings();
    s.CSRecognition.IsCarrierSheet = 17;
    s.CSRecognition.CSPtnHeight = 0.9;
    s.nIsMergeMode = 1;
    const uint8_t px[4] = {1, 2, 3, 4};
    ASSERT_EQ(cdcsSetCSImage(&cdcsImageSlot(1), px, 1, 4, 1, 4), 1);
    cdcsImageOut().nWidth = 100;
    cdcModule().pageModeFlag = cdcModule().switchBackgroundFlag = 1;
    cdcModule().laminatorCbStep = 3;

    m2sReset();
    EXPECT_EQ(cdcsIsCarrierSheet(), 0);
    EXPECT_EQ(m2sIsCarrierSheet(), 0);
    EXPECT_EQ(s.CSRecognition.CSPtnHeight, 0);
    EXPECT_EQ(s.nIsMergeMode, 0);
    EXPECT_EQ(cdcsImageSlot(1).nIsReady, 0);
    EXPECT_EQ(cdcsImageSlot(1).pBuffer, nullptr);
    EXPECT_EQ(cdcsImageOut().nWidth, 0);
    EXPECT_EQ(cdcModule().pageModeFlag, 0);
    EXPECT_EQ(cdcModule().switchBackgroundFlag, 0);
    EXPECT_EQ(cdcModule().laminatorCbStep, 0);
    EXPECT_EQ(cdcModule().carrierSheetMode, 0);
    // With doSet 0 the call only reads, so the 17 stored before the reset comes back.
    EXPECT_EQ(m2sSetCarrierSheetType(0, 0), 17);
    EXPECT_EQ(cdcsReset(), 1);
    EXPECT_EQ(m2sSetCarrierSheetType(0, 0), 17);
}

TEST_F(CarrierSheetStateTest, SlotKeepsTheSourcePitchAndCopiesOnlyThePixels)
{
    // Three lines with a pitch of 40 bytes: 10 pixels of 3 channels fill 30, and the last 10 are
    // padding, which the comparison below leaves out.
    std::vector<uint8_t> src(40 * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i);
    CDCSImage& slot = cdcsImageSlot(0);
    ASSERT_EQ(cdcsSetCSImage(&slot, src.data(), 3, 10, 3, 40), 1);
    EXPECT_EQ(slot.nIsReady, 1);
    EXPECT_EQ(slot.nBytesPerLine, 40);
    EXPECT_EQ(slot.pData, slot.pBuffer);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(slot.pData + y * 40, src.data() + y * 40, 30), 0) << y;
}

TEST_F(CarrierSheetStateTest, RefusedImagesLeaveTheSlotEmpty)
{
    const std::vector<uint8_t> src(64, 9);
    struct Case {
        const char* what;
        // The pitch must hold a whole line: 10 pixels of 3 channels need 30 bytes, so 29 is
        // refused. 4096 lines of 1 << 20 bytes make 2^32, one more than 32 bits can hold.
        int channels, width, height, bytesPerLine;
        int failAt;
        int result;
    } cases[] = {
        {"no height", 1, 4, 0, 4, 0, -102},
        {"no width", 1, 0, 4, 4, 0, -102},
        {"no pitch", 1, 4, 4, 0, 0, -2},
        {"line past its pitch", 3, 10, 2, 29, 0, -2},
        {"slot of 4 GiB", 1, 16, 4096, 1 << 20, 0, -2},
        {"no memory", 1, 4, 4, 4, 1, -9},
    };
    CDCSImage& slot = cdcsImageSlot(1);
    for (const Case& c : cases) {
        // A good 8 x 8 image goes in first, so each refusal has to empty a filled slot. The
        // allocation failure is armed only afterwards, or this call would meet it.
        ASSERT_EQ(cdcsSetCSImage(&slot, src.data(), 1, 8, 8, 8), 1);
        cdcFailWorkAllocation(c.failAt);
        EXPECT_EQ(cdcsSetCSImage(&slot, src.data(), c.channels, c.width, c.height, c.bytesPerLine), c.result) << c.what;
        cdcFailWorkAllocation(0);
        EXPECT_EQ(slot.nIsReady, 0) << c.what;
        EXPECT_EQ(slot.pBuffer, nullptr) << c.what;
        EXPECT_EQ(slot.nWidth | slot.nHeight | slot.nBytesPerLine, 0) << c.what;
    }
    cdcsResetCSImage(&slot);  // an empty slot again: nothing to release twice
    cdcsResetCSImage(nullptr);
}

TEST_F(CarrierSheetStateTest, ParametersCopyOnlyTheAskedSidesBacking)
{
    CDCBackground& bg = cdcRecordSet(1).bg;
    bg.IsBgValidA = 1, bg.backgroundValA = 20;
    bg.IsBgValidB = 1, bg.backgroundValB = 200;
    CDCSSettings s;
    // A marker for side 0: it must survive the call for side 1.
    s.backgroundVal[0] = 77;
    cdcsGetCSParameters(1, &s);
    EXPECT_EQ(s.DoGetBackground[1], 1);
    EXPECT_EQ(s.backgroundVal[1], 200);
    EXPECT_EQ(s.backgroundVal[0], 77);
    cdcsGetCSParameters(0, &s);
    EXPECT_EQ(s.backgroundVal[0], 20);
    // The record set outlives the test, so its backing values are cleared here.
    bg = CDCBackground{};
}

}  // namespace
