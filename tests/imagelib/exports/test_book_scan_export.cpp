// BookScanCorrection as an application calls it: padded lines, the modes it takes, and
// the corrected page in the library's allocation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imagelib/services/allocator.h"
#include "veltro/nidata.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/utilkit/book_scan.h"
#include "tests/imagelib/utilkit/book_spreads.h"
#include "veltro/form_and_book_exports.h"

namespace {

// Runs BookScanCorrection on synthetic gray and RGB book spreads and compares its page with what
// bscBookScanCorrection makes of the same pixels. The record built here takes mode, depth and
// samples from the spread's channel count, while the row length comes from the caller, so a test
// can describe padded rows or then break one field.
NIDATA SpreadRecord(const Spread& s, uint32_t bytesPerLine)
{
    NIDATA ni{};
    ni.InImage.ScanMode = s.channels == 1 ? kModeGray : kModeRGB;
    ni.InImage.BitsPerPixel = uint8_t(8 * s.channels);
    ni.InImage.SamplePerPixel = uint8_t(s.channels);
    ni.InImage.Pixel = uint32_t(s.width);
    ni.InImage.Line = uint32_t(s.height);
    ni.InImage.BytesPerLine = bytesPerLine;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    return ni;
}

TEST(BookScanExport, CorrectsPaddedPage)
{
    for (int channels : {1, 3}) {
        SCOPED_TRACE(channels);
        Spread s;
        s.channels = channels, s.width = 800, s.height = 560, s.binding = 400.5, s.reach = 30;
        const std::vector<uint8_t> tight = MakeSpread(s);
        // 13 extra bytes make rows of 813 bytes for gray and 2413 for RGB, so taking the stride
        // from the width would shift every row after the first.
        const uint32_t line = uint32_t(s.width * channels), padded = line + 13;
        std::vector<uint8_t> src(size_t(padded) * s.height, 0xEE);
        for (int y = 0; y < s.height; ++y) std::memcpy(&src[size_t(y) * padded], &tight[size_t(y) * line], line);

        NIDATA ni = SpreadRecord(s, padded);
        void* out = nullptr;
        int64_t status = 1;
        ASSERT_EQ(BookScanCorrection(src.data(), &out, &ni, nullptr, &status), SS_SUCCESS);
        EXPECT_EQ(status, ERR_NONE);
        // Unary plus hands the macro a plain value instead of a reference to the record's field.
        EXPECT_EQ(+ni.OutImage.ImageWidth, 800u);
        EXPECT_EQ(+ni.OutImage.ImageHeight, 560u);
        uint8_t* want = nullptr;
        uint32_t w = 0, h = 0;
        const int mode = channels == 1 ? 2 : 4;
        ASSERT_EQ(bscBookScanCorrection(tight.data(), s.width, s.height, mode, mode, 200, kBSCShadow, &want, &w, &h), 0);
        // Comparing tight.size() bytes also requires the output rows to be unpadded.
        EXPECT_EQ(std::memcmp(out, want, tight.size()), 0);
        // Without this, two calls that both left the page unchanged would pass.
        EXPECT_NE(std::memcmp(out, tight.data(), tight.size()), 0);
        FreeMemory(out);
        FreeMemory(want);
    }
}

// A colour mode with an 8-bit buffer would be read three bytes a pixel.
TEST(BookScanExport, RefusesModeThatDoesNotMatchDepth)
{
    Spread s;
    const std::vector<uint8_t> px = MakeSpread(s);
    NIDATA ni = SpreadRecord(s, uint32_t(s.width));
    // Only the mode changes; depth and samples per pixel still describe the spread.
    ni.InImage.ScanMode = kModeRGB;
    void* out = nullptr;
    int64_t status = 0;
    EXPECT_EQ(BookScanCorrection(px.data(), &out, &ni, nullptr, &status), SS_BITSUNSUPPORTED);
    EXPECT_EQ(status, ERR_BITSUNSUPPORTED);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
