#include "library_state.h"

#include <gtest/gtest.h>

#include "imagelib/services/result_codes.h"
#include "veltro/jpeg_exports.h"
#include "veltro/lifecycle_exports.h"

namespace hostile {

void ReopenLibrary()
{
    TerminateLib();
    InitializeLib(nullptr);
}

NextJobId::NextJobId()
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanType = 1;
    in.ScanMode = kModeGray;
    in.BitsPerPixel = 8;
    in.SamplePerPixel = 1;
    in.Pixel = in.BytesPerLine = 16;
    in.Line = 32;
    in.XRes = in.YRes = 100;
    ni.OutImage.Gray.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = 3;
    const std::vector<uint8_t> page(16 * 32, 200);
    void* stream = nullptr;
    uint64_t size = 0;
    int64_t status = 0;
    EXPECT_EQ(JpegEncoder(page.data(), &stream, &ni, &size, &status), SS_SUCCESS);
    if (stream) stream_.assign(static_cast<uint8_t*>(stream), static_cast<uint8_t*>(stream) + size);
    FreeMemory(stream);
}

int NextJobId::Take() const
{
    NIDATA ni{};
    ni.OutImage.OutMode = kModeGray;
    ni.OutImage.Jpeg.JPEGDecodeLines = 16;
    uint64_t size = stream_.size();
    void* strip = nullptr;
    int64_t status = 0;
    JpegDecoder(stream_.data(), &strip, &ni, &size, &status);
    const int id = ni.OutImage.InternalUse;
    FreeMemory(strip);
    JpegDecoder(nullptr, nullptr, &ni, nullptr, &status);
    return id;
}

}  // namespace hostile
