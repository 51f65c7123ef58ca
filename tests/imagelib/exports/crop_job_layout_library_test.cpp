// The JPEG crop job of the built library on the crop engine: whatever layout the caller
// asks of the job's output, the job reads the engine's image in the page's own layout.
#include <gtest/gtest.h>

#include "imagelib/services/allocator.h"
#include "veltro/jpeg_crop_exports.h"
#include "tests/imagelib/exports/turned_sheet_record.h"

namespace {

TEST(CropJobLayout, TheJpegCropJobGetsThePageInItsOwnLayout)
{
    const TurnedSheet sheet(2.0);
    const std::vector<uint8_t> page = SpreadPixels(sheet, 4);
    NIDATA ni = SheetRecord(kModeRGBPad, 4);
    ni.OutImage.OutMode = kModeRGB;
    void* out = nullptr;
    uint64_t size = 0;
    int64_t status = 0, stripHeight = 0;
    ASSERT_EQ(JpegCropContEx(page.data(), &out, &ni, nullptr, &size, &status, 0, nullptr, 0, 0, &stripHeight), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_NEAR(double(ni.OutImage.ImageWidth), 4.0 * kDpi, 0.06 * kDpi);
    const auto* px = static_cast<const uint8_t*>(out);
    const size_t bytes = size_t(ni.OutImage.ImageWidth) * ni.OutImage.ImageHeight * 3;
    size_t sheetBytes = 0;
    for (size_t i = 0; i < bytes; ++i) sheetBytes += px[i] > 130;
    EXPECT_GT(double(sheetBytes), 0.98 * double(bytes));
    FreeMemory(out);
}

}  // namespace
