// The colour exports: each one's refusals, AdvColorKeep's chosen colour, AdvColorDrop2's
// choice of engine, Group 4 output, GrayQuality's photo mode and BackgroundProcess's
// settings from the document type and sensitivity.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imagelib/exports/background_settings.h"
#include "imagelib/services/allocator.h"
#include "veltro/nidata.h"
#include "imagelib/services/result_codes.h"
#include "veltro/colour_exports.h"

namespace {

using Export = int64_t (*)(const void*, void**, NIDATA*, void*, int64_t*);
constexpr uint32_t kW = 320, kH = 320;

NIDATA Page(uint8_t outMode = 1)
{
    NIDATA ni{};
    ni.InImage.ScanMode = kModeRGB;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = kW;
    ni.InImage.Line = kH;
    ni.InImage.BytesPerLine = kW * 3;
    ni.InImage.XRes = ni.InImage.YRes = 100;
    ni.OutImage.OutMode = outMode;
    ni.OutImage.BW.BytesPerLine = kW / 8;
    ni.OutImage.BW.ColorFilter = 1;
    ni.OutImage.BW.DropThreshold = 20;
    ni.OutImage.BW.BWThreshold = 128;
    ni.OutImage.Gray.ColorFilter = 1;
    return ni;
}

// Light noisy paper with red rules and black marks.
std::vector<uint8_t> Form()
{
    std::vector<uint8_t> p(size_t(kW) * kH * 3);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            uint8_t* px = &p[(size_t(y) * kW + x) * 3];
            px[0] = px[1] = px[2] = uint8_t(236 + (x * 7 + y * 3) % 5);
            if (y % 32 < 3) px[0] = 220, px[1] = 40, px[2] = 40;
            if (y % 32 > 12 && y % 32 < 22 && x % 24 < 5) px[0] = px[1] = px[2] = 20;
        }
    return p;
}

TEST(ColourExports, Refusals)
{
    const std::vector<uint8_t> page = Form();
    std::vector<uint8_t> out(size_t(kW) * kH * 3);
    const struct {
        Export call;
        const char* name;
    } exports[] = {{AdvColorKeep, "keep"}, {AdvColorDrop, "drop"}, {AdvColorDrop2, "drop2"}, {GrayQuality, "gray"},
                   {BackgroundProcess, "background"}};
    for (const auto& e : exports) {
        int64_t status = 1;
        NIDATA ni = Page();
        void* dst = out.data();
        EXPECT_EQ(e.call(page.data(), &dst, nullptr, nullptr, &status), -4003) << e.name;
        EXPECT_EQ(status, -1013) << e.name;
        EXPECT_EQ(e.call(nullptr, &dst, &ni, nullptr, &status), -4007) << e.name;
        EXPECT_EQ(status, -1018) << e.name;
        EXPECT_EQ(e.call(page.data(), nullptr, &ni, nullptr, &status), -4007) << e.name;
        ni.InImage.ScanMode = kModeBW;
        EXPECT_EQ(e.call(page.data(), &dst, &ni, nullptr, &status), -4003) << e.name;
        ni = Page();
        ni.InImage.BitsPerPixel = 16;
        if (e.call != BackgroundProcess) {
            EXPECT_EQ(e.call(page.data(), &dst, &ni, nullptr, &status), -4003) << e.name;
            EXPECT_EQ(status, -1008) << e.name;
        }
    }
    // An output the engine would write without a buffer.
    for (Export call : {AdvColorKeep, AdvColorDrop, GrayQuality}) {
        int64_t status = 1;
        NIDATA ni = Page();
        void* none = nullptr;
        EXPECT_EQ(call(page.data(), &none, &ni, nullptr, &status), -4007);
        EXPECT_EQ(status, -1018);
    }
}

TEST(ColourExports, KeepChoosesTheColour)
{
    const std::vector<uint8_t> page = Form();
    std::vector<uint8_t> out(size_t(kW / 8) * kH);
    NIDATA ni = Page();
    ni.OutImage.BW.ColorFilter = 2;
    void* dst = out.data();
    int64_t status = 1;
    EXPECT_EQ(AdvColorKeep(page.data(), &dst, &ni, nullptr, &status), 0);
    EXPECT_EQ(ni.OutImage.BW.AdvDrop, 1);
    EXPECT_EQ(ni.OutImage.BW.ColorFilter, 4);
    EXPECT_EQ(ni.OutImage.BW.RDropValue, 0);
    EXPECT_EQ(ni.OutImage.BW.GDropValue, 255);
    EXPECT_EQ(ni.OutImage.BW.DropTolerance, 20);
}

TEST(ColourExports, Drop2ChoosesTheEngine)
{
    const std::vector<uint8_t> page = Form();
    const struct {
        uint16_t outMode;
        uint8_t adv;
        int64_t msg, status;
    } cases[] = {{1, 0x41, 0, 0}, {1, 0x81, 0, 0}, {1, 0xC1, 0, 0}, {1, 0x01, 0, 0},
                 {1, 0x80, -4002, -1014}, {1, 0x00, -4002, -1014}, {3, 0x41, -4002, -1014}};
    for (const auto& c : cases) {
        NIDATA ni = Page(uint8_t(c.outMode));
        ni.OutImage.BW.AdvDrop = c.adv;
        std::vector<uint8_t> out(size_t(kW / 8) * kH);
        void* dst = out.data();
        int64_t status = 1;
        EXPECT_EQ(AdvColorDrop2(page.data(), &dst, &ni, nullptr, &status), c.msg) << int(c.adv);
        EXPECT_EQ(status, c.status) << int(c.adv);
        EXPECT_EQ(dst, out.data()) << int(c.adv);  // the caller's buffer stays the caller's
    }
    // The automatic dropout allocates an output the caller did not give.
    NIDATA ni = Page(2);
    ni.OutImage.Gray.AdvDrop = 0x81;
    void* dst = nullptr;
    int64_t status = 1;
    ASSERT_EQ(AdvColorDrop2(page.data(), &dst, &ni, nullptr, &status), 0);
    ASSERT_NE(dst, nullptr);
    EXPECT_GT(static_cast<uint8_t*>(dst)[kW * 1 + 100], 200);  // a red rule turned white
    EXPECT_LT(static_cast<uint8_t*>(dst)[kW * 16 + 1], 100);   // a black mark kept
    FreeMemory(dst);
}

TEST(ColourExports, DropCodesGroup4)
{
    const std::vector<uint8_t> page = Form();
    NIDATA ni = Page();
    ni.OutImage.BW.Compression = 1;
    void* dst = AllocateMemory(nullptr, size_t(kW / 8) * kH, kAllocZeroFill);
    int64_t status = 1;
    ASSERT_EQ(AdvColorDrop(page.data(), &dst, &ni, nullptr, &status), 0);
    const auto* tiff = static_cast<const uint8_t*>(dst);
    EXPECT_TRUE((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M'));
    FreeMemory(dst);
}

TEST(ColourExports, GrayQualityPhotoRestoresTheRecord)
{
    const std::vector<uint8_t> page = Form();
    std::vector<uint8_t> out(size_t(kW) * kH);
    for (uint8_t filter : {uint8_t(0), uint8_t(4)}) {
        NIDATA ni = Page(2);
        ni.OutImage.Gray.Mode = 1;
        ni.OutImage.Gray.ColorFilter = filter;
        ni.OutImage.Gray.AdvDrop = 1;
        ni.OutImage.Gray.RDropValue = 255, ni.OutImage.Gray.DropTolerance = 20;
        void* dst = out.data();
        int64_t status = 1;
        EXPECT_EQ(GrayQuality(page.data(), &dst, &ni, nullptr, &status), 0) << int(filter);
        EXPECT_EQ(ni.InImage.BitsPerPixel, 24);
        EXPECT_EQ(uint32_t(ni.InImage.BytesPerLine), kW * 3);
        EXPECT_EQ(ni.InImage.ScanMode, kModeRGB);
        EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), kW);
    }
}

// In place over a region that does not start the buffer, at tight and padded strides:
// the output (Line rows at the page's stride from *pDes) is that of a new block.
TEST(ColourExports, BackgroundInPlaceOverARegion)
{
    const std::vector<uint8_t> form = Form();
    const struct {
        uint16_t x, y;
        uint32_t pad;
    } cases[] = {{0, 4, 0}, {8, 0, 0}, {8, 4, 0}, {0, 4, 5}, {8, 0, 5}, {8, 4, 5}};
    for (const auto& c : cases) {
        NIDATA ni = Page(4);
        ni.OutImage.BackgroundSmooth = 0x10;
        ni.OutImage.Mask.BackgroundSensitivity = 10;
        const uint32_t stride = (c.x + kW) * 3 + c.pad;
        ni.InImage.x = c.x, ni.InImage.y = c.y, ni.InImage.BytesPerLine = stride;
        std::vector<uint8_t> page(size_t(stride) * (c.y + kH), 0x55);
        for (uint32_t r = 0; r < kH; ++r)
            std::copy_n(&form[size_t(r) * kW * 3], kW * 3, &page[size_t(c.y + r) * stride + c.x * 3]);
        const std::string at = std::to_string(c.x) + ", " + std::to_string(c.y) + " pad " + std::to_string(c.pad);
        NIDATA fresh = ni;
        void* made = nullptr;
        int64_t status = 1;
        ASSERT_EQ(BackgroundProcess(page.data(), &made, &fresh, nullptr, &status), 0) << at;
        ASSERT_EQ(status, 0) << at;
        const auto* rows = static_cast<const uint8_t*>(made);
        const std::vector<uint8_t> expected(rows, rows + size_t(stride) * kH);
        FreeMemory(made);
        void* dst = page.data();
        ASSERT_EQ(BackgroundProcess(page.data(), &dst, &ni, nullptr, &status), 0) << at;
        EXPECT_EQ(status, 0) << at;
        EXPECT_EQ(dst, page.data()) << at;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), page.begin())) << at;
        // The engine cleaned something: the output is no copy of the form.
        bool cleaned = false;
        for (uint32_t r = 0; r < kH && !cleaned; ++r) {
            const uint8_t* formRow = form.data() + size_t(r) * kW * 3;
            cleaned = !std::equal(formRow, formRow + kW * 3, expected.data() + size_t(r) * stride);
        }
        EXPECT_TRUE(cleaned) << at;
    }
}

TEST(ColourExports, BackgroundSettings)
{
    const struct {
        uint8_t smooth, s;
        int64_t mode, removeAll, pad, noHatch, perf;
        uint8_t fg, bg;
    } cases[] = {
        {0x10, 3, 0, 0, 0, 1, 0, 16, 12},  // text
        {0x50, 3, 1, 0, 0, 0, 0, 16, 7},   // text, kind 0x40
        {0x10, 0, 1, 1, 1, 0, 2, 10, 0},   // sensitivity 0
        {0xD0, 4, 1, 2, 0, 0, 0, 18, 11},  // kind 0xC0, remove all
        {0x21, 2, 0, 0, 0, 0, 0, 12, 12},  // photo, hatch removal kept
        {0x00, 3, 0, 0, 0, 1, 2, 14, 13},  // automatic type: detected threshold
    };
    for (const auto& c : cases) {
        const BackgroundSettings b = DeriveBackgroundSettings(c.smooth, c.s);
        EXPECT_EQ(b.mode, c.mode) << int(c.smooth) << "/" << int(c.s);
        EXPECT_EQ(b.removeAll, c.removeAll) << int(c.smooth) << "/" << int(c.s);
        EXPECT_EQ(b.padWithBackground, c.pad) << int(c.smooth) << "/" << int(c.s);
        EXPECT_EQ(b.disableHatchRemoval, c.noHatch) << int(c.smooth) << "/" << int(c.s);
        EXPECT_EQ(b.performanceMode, c.perf) << int(c.smooth) << "/" << int(c.s);
        EXPECT_EQ(b.foreground, c.fg) << int(c.smooth) << "/" << int(c.s);
        EXPECT_EQ(b.background, c.bg) << int(c.smooth) << "/" << int(c.s);
    }

    // The export end to end: the page cleaned into an output it allocates.
    const std::vector<uint8_t> page = Form();
    NIDATA ni = Page(4);
    ni.OutImage.BackgroundSmooth = 0x10;
    ni.OutImage.Mask.BackgroundSensitivity = 10;
    void* dst = nullptr;
    int64_t status = 1;
    ASSERT_EQ(BackgroundProcess(page.data(), &dst, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), kW);
    FreeMemory(dst);
}

}  // namespace
