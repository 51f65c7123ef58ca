// The crop exports of the built library, called as an outside caller would with its
// own DocInfo: they fill its fields and write nothing behind the record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "imagelib/services/allocator.h"
#include "veltro/doc_info.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/jpeg_crop_exports.h"

namespace {

constexpr unsigned char kGuardByte = 0xAA;

// A DocInfo on the heap with a guard behind it, so that a write past the record
// shows in the guard and, under the address sanitizer, past the block.
struct GuardedDocInfo {
    DocInfo info;
    unsigned char guard[64];
};

struct CropCall {
    const char* name;
    std::function<int64_t(const std::vector<uint8_t>& page, NIDATA* ni, DocInfo* info, void** out)> run;
};

void PrintTo(const CropCall& c, std::ostream* os) { *os << c.name; }

NIDATA GrayPage(uint32_t width, uint32_t lines)
{
    NIDATA ni{};
    ni.InImage.ScanType = 1;
    ni.InImage.ScanMode = kModeGray;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = width;
    ni.InImage.Line = lines;
    ni.InImage.BytesPerLine = width;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.InImage.CurPages = 1;
    ni.OutImage.OutMode = kModeGray;
    ni.OutImage.AutoCrop = 1;
    return ni;
}

const CropCall kCalls[] = {
    {"DeskewCrop",
     [](const std::vector<uint8_t>& page, NIDATA* ni, DocInfo* info, void** out) {
         int64_t status = 0;
         return DeskewCrop(page.data(), out, ni, info, &status);
     }},
    {"DeskewCropCont",
     [](const std::vector<uint8_t>& page, NIDATA* ni, DocInfo* info, void**) {
         int64_t status = 0, request = 0;
         return DeskewCropCont(page.data(), nullptr, ni, info, &status, &request);
     }},
    {"JpegCropEx",
     [](const std::vector<uint8_t>& page, NIDATA* ni, DocInfo* info, void** out) {
         int64_t status = 0, lines = 0;
         uint64_t size = 0;
         return JpegCropEx(page.data(), out, ni, info, &size, &status, 0, &lines);
     }},
    {"JpegCropContEx",
     [](const std::vector<uint8_t>& page, NIDATA* ni, DocInfo* info, void** out) {
         int64_t status = 0, lines = 0;
         uint64_t size = 0;
         return JpegCropContEx(page.data(), out, ni, info, &size, &status, 0, nullptr, 0, 0, &lines);
     }},
};

class CropDocInfo : public ::testing::TestWithParam<CropCall> {};

TEST_P(CropDocInfo, FillsTheRecordAndNothingBehindIt)
{
    const std::vector<uint8_t> page(64 * 48, 0x80);
    NIDATA ni = GrayPage(64, 48);
    auto guarded = std::make_unique<GuardedDocInfo>();
    std::memset(guarded.get(), kGuardByte, sizeof *guarded);
    void* out = nullptr;

    EXPECT_EQ(GetParam().run(page, &ni, &guarded->info, &out), 0);
    FreeMemory(out);

    EXPECT_EQ(guarded->info.SkewedAngle, 0.0f);
    for (unsigned char b : guarded->guard) ASSERT_EQ(b, kGuardByte) << "written behind the DocInfo";
}

INSTANTIATE_TEST_SUITE_P(Exports, CropDocInfo, ::testing::ValuesIn(kCalls),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
