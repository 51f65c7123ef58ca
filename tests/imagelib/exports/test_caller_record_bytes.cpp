// The binarising exports leave every byte of the caller's record they do not document
// as written: a DyThreshold of 0 takes the product default in that one byte, and the
// fields beside it (halftone size, table bits, the halftone table pointer) come back
// as they went in.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "imagelib/services/product_settings.h"
#include "veltro/colour_exports.h"
#include "veltro/threshold_exports.h"

namespace {

constexpr uint32_t kW = 320, kH = 160;

NIDATA Record(uint8_t bits, uint8_t mode)
{
    NIDATA ni{};
    std::memcpy(ni.Model, "0A01FE11", 8);
    ni.InImage.ScanMode = mode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.SamplePerPixel = bits / 8;
    ni.InImage.Pixel = kW;
    ni.InImage.Line = kH;
    ni.InImage.BytesPerLine = kW * (bits / 8);
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.OutImage.OutMode = 1;
    NIBWOutput& bw = ni.OutImage.BW;
    bw.Mode = 1;
    bw.ColorFilter = 1;
    bw.DropThreshold = 20;
    bw.BWThreshold = 128;
    bw.BytesPerLine = kW / 8;
    bw.DyThreshold = 0;  // the product default
    bw.HalftoneSize[0] = 0xA1;
    bw.HalftoneSize[1] = 0xA2;
    bw.BitsGTable = 0xA3;
    static uint8_t halftone[64];
    bw.HalftoneTable = halftone;
    std::memset(ni.OutImage.Reserved, 0x5A, sizeof(ni.OutImage.Reserved));
    return ni;
}

// Rules of ink on light paper, gray or the same in every colour channel.
std::vector<uint8_t> Page(uint32_t channels)
{
    std::vector<uint8_t> p(size_t(kW) * kH * channels, 225);
    for (uint32_t y = 16; y < kH - 16; y += 10)
        for (uint32_t x = 8; x < kW - 8; ++x)
            if (x % 14 < 9)
                for (uint32_t c = 0; c < channels; ++c) p[(size_t(y) * kW + x) * channels + c] = 25;
    return p;
}

struct Written {
    size_t offset, size;
};

// What the binarisation documents as written (offsets in the whole record).
constexpr size_t kOut = offsetof(NIDATA, OutImage);
const Written kDocumented[] = {
    {offsetof(NIDATA, InImage) + offsetof(NIInImage, BackgroundColor), 1},  // the detected level
    {kOut + offsetof(NIOutImage, ImageWidth), 4},
    {kOut + offsetof(NIOutImage, ImageHeight), 4},
    {kOut + offsetof(NIOutImage, BW) + offsetof(NIBWOutput, DyThreshold), 1},
};

bool IsDocumented(size_t i)
{
    for (const Written& w : kDocumented)
        if (i >= w.offset && i < w.offset + w.size) return true;
    return false;
}

using Export = int64_t (*)(const void*, void**, NIDATA*, void*, int64_t*);

TEST(CallerRecordBytes, DefaultSensitivityChangesOnlyItsOwnByte)
{
    ResetProductSettings();
    const struct {
        const char* name;
        Export call;
        uint8_t bits, mode;
    } cases[] = {
        {"lThreshold", lThreshold, 8, kModeGray},
        {"AdvColorDrop", AdvColorDrop, 24, kModeRGB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> page = Page(c.bits / 8);
        std::vector<uint8_t> out(size_t(kW / 8) * kH);
        void* dst = out.data();
        NIDATA ni = Record(c.bits, c.mode);
        NIDATA before;
        std::memcpy(&before, &ni, sizeof(ni));
        int64_t status = 7;
        ASSERT_EQ(c.call(page.data(), &dst, &ni, nullptr, &status), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ni.OutImage.BW.DyThreshold, 20);
        const auto* a = reinterpret_cast<const uint8_t*>(&before);
        const auto* b = reinterpret_cast<const uint8_t*>(&ni);
        for (size_t i = 0; i < sizeof(NIDATA); ++i) {
            if (IsDocumented(i)) continue;
            EXPECT_EQ(+b[i], +a[i]) << "record byte " << i;
        }
    }
}

}  // namespace
