// The output step after a detection: the margin trim, a detection that asked for no
// image, the detection-only step on a whole page, and a page side ended without a
// document image, converted in place.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/detection_only.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/output_step.h"
#include "imagelib/cropdeskew/page_without_document.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "tests/imagelib/cropdeskew/strip_call.h"
#include "tests/imagelib/cropdeskew/turned_sheet.h"

namespace {

// Runs a drawn sheet through detection and then through the output read, and compares the sizes,
// pixels and codes that come back. Detection leaves its result in the shared record set 0, and the
// later read works from it, so a test detects first, may then change a field of that record, and
// reads last. The resets around the fixture's tests keep one test's record out of the next. The
// page side without a document is tested apart from this, on a small buffer of its own.
struct OutputStepTest : ::testing::Test {
    const TurnedSheet page{3.0};
    void SetUp() override { cdcResetCDC(); }
    void TearDown() override { cdcResetCDC(); }

    // Detects the whole page; returns the output size the detection fixed.
    void detect(int64_t& width, int64_t& height)
    {
        StripCall call;
        call.src = page.px.data();
        call.width = call.bytesPerLine = TurnedSheet::kWidth;
        call.height = TurnedSheet::kHeight;
        // A failed assertion here leaves just this helper: the caller runs on with both sizes
        // still 0.
        ASSERT_EQ(call.run(), 0);
        width = call.outWidth;
        height = call.outHeight;
    }

    // An empty vector is passed on as a null buffer; bytesPerLine is the row step of the output
    // and may exceed the image's width.
    int32_t read(std::vector<uint8_t>& out, int64_t bytesPerLine, int64_t& width, int64_t& height)
    {
        return KZReadCDCImage(page.px.data(), nullptr, out.empty() ? nullptr : out.data(), 8, 1, 0, 0,
                              TurnedSheet::kWidth, TurnedSheet::kHeight, 0, TurnedSheet::kWidth, int32_t(bytesPerLine),
                              &width, &height, nullptr);
    }
};

TEST_F(OutputStepTest, ATenthOfAnInchMarginAt200DpiTrimsTwentyPixelsASide)
{
    int64_t w0 = 0, h0 = 0, w = 0, h = 0;
    detect(w0, h0);
    std::vector<uint8_t> plain(size_t(w0 * h0));
    ASSERT_EQ(read(plain, w0, w, h), 1);
    ASSERT_EQ(w, w0);

    // Detects afresh, so the margin goes into a record that the first read has not used.
    detect(w0, h0);
    cdcRecordSet(0).info.dExtraMarginA = 0.1;
    // The buffer and its row step keep the untrimmed width, which is why rows of the trimmed image
    // are w0 apart, not w.
    std::vector<uint8_t> trimmed(size_t(w0 * h0));
    ASSERT_EQ(read(trimmed, w0, w, h), 1);
    EXPECT_EQ(w, w0 - 40);
    EXPECT_EQ(h, h0 - 40);
    // The trimmed image starts 20 pixels into the plain one, row for row.
    for (int y : {0, int(h / 2), int(h - 1)})
        for (int x : {0, int(w / 2), int(w - 1)})
            EXPECT_EQ(trimmed[size_t(y * w0 + x)], plain[size_t((y + 20) * w0 + x + 20)]) << x << "," << y;
}

TEST_F(OutputStepTest, ADetectionWithoutImageNeedsNoBuffer)
{
    // Starting at -1 shows that the zeros below were written by the call.
    int64_t w0 = 0, h0 = 0, w = -1, h = -1;
    detect(w0, h0);
    cdcRecordSet(0).info.IsNoOutput = 1;
    std::vector<uint8_t> none;
    EXPECT_EQ(read(none, 0, w, h), 1);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(OutputStepTest, DetectionOnlyReportsTheSheetAndResets)
{
    float angle = 0;
    int64_t x = -1, y = -1, w = -1, h = -1, corners = -1, status = 1;
    EXPECT_EQ(cdcCropDeskewInfo(0, 0, 0, 0, 1, page.px.data(), 8, 1, 0, TurnedSheet::kWidth, TurnedSheet::kHeight,
                                TurnedSheet::kWidth, 200, 200, nullptr, &angle, &x, &y, &w, &h, &corners, &status),
              0);
    EXPECT_EQ(status, 0);
    // The sheet is built with 3.0 and reported with the opposite sign.
    EXPECT_NEAR(angle, -3.0, 0.3);
    EXPECT_NEAR(double(w), 4.0 * kDpi, 0.05 * kDpi);
    EXPECT_NEAR(double(h), 6.0 * kDpi, 0.05 * kDpi);
    EXPECT_EQ(corners, 0) << "a whole sheet has its corners";

    EXPECT_EQ(cdcCropDeskewInfo(0, 1, 20, 256, 0, page.px.data(), 8, 1, 0, TurnedSheet::kWidth, TurnedSheet::kHeight,
                                TurnedSheet::kWidth, 200, 200, nullptr, &angle, &x, &y, &w, &h, nullptr, &status),
              -4003);
    EXPECT_EQ(status, -1007);
    // In carrier-sheet mode a sheet without a pattern is found as well.
    EXPECT_EQ(cdcCropDeskewInfo(1, 0, 0, 0, 0, page.px.data(), 8, 1, 0, TurnedSheet::kWidth, TurnedSheet::kHeight,
                                TurnedSheet::kWidth, 200, 200, nullptr, &angle, &x, &y, &w, &h, nullptr, &status),
              0);
    // The refusal just before left -1007 here, so 0 shows that the failure does not stick.
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(angle, -3.0, 0.3);
    EXPECT_NEAR(double(w), 4.0 * kDpi, 0.1 * kDpi);
    EXPECT_NEAR(double(h), 6.0 * kDpi, 0.1 * kDpi);
}

TEST(PageWithoutDocument, RgbBecomesBgraInPlace)
{
    // The buffer is sized for the result, 5 * 4 * 3 = 60 bytes; the packed source fills the first
    // 45.
    constexpr int kWidth = 5, kRows = 3;
    std::vector<uint8_t> buffer(size_t(kWidth * 4 * kRows), 0xEE);
    for (int i = 0; i < kWidth * kRows; ++i) {
        const int row = i / kWidth, col = i % kWidth;
        uint8_t* p = buffer.data() + row * kWidth * 3 + col * 3;
        p[0] = uint8_t(10 + i), p[1] = uint8_t(100 + i), p[2] = uint8_t(200 + i);
    }
    // Source and destination are the same memory and the pixels grow: pixel 1 lands on bytes 4 to
    // 7, where bytes 6 and 7 still hold the start of pixel 2. Writing front to back without saving
    // those bytes would lose them.
    ASSERT_EQ(cdcResetCDCPage(buffer.data(), buffer.data(), 8, 3, 1, 4, kWidth, kRows, kWidth * 3, kWidth * 4), 1);
    for (int i = 0; i < kWidth * kRows; ++i) {
        const uint8_t* p = buffer.data() + i * 4;
        EXPECT_EQ(p[0], 200 + i) << i;
        EXPECT_EQ(p[1], 100 + i) << i;
        EXPECT_EQ(p[2], 10 + i) << i;
    }
}

}  // namespace
