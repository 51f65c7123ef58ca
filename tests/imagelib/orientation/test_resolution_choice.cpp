#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/orientation/resolution_choice.h"
#include "veltro/page_analysis_exports.h"

namespace {

NIDATA Page(uint8_t scanMode, uint8_t bits, uint32_t w, uint32_t h, uint16_t outMode)
{
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.InImage.ScanMode = scanMode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.InImage.BytesPerLine = w * (bits / 8);
    ni.OutImage.OutMode = outMode;
    ni.OutImage.Option = 3;
    return ni;
}

TEST(ResolutionChoice, TallPagesGet200Dpi)
{
    EXPECT_EQ(ArChosenResolution(1854, 300), 300);
    EXPECT_EQ(ArChosenResolution(1855, 300), 200);
}

// The export delivers the resized page with its size, and the chosen dpi as its status.
TEST(ResolutionChoice, AutoResolutionDeliversTheResizedPage)
{
    struct Case { uint8_t scanMode, bits; uint16_t outMode; uint32_t lines, dpi, outW, outH; uint16_t bwBytes; } cases[] = {
        {2, 8, 2, 1854, 300, 90, 1854, 0},
        {2, 8, 2, 1855, 200, 60, 1236, 0},
        {4, 24, 4, 1855, 200, 60, 1236, 0},
        {4, 24, 2, 1855, 200, 60, 1236, 0},  // gray of the resized size, not the input's
        {4, 24, 1, 1855, 200, 60, 1236, 8},
        {2, 8, 1, 100, 300, 90, 100, 12},
    };
    for (const Case& k : cases) {
        NIDATA ni = Page(k.scanMode, k.bits, 90, k.lines, k.outMode);
        std::vector<uint8_t> src(size_t(90) * k.lines * (k.bits / 8), 100);
        void* out = nullptr;
        int64_t status = 0;
        EXPECT_EQ(AutoResolution(src.data(), &out, &ni, nullptr, &status), SS_SUCCESS) << k.lines << " " << k.outMode;
        EXPECT_EQ(status, k.dpi);
        EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, k.outW);
        EXPECT_EQ(uint32_t{ni.OutImage.ImageHeight}, k.outH);
        EXPECT_EQ(int{ni.OutImage.Option}, 0);
        if (k.bwBytes) {
            EXPECT_EQ(uint16_t{ni.OutImage.BW.BytesPerLine}, k.bwBytes);
        }
        EXPECT_NE(out, nullptr);
        FreeMemory(out);
    }
}

TEST(ResolutionChoice, UncoveredModesAndDepthsAreRefused)
{
    // Colour asked of a gray page: the page is handed back unchanged at 300 dpi.
    NIDATA ni = Page(2, 8, 50, 1900, 4);
    std::vector<uint8_t> src(50 * 1900, 7);
    uint8_t* out = nullptr;
    uint32_t w = 0, h = 0;
    int64_t dpi = 0;
    EXPECT_EQ(ArPickResolution(src.data(), 50, 1900, 300, 8, 0, &out, &w, &h, 4, &ni, &dpi), kArNotCovered);
    EXPECT_EQ(dpi, 300);
    EXPECT_EQ(w, 50u);
    EXPECT_EQ(h, 1900u);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::memcmp(out, src.data(), src.size()), 0);
    FreeMemory(out);
    // No image for gray or colour output of 1- and 32-bit pages: an error, not a success.
    struct Case { int32_t bits, mode; } cases[] = {{1, 2}, {1, 4}, {32, 2}, {32, 4}, {32, 1}, {8, 3}};
    for (const Case& k : cases) {
        out = nullptr;
        EXPECT_EQ(ArPickResolution(src.data(), 50, 100, 300, k.bits, 0, &out, &w, &h, k.mode, &ni, &dpi), kArNotCovered)
            << k.bits << " " << k.mode;
        EXPECT_EQ(out, nullptr);
    }
}

// Answers of the export beside success: the chosen resolution stays the status.
TEST(ResolutionChoice, AutoResolutionKeepsTheResolutionBesideItsCodes)
{
    struct Case {
        const char* name;
        uint8_t scanMode, bits;
        uint16_t outMode;
        uint32_t width, lines;
        int64_t msg, status;
    } cases[] = {
        // The page handed back unchanged at the resolution it keeps.
        {"colour of a gray page", 2, 8, 4, 40, 1900, kArNotCovered, 300},
        // One pixel at 200 dpi is no pixel: the resizer refuses it instead of dividing by it.
        {"one column, tall", 2, 8, 2, 1, 1855, ERR_ILLEGALDATA, 200},
        {"one column, tall, black and white", 4, 24, 1, 1, 1900, ERR_ILLEGALDATA, 200},
    };
    for (const Case& k : cases) {
        NIDATA ni = Page(k.scanMode, k.bits, k.width, k.lines, k.outMode);
        std::vector<uint8_t> src(size_t(k.width) * k.lines * (k.bits / 8), 100);
        void* out = nullptr;
        int64_t status = 0;
        EXPECT_EQ(AutoResolution(src.data(), &out, &ni, nullptr, &status), k.msg) << k.name;
        EXPECT_EQ(status, k.status) << k.name;
        FreeMemory(out);
    }
}

}  // namespace
