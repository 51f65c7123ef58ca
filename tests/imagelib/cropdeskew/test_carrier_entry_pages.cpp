// Rendered pages through the carrier-sheet entries, as the library's exports call them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/services/allocator.h"
#include "tests/imagelib/cropdeskew/carrier_entry_calls.h"
#include "tests/pages/synth/page_families.h"

namespace {

using pelvox::synth::Family;
using pelvox::synth::GeneratedPage;

// Rendered once: each page costs seconds under the sanitiser.
const GeneratedPage& Page(Family family)
{
    static const GeneratedPage sheet = pelvox::synth::MakePage({Family::kCarrierSheet, 1, 1, true});
    static const GeneratedPage plain = pelvox::synth::MakePage({Family::kDeskew, 1, 0, true});
    return family == Family::kCarrierSheet ? sheet : plain;
}

SideImage ImageOf(const GeneratedPage& page)
{
    const int channels = page.colour ? 3 : 1;
    return {page.pixels.data(), 8 * channels, page.width, page.height, int64_t(page.width) * channels, page.dpi};
}

class CarrierEntryPagesTest : public ::testing::Test {
protected:
    // The rendered sheet carries the type 5 pattern.
    void SetUp() override
    {
        m2sReset();
        m2sSetCarrierSheetType(1, 17);
    }
    void TearDown() override
    {
        m2sReset();
        m2sSetCarrierSheetType(1, 0);
    }
};

// Duplex merge mode with a carrier sheet: the front waits with 0 x 0, the rear gives the
// merged size, and the merged fetch delivers that page.
TEST_F(CarrierEntryPagesTest, DuplexSheetIsMergedOnTheRear)
{
    const GeneratedPage& page = Page(Family::kCarrierSheet);
    ASSERT_TRUE(page.colour);
    StripCall front;
    const StripOutputs f = front.run(ImageOf(page));
    EXPECT_EQ(f.message, 0);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.height, 0);
    ASSERT_NE(m2sIsCarrierSheet(), 0);
    ASSERT_EQ(cdcsImageSlot(0).nIsReady, 1);
    const int32_t frontWidth = cdcsImageSlot(0).nWidth;

    StripCall rear = front;
    rear.rear = 1, rear.firstDoc = 0;
    const StripOutputs r = rear.run(ImageOf(page));
    EXPECT_EQ(r.message, 0);
    EXPECT_EQ(r.status, 0);
    ASSERT_GT(r.width, 0);
    ASSERT_GT(r.height, 0);
    EXPECT_EQ(r.width, frontWidth + cdcsImageSlot(1).nWidth);  // side by side
    EXPECT_EQ(r.height, std::max(cdcsImageSlot(0).nHeight, cdcsImageSlot(1).nHeight));

    uint8_t* dst = nullptr;
    int64_t w = 0, h = 0, status = -1;
    EXPECT_EQ(m2sCSReadMergedImage(&dst, 24, 1, &w, &h, &status), 0);
    EXPECT_EQ(status, 0);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(w, r.width);
    EXPECT_EQ(h, r.height);
    EXPECT_EQ(cdcsImageSlot(0).pBuffer, nullptr);
    EXPECT_EQ(cdcsImageSlot(1).pBuffer, nullptr);
    FreeMemory(dst);
}

// No sheet on a merged duplex page: the merge is cancelled and each side is fetched alone.
TEST_F(CarrierEntryPagesTest, MergeIsCancelledWithoutASheet)
{
    const GeneratedPage& page = Page(Family::kDeskew);
    const StripOutputs f = StripCall{}.run(ImageOf(page));
    EXPECT_EQ(f.message, 0);
    EXPECT_EQ(m2sIsCarrierSheet(), 0);
    ASSERT_GT(f.width, 0);
    ASSERT_GT(f.height, 0);
    EXPECT_LT(f.width, page.width);  // cropped, not passed through

    const SideImage image = ImageOf(page);
    uint8_t* dst = nullptr;
    int64_t w = 0, h = 0, status = -1;
    EXPECT_EQ(m2sCSReadImage(image.pixels, nullptr, &dst, 24, 1, 1, image.width, image.height, 0, image.bytesPerLine,
                             image.dpi, image.dpi, &w, &h, &status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(w, f.width);
    EXPECT_EQ(h, f.height);
    FreeMemory(dst);
}

// A cropped front beside a shorter rear passed through (neither cropped nor deskewed):
// the rear's slot holds no margin, so evening out the heights must not grow it (the
// sanitiser sees any read past it).
TEST_F(CarrierEntryPagesTest, PassedThroughRearBesideACroppedFront)
{
    const GeneratedPage& page = Page(Family::kCarrierSheet);
    SideImage rearImage = ImageOf(page);
    rearImage.height = 300;
    ASSERT_EQ(StripCall{}.run(ImageOf(page)).message, 0);
    const CDCSImage& front = cdcsImageSlot(0);
    ASSERT_GT(front.nHeight, 300);
    ASSERT_GT(front.nMarginY, 0);
    StripCall rear;
    rear.rear = 1, rear.firstDoc = 0, rear.crop = rear.deskew = 0;
    const StripOutputs r = rear.run(rearImage);
    EXPECT_EQ(r.message, 0);
    EXPECT_EQ(cdcsImageSlot(1).nHeight, 300);
    EXPECT_EQ(cdcsImageSlot(1).nMarginY, 0);
    const int32_t frontWidth = front.nWidth;
    EXPECT_EQ(r.width, frontWidth + page.width);
    EXPECT_EQ(r.height, front.nHeight);

    uint8_t* dst = nullptr;
    int64_t w = 0, h = 0, status = -1;
    ASSERT_EQ(m2sCSReadMergedImage(&dst, 24, 1, &w, &h, &status), 0);

    // The rear's first line, unchanged, beside the front.
    EXPECT_EQ(std::memcmp(dst + frontWidth * 3, page.pixels.data(), size_t(page.width) * 3), 0);
    FreeMemory(dst);
}

// A small bright sheet on a dark backing keeps each detection short.
struct SmallSheet : FlatImage {
    static constexpr int kWidth = 200, kHeight = 280;
    SmallSheet() : FlatImage(kWidth, kHeight, 20)
    {
        image.dpi = 100;
        for (int y = 40; y < 240; ++y)
            for (int x = 40; x < 160; ++x)
                for (int c = 0; c < 3; ++c) pixels[(size_t(y) * kWidth + x) * 3 + c] = 230;
    }
};

// A side whose detection fails passes through: its whole source takes its place on the
// merged page, beside the other side cropped with its margin.
TEST_F(CarrierEntryPagesTest, FailedDetectionPassesTheSideThrough)
{
    SmallSheet sheet;
    cdcFailWorkAllocation(1);  // the front's first work buffer
    uint8_t* dst = nullptr;
    const MergeOutputs o = MergeTwoSidesCall{}.run(sheet.image, sheet.pixels.data(), &dst);
    cdcFailWorkAllocation(0);
    ASSERT_EQ(o.message, 0);
    ASSERT_NE(dst, nullptr);
    const int w = SmallSheet::kWidth, h = SmallSheet::kHeight;
    EXPECT_GE(o.height, h);
    EXPECT_GT(o.width, w);
    EXPECT_LT(o.width, 2 * w);  // the rear cropped
    for (int y : {0, h / 2, h - 1})
        EXPECT_EQ(std::memcmp(dst + y * o.bytesPerLine, sheet.pixels.data() + y * w * 3, size_t(w) * 3), 0) << y;
    FreeMemory(dst);
}

// A failure at each work allocation of a whole merge: the call fails cleanly or passes
// the side through, and the reset the exports then make leaves no slot and no busy
// engine (LSan checks the rest).
TEST_F(CarrierEntryPagesTest, FailedAllocationsLeaveNothingBehind)
{
    SmallSheet sheet;
    int64_t n = 1;
    for (; n < 400; ++n) {
        cdcFailWorkAllocation(n);
        uint8_t* dst = nullptr;
        const MergeOutputs o = MergeTwoSidesCall{}.run(sheet.image, sheet.pixels.data(), &dst);
        const bool failed = cdcPendingWorkFailure() == 0;
        cdcFailWorkAllocation(0);
        if (!failed) {
            FreeMemory(dst);
            break;
        }
        if (o.message == 0) {
            EXPECT_GT(o.width, 0) << n;
        } else {
            EXPECT_EQ(dst, nullptr) << n;
            EXPECT_EQ(o.width, 0) << n;
        }
        FreeMemory(dst);
        m2sReset();
        EXPECT_EQ(cdcsImageSlot(0).pBuffer, nullptr) << n;
        EXPECT_EQ(cdcsImageSlot(1).pBuffer, nullptr) << n;
        EXPECT_FALSE(cdcIsBusy()) << n;
    }
    EXPECT_GT(n, 5);
    EXPECT_LT(n, 400);
}

}  // namespace
