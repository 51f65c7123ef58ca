// EdgeCleanup's steps and refusals, and SwitchBackground on flatbed pages.
#include <cstring>
#include <vector>

#include "veltro/page_output_exports.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"
#include "veltro/deskew_crop_exports.h"
#include "tests/imagelib/exports/flatbed_page_record.h"


namespace {

NIDATA Image(uint8_t mode, uint8_t bits, uint32_t width, uint32_t lines, uint8_t steps)
{
    NIDATA ni{};
    ni.InImage.ScanType = 1;
    ni.InImage.ScanMode = mode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.SamplePerPixel = uint8_t((bits + 7) / 8);
    ni.InImage.Pixel = width;
    ni.InImage.Line = lines;
    ni.InImage.BytesPerLine = uint32_t((width * bits + 7) / 8);
    ni.InImage.XRes = ni.InImage.YRes = 100;
    ni.InImage.CurPages = 1;
    ni.OutImage.EdgeCleanup = steps;
    ni.OutImage.Gray.BackgroundColor = 255;
    ni.OutImage.BW.BackgroundColor = 255;
    ni.OutImage.Color.BackgroundColorR = ni.OutImage.Color.BackgroundColorG = ni.OutImage.Color.BackgroundColorB = 255;
    return ni;
}

TEST(EdgeCleanupExport, Refusals)
{
    std::vector<uint8_t> px(64 * 48 * 4, 100);
    struct Case {
        const char* name;
        NIDATA ni;
        int64_t msg, status;
    } cases[] = {
        {"JPEG source", Image(0x82, 8, 64, 48, 2), SS_BITSUNSUPPORTED, ERR_NOTSUPPORT},
        {"1-bit with the edge clean", Image(kModeBW, 1, 64, 48, 2), SS_BITSUNSUPPORTED, ERR_BADSCANMODE},
        {"margin fill of 32 bits", Image(kModeRGBPad, 32, 64, 48, 1), SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* out = px.data();
        int64_t status = 0;
        EXPECT_EQ(c.msg, EdgeCleanup(px.data(), &out, &c.ni, nullptr, &status));
        EXPECT_EQ(c.status, status);
    }
    NIDATA ni = Image(kModeGray, 8, 64, 48, 1);
    void* out = nullptr;
    int64_t status = 77;
    EXPECT_EQ(SS_BITSUNSUPPORTED, EdgeCleanup(px.data(), &out, nullptr, nullptr, &status));
    EXPECT_EQ(77, status);
    EXPECT_EQ(SS_BITSUNSUPPORTED, EdgeCleanup(px.data(), &out, &ni, nullptr, nullptr));
    EXPECT_EQ(SS_ILLEGALINPUTBUFFER, EdgeCleanup(nullptr, &out, &ni, nullptr, &status));
    EXPECT_EQ(ERR_ILLEGALINPUTBUFFER, status);
    // The margin fill writes into the caller's buffer, so it needs one: the fill's own
    // answer.
    EXPECT_EQ(SS_LOWMEMORY, EdgeCleanup(px.data(), &out, &ni, nullptr, &status));
    EXPECT_EQ(ERR_NULLDESCRIPTOR, status);
    EXPECT_EQ(out, nullptr);
}

// Without a step nothing is written: a call that is not in place would hand out no
// image with success, so it is refused; in place the page is its own output.
TEST(EdgeCleanupExport, NoStepIsRefusedUnlessInPlace)
{
    for (uint8_t steps : {0, 8}) {
        std::vector<uint8_t> px(30 * 20, 9);
        NIDATA ni = Image(kModeGray, 8, 30, 20, steps);
        void* out = nullptr;
        int64_t status = 5;
        EXPECT_EQ(SS_BITSUNSUPPORTED, EdgeCleanup(px.data(), &out, &ni, nullptr, &status));
        EXPECT_EQ(ERR_ILLEGALDATA, status);
        EXPECT_EQ(nullptr, out);
        out = px.data();
        EXPECT_EQ(SS_SUCCESS, EdgeCleanup(px.data(), &out, &ni, nullptr, &status));
        EXPECT_EQ(0, status);
        EXPECT_EQ(px.data(), out);
        EXPECT_EQ(std::vector<uint8_t>(30 * 20, 9), px);
        EXPECT_EQ(30u, +ni.OutImage.ImageWidth);
        EXPECT_EQ(20u, +ni.OutImage.ImageHeight);
        EXPECT_EQ(kModeGray, +ni.OutImage.OutMode);
    }
}

TEST(EdgeCleanupExport, MarginFillOfAOneBitImageInPlace)
{
    std::vector<uint8_t> px(4 * 16, 0x00);  // 32 x 16, all black
    NIDATA ni = Image(kModeBW, 1, 32, 16, 1);
    ni.OutImage.Edge = {8, 2, 0, 0};  // left, top, right, bottom
    void* out = px.data();
    int64_t status = 0;
    ASSERT_EQ(SS_SUCCESS, EdgeCleanup(px.data(), &out, &ni, nullptr, &status));
    EXPECT_EQ(px.data(), out);
    EXPECT_EQ(0xFF, px[0]);           // top rows white
    EXPECT_EQ(0xFF, px[2 * 4 + 0]);   // left byte of a middle row white
    EXPECT_EQ(0x00, px[2 * 4 + 1]);   // the rest left alone
    EXPECT_EQ(0x00, px[15 * 4 + 3]);
}

// A dark rim around a bright page: the engine's edge clean gives a new image whose rim
// is painted over.
TEST(EdgeCleanupExport, EngineEdgeCleanMakesANewImage)
{
    const uint32_t w = 120, h = 90;
    std::vector<uint8_t> px(w * h * 3, 230);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (x < 4 || y < 4 || x >= w - 4 || y >= h - 4) std::memset(&px[(y * w + x) * 3], 10, 3);
    NIDATA ni = Image(kModeRGB, 24, w, h, 2);
    ni.OutImage.Edge = {8, 8, 8, 8};
    void* out = nullptr;
    int64_t status = 0;
    ASSERT_EQ(SS_SUCCESS, EdgeCleanup(px.data(), &out, &ni, nullptr, &status));
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(w, +ni.OutImage.ImageWidth);
    EXPECT_GT(static_cast<uint8_t*>(out)[(2 * w + 2) * 3], 100);
    EXPECT_EQ(10, px[(2 * w + 2) * 3]);  // the source is left alone
    FreeMemory(out);
}

// The engine keeps every document on one page-size image and paints the black backing
// around them in the background colour.
TEST(SwitchBackgroundExport, FlatbedDeliversThePageWithItsBackingReplaced)
{
    const mcd_test::Page pg = mcd_test::Render(500, 320, 100, {{130, 140, 160, 110, 0}, {370, 170, 120, 200, 0}});
    const std::vector<uint8_t> rgb = mcd_test::Colour(pg.gray);
    NIDATA ni = FlatbedRecord(pg, true);
    void* const earlier = AllocateMemory(nullptr, 16, 0);  // released for the result
    void* out = earlier;
    int64_t status = -1;
    ASSERT_EQ(SS_SUCCESS, SwitchBackground(rgb.data(), &out, &ni, nullptr, &status));
    EXPECT_EQ(0, status);
    EXPECT_NE(earlier, out);
    ASSERT_EQ(500u, +ni.OutImage.ImageWidth);
    ASSERT_EQ(320u, +ni.OutImage.ImageHeight);
    ASSERT_GE(UsableMemorySize(out), size_t(500) * 320 * 3);
    const uint8_t* px = static_cast<uint8_t*>(out);
    const auto at = [&](size_t x, size_t y, size_t c) { return px[(y * 500 + x) * 3 + c]; };
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(255, at(2, 2, c));       // backing
        EXPECT_EQ(255, at(499, 319, c));   // down to the last pixel
        EXPECT_EQ(200, at(130, 140, c));   // first card
        EXPECT_EQ(200, at(370, 170, c));   // second card
    }
    EXPECT_EQ(nullptr, McdLibraryStore().images);  // the library's store is not used
    FreeMemory(out);
    EXPECT_EQ(SS_BITSUNSUPPORTED, SwitchBackground(rgb.data(), &out, nullptr, nullptr, &status));
    EXPECT_EQ(ERR_NULLDESCRIPTOR, status);
}

}  // namespace

namespace {

// Over the page itself (*pDes = pSrc, as the flatbed crop and the JPEG crop call it) the
// result is the one a new block gets, laid at its own tight rows, and an output wider a
// pixel than the page's is refused with the page left as it was.
TEST(EdgeCleanupExport, InPlaceGivesTheNewBlocksImageOrIsRefused)
{
    constexpr uint32_t kW = 60, kH = 40, kStride = 3 * kW + 9;  // padded colour rows
    std::vector<uint8_t> page(size_t(kStride) * kH, 0x77);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < 3 * kW; ++x)
            page[y * kStride + x] = (x < 12 || y < 4 || x >= 3 * kW - 12 || y >= kH - 4) ? 10 : uint8_t(150 + x % 50);
    const struct {
        const char* name;
        uint8_t steps;
        uint16_t outMode;
        int64_t msg;
    } cases[] = {
        {"edge clean and margin fill", 0x03, kModeRGB, SS_SUCCESS},
        {"edge clean to 32 bits", 0x02, kModeRGBPad, SS_ILLEGALINPUTBUFFER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NIDATA ni = Image(kModeRGB, 24, kW, kH, c.steps);
        ni.InImage.BytesPerLine = kStride;
        ni.OutImage.OutMode = c.outMode;
        ni.OutImage.Edge = {4, 4, 4, 4};
        void* fresh = nullptr;
        int64_t status = 0;
        const int64_t freshMsg = EdgeCleanup(page.data(), &fresh, &ni, nullptr, &status);
        std::vector<uint8_t> inPlace = page;
        void* out = inPlace.data();
        ASSERT_EQ(c.msg, EdgeCleanup(inPlace.data(), &out, &ni, nullptr, &status));
        EXPECT_EQ(inPlace.data(), out);
        if (c.msg != SS_SUCCESS) {
            EXPECT_EQ(ERR_ILLEGALINPUTBUFFER, status);
            EXPECT_EQ(page, inPlace);
        } else {
            ASSERT_EQ(SS_SUCCESS, freshMsg);
            EXPECT_EQ(0, std::memcmp(fresh, inPlace.data(), size_t(3) * kW * kH));
        }
        FreeMemory(fresh);
    }
}

}  // namespace

namespace {

// A failure after an image could have been made leaves *pDes as the caller gave it: the
// margin fill's depth is refused before the edge clean makes a block, and a block of the
// library handed in is neither released nor replaced.
TEST(EdgeCleanupExport, AFailureLeavesPDesAsGiven)
{
    std::vector<uint8_t> px(size_t(64) * 48 * 4, 150);
    void* earlier = AllocateMemory(nullptr, 64 * 48 * 4, 0);
    ASSERT_NE(earlier, nullptr);
    std::memset(earlier, 0x5A, 64 * 48 * 4);
    for (void* given : {static_cast<void*>(nullptr), earlier}) {
        NIDATA ni = Image(kModeRGBPad, 32, 64, 48, 0x03);  // edge clean, then the fill of 32 bits
        void* out = given;
        int64_t status = 0;
        EXPECT_EQ(SS_BITSUNSUPPORTED, EdgeCleanup(px.data(), &out, &ni, nullptr, &status));
        EXPECT_EQ(ERR_BITSUNSUPPORTED, status);
        EXPECT_EQ(given, out);
    }
    EXPECT_EQ(0x5A, static_cast<uint8_t*>(earlier)[64 * 48 * 4 - 1]);
    FreeMemory(earlier);
}

// The new image in place of a block of the library: the block is released (the address
// sanitizer reports a leak otherwise) and one too small for the fill alone is refused.
TEST(EdgeCleanupExport, ABlockOfTheLibraryIsReplacedOrItsSizeChecked)
{
    std::vector<uint8_t> px(size_t(64) * 48 * 3, 150);
    NIDATA ni = Image(kModeRGB, 24, 64, 48, 0x02);
    void* out = AllocateMemory(nullptr, 16, 0);
    int64_t status = 0;
    ASSERT_EQ(SS_SUCCESS, EdgeCleanup(px.data(), &out, &ni, nullptr, &status));
    EXPECT_EQ(64u, uint32_t(ni.OutImage.ImageWidth));
    FreeMemory(out);

    ni = Image(kModeRGB, 24, 64, 48, 0x01);
    void* small = AllocateMemory(nullptr, 64 * 3 * 47, 0);  // a row short
    out = small;
    EXPECT_EQ(SS_ILLEGALINPUTBUFFER, EdgeCleanup(px.data(), &out, &ni, nullptr, &status));
    EXPECT_EQ(ERR_ILLEGALINPUTBUFFER, status);
    EXPECT_EQ(small, out);
    FreeMemory(small);
}

// In place the output's bytes are bound by the page's rows, not by its pixel size: a
// 32-bit edge clean of a 24-bit page whose padded rows hold it is laid over the page as
// a new block would get it; in tight rows it is refused and the page left as it was.
TEST(EdgeCleanupExport, InPlaceOutputIsBoundByThePagesRows)
{
    constexpr uint32_t kW = 40, kH = 30;
    for (const uint32_t stride : {4 * kW, 3 * kW}) {
        SCOPED_TRACE(stride);
        std::vector<uint8_t> page(size_t(stride) * kH, 0x77);
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < 3 * kW; ++x) page[y * stride + x] = uint8_t(x < 9 || y < 3 ? 10 : 160 + x % 40);
        NIDATA ni = Image(kModeRGB, 24, kW, kH, 0x02);
        ni.InImage.BytesPerLine = stride;
        ni.OutImage.OutMode = kModeRGBPad;
        ni.OutImage.Edge = {3, 3, 3, 3};
        void* fresh = nullptr;
        int64_t status = 0;
        ASSERT_EQ(SS_SUCCESS, EdgeCleanup(page.data(), &fresh, &ni, nullptr, &status));
        const std::vector<uint8_t> before = page;
        void* out = page.data();
        const int64_t msg = EdgeCleanup(page.data(), &out, &ni, nullptr, &status);
        EXPECT_EQ(page.data(), out);
        if (stride == 4 * kW) {
            EXPECT_EQ(SS_SUCCESS, msg);
            EXPECT_EQ(0, std::memcmp(fresh, page.data(), size_t(4) * kW * kH));
        } else {
            EXPECT_EQ(SS_ILLEGALINPUTBUFFER, msg);
            EXPECT_EQ(before, page);
        }
        FreeMemory(fresh);
    }
}

}  // namespace
