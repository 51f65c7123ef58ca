#include <gtest/gtest.h>

#include <cstring>

#include "imagelib/cropdeskew/carrier_entry_requests.h"
#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/services/allocator.h"
#include "tests/imagelib/cropdeskew/carrier_entry_calls.h"

namespace {

class CarrierEntriesTest : public ::testing::Test {
protected:
    void SetUp() override { m2sReset(); }
    void TearDown() override { m2sReset(); }
};

// Refused strip calls answer their message and status and leave every given output 0.
TEST_F(CarrierEntriesTest, RefusedStripCallsWriteZeros)
{
    FlatImage flat(40, 30, 128);
    struct Case {
        const char* what;
        StripCall call;
        SideImage image;
        int64_t message, status;
    };
    StripCall seq6, noStatus, simplexMerge;
    seq6.channelSeq = 6;
    noStatus.withStatus = false;
    simplexMerge.duplex = 0;
    SideImage noSource = flat.image, depth16 = flat.image, shortPitch = flat.image;
    noSource.pixels = nullptr;
    depth16.bits = 16;
    shortPitch.bytesPerLine = 40 * 3 - 1;
    const Case cases[] = {
        {"sequence 6", seq6, flat.image, -4002, -1006},
        {"no status", noStatus, flat.image, -4003, -1},
        {"no source", StripCall{}, noSource, -4003, -1007},
        {"16 bits", StripCall{}, depth16, -4002, -1006},
        {"pitch too short", StripCall{}, shortPitch, -4003, -1007},
        {"merge without duplex", simplexMerge, flat.image, -4003, -1007},
    };
    for (const Case& c : cases) {
        cdcSetPageMode(1);
        StripOutputs o;
        o.status = -1;
        o = c.call.run(c.image);
        EXPECT_EQ(o.message, c.message) << c.what;
        if (c.call.withStatus) { EXPECT_EQ(o.status, c.status) << c.what; }
        EXPECT_EQ(o.width, 0) << c.what;
        EXPECT_EQ(o.height, 0) << c.what;
        EXPECT_EQ(o.lines, 0) << c.what;
        EXPECT_EQ(o.angle, 0.0f) << c.what;
        EXPECT_EQ(cdcsDstWidth(), 0) << c.what;
        EXPECT_EQ(cdcGetPageMode(), 0) << c.what;  // a sticky mode lasts one call
    }
}

TEST_F(CarrierEntriesTest, RefusedMergeCallsLeaveNoImage)
{
    FlatImage front(40, 30, 60), rear(40, 30, 200), gray(40, 30, 60, 1);
    MergeTwoSidesCall toGray, grayToColour;
    toGray.dstChannelSeq = 0;  // refused only when the merged page is read
    grayToColour.srcChannelSeq = 0;
    struct Case {
        const char* what;
        MergeTwoSidesCall call;
        SideImage image;
        const uint8_t* rear;
        int64_t message, status;
    };
    const Case cases[] = {
        {"no rear image", MergeTwoSidesCall{}, front.image, nullptr, -4003, -1007},
        {"gray sources to colour", grayToColour, gray.image, gray.pixels.data(), -4003, -1007},
        {"colour sources to gray", toGray, front.image, rear.pixels.data(), -4002, -1006},
    };
    for (const Case& c : cases) {
        uint8_t caller[16];
        uint8_t* dst = caller;
        const MergeOutputs o = c.call.run(c.image, c.rear, &dst);
        EXPECT_EQ(o.message, c.message) << c.what;
        EXPECT_EQ(o.status, c.status) << c.what;
        EXPECT_EQ(dst, nullptr) << c.what;  // also a buffer the caller supplied
        EXPECT_EQ(o.width, 0) << c.what;
        EXPECT_EQ(o.bytesPerLine, 0) << c.what;
    }
}

// A reset forgets a side whose document failed: the next sheet is detected, not passed
// through as if its document had failed too.
TEST_F(CarrierEntriesTest, ResetForgetsAFailedDocument)
{
    cdcRecordSet(1).info.IsDocFailedA = cdcRecordSet(1).info.IsDocFailedB = 1;
    m2sReset();
    EXPECT_EQ(cdcRecordSet(1).info.IsDocFailedA, 0);
    EXPECT_EQ(cdcRecordSet(1).info.IsDocFailedB, 0);
}

TEST(CarrierEntryRequestsTest, EdgeFillNarrowsOnlyPastTheCutLimit)
{
    struct Case {
        int64_t fill, crop, expected;
    };
    // 300 units per inch: one step is 6, the top limit -18, the side limit -12.
    const Case cases[] = {{12, -20, 6}, {12, -17, 12}, {12, -18, 6}, {6, -40, 6}, {20, -40, 14}, {12, 0, 12}};
    for (const Case& c : cases) {
        const CarrierSides out = m2sAdjustedEdgeFill({c.fill, c.fill, c.fill, c.fill}, {c.crop, c.crop, 0, 0}, 300);
        EXPECT_EQ(out.top, c.expected) << c.fill << " " << c.crop;
        EXPECT_EQ(out.bottom, c.expected) << c.fill << " " << c.crop;
        EXPECT_EQ(out.right, c.fill);
    }
    const CarrierSides side = m2sAdjustedEdgeFill({12, 12, 12, 12}, {0, 0, -12, -11}, 300);
    EXPECT_EQ(side.left, 6);
    EXPECT_EQ(side.right, 12);
}

TEST(CarrierEntryRequestsTest, OptionWords)
{
    CarrierSwitches sw;
    sw.crop = 1, sw.cropWithinImage = 1, sw.mergeMode = 1, sw.verticalMerge = 1;
    sw.disableSideRecognize = 1, sw.sideInvert = 1, sw.notTopAligned = 1, sw.erodeDarkBorder = 4;
    using O = CDCOptions;
    const uint32_t merge = O::CarrierSheetOption10 | O::CarrierSheetOption11;
    const uint32_t side = O::CarrierSheetOption18 | O::CarrierSheetOption19;
    const uint32_t strip = m2sStripOptions(sw);
    EXPECT_EQ(strip & (merge | O::CarrierSheetOption17 | side), merge | O::CarrierSheetOption17 | side);
    EXPECT_EQ(strip & (O::DoCrop | O::CropWithinImage | O::DoDeskew), O::DoCrop | O::CropWithinImage);
    EXPECT_TRUE(strip & O::CarrierSheetOption25 && strip & O::DarkBorderMode4 && strip & O::DoFillCalibrationLine);
    EXPECT_FALSE(strip & O::DoUseBackgroundChr);
    sw.mergeMode = 0;  // the side order belongs to merging only
    EXPECT_EQ(m2sStripOptions(sw) & (merge | O::CarrierSheetOption17 | side), 0u);

    sw.deskew = 1;  // deskewing drops the within-image crop
    const uint32_t whole = m2sMergeOptions(sw);
    EXPECT_EQ(whole & (O::CarrierSheet | O::CarrierSheetOption17 | O::CarrierSheetOption25), 0u);
    EXPECT_EQ(whole & (O::DoCrop | O::CropWithinImage | O::DoDeskew), O::DoCrop | O::DoDeskew);
    EXPECT_TRUE(whole & O::DoUseBackgroundChr && whole & O::CarrierSheetOption10 && whole & side);
    sw.checkCarrierSheet = 1;
    EXPECT_TRUE(m2sMergeOptions(sw) & O::CarrierSheet && m2sMergeOptions(sw) & O::CarrierSheetOption25);
}

TEST_F(CarrierEntriesTest, FetchesWithoutAnImage)
{
    FlatImage flat(40, 30, 128);
    uint8_t* dst = nullptr;
    int64_t w = -1, h = -1, status = 0;
    auto read = [&](int64_t height) {
        return m2sCSReadImage(flat.pixels.data(), nullptr, &dst, 24, 1, 1, 40, height, 0, 120, 150, 150, &w, &h,
                              &status);
    };
    EXPECT_EQ(read(30), -4000);  // no strip call gave a size
    EXPECT_EQ(status, -1015);

    cdcsDstWidth() = 17, cdcsDstHeight() = 9;
    uint8_t caller[4];
    dst = caller;
    EXPECT_EQ(read(0), 0);  // nothing to read yet: the stored size, the buffer untouched
    EXPECT_EQ(status, 0);
    EXPECT_EQ(w, 17);
    EXPECT_EQ(h, 9);
    EXPECT_EQ(dst, caller);

    // A merged fetch outside merge mode is out of sequence: refused and the layer reset.
    dst = nullptr;
    EXPECT_EQ(m2sCSReadMergedImage(&dst, 24, 1, &w, &h, &status), -4000);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(dst, nullptr);
    EXPECT_EQ(w, 0);
}

// Sides neither cropped nor deskewed pass through: the merged page is both sources side
// by side, unchanged, at the tight pitch.
TEST_F(CarrierEntriesTest, PassedThroughSidesAreMergedWhole)
{
    FlatImage front(60, 40, 70), rear(60, 40, 190);
    uint8_t* dst = nullptr;
    MergeTwoSidesCall call;
    call.crop = call.deskew = 0;
    const MergeOutputs o = call.run(front.image, rear.pixels.data(), &dst);
    ASSERT_EQ(o.message, 0);
    ASSERT_NE(dst, nullptr);
    ASSERT_EQ(o.width, 120);
    ASSERT_EQ(o.height, 40);
    ASSERT_EQ(o.bytesPerLine, 360);
    for (int y : {0, 39})
        for (int x : {0, 59, 60, 119}) EXPECT_EQ(dst[y * 360 + x * 3], x < 60 ? 70 : 190) << x << "," << y;
    EXPECT_EQ(cdcsImageSlot(0).pBuffer, nullptr);  // both slots emptied by the read
    EXPECT_EQ(cdcsImageSlot(1).pBuffer, nullptr);
    FreeMemory(dst);
}

// A front passed through in merge mode holds no sheet, so the merge that waits for a sheet
// is cancelled at once: each side is fetched alone, none kept in a slot that the other
// side never joins.
TEST_F(CarrierEntriesTest, APassedThroughFrontIsNotHeldForAMerge)
{
    FlatImage flat(50, 30, 90);
    StripCall front;
    front.crop = front.deskew = 0;
    const StripOutputs f = front.run(flat.image);
    EXPECT_EQ(f.message, 0);
    EXPECT_EQ(f.width, 50);
    EXPECT_EQ(f.height, 30);
    EXPECT_EQ(cdcsImageSlot(0).pBuffer, nullptr);

    uint8_t* dst = nullptr;
    int64_t w = 0, h = 0, status = -1;
    EXPECT_EQ(m2sCSReadImage(flat.pixels.data(), nullptr, &dst, 24, 1, 1, 50, 30, 0, 150, 150, 150, &w, &h, &status),
              0);
    EXPECT_EQ(status, 0);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(std::memcmp(dst, flat.pixels.data(), flat.pixels.size()), 0);
    FreeMemory(dst);

    StripCall rear = front;  // its front went out alone: so does the rear
    rear.rear = 1, rear.firstDoc = 0;
    const StripOutputs r = rear.run(flat.image);
    EXPECT_EQ(r.message, 0);
    EXPECT_EQ(r.width, 50);
    EXPECT_EQ(r.height, 30);
}

TEST(CarrierEntryRequestsTest, OutputsOf4GiBAreRefused)
{
    uint8_t* dst = nullptr;
    bool allocated = true;
    EXPECT_EQ(m2sOutputBuffer(&dst, uint64_t(1) << 32, &allocated).message, -4001);
    EXPECT_EQ(dst, nullptr);
    EXPECT_FALSE(allocated);
    uint8_t caller[4];
    dst = caller;  // nor is a caller's buffer taken for one
    EXPECT_EQ(m2sOutputBuffer(&dst, uint64_t(1) << 32, &allocated).message, -4001);
    ASSERT_EQ(m2sOutputBuffer(&dst, 4, &allocated).message, 0);
    EXPECT_EQ(dst, caller);
    EXPECT_FALSE(allocated);
}

// A block of the library is taken at its known size: one too small is refused unwritten,
// one large enough is written as it is.
TEST(CarrierEntryRequestsTest, ABlockOfTheLibraryTooSmallIsRefused)
{
    auto* block = static_cast<uint8_t*>(AllocateMemory(nullptr, 64, 0));
    uint8_t* dst = block;
    bool allocated = true;
    const CdcMessage small = m2sOutputBuffer(&dst, 65, &allocated);
    EXPECT_EQ(small.message, -4007);
    EXPECT_EQ(small.status, -1018);
    EXPECT_EQ(dst, block);
    EXPECT_FALSE(allocated);
    EXPECT_EQ(m2sOutputBuffer(&dst, 64, &allocated).message, 0);
    EXPECT_EQ(dst, block);
    FreeMemory(block);
}

}  // namespace
