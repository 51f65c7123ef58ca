// The JPEG exports' debug dumps, named by page: the encoder's raster (whatever the
// record's JPEG bit says), the decoder's stream and its whole decoded raster.
#include <cstring>

#include "imagelib/services/result_codes.h"
#include "veltro/jpeg_exports.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

class JpegExportDumpTest : public LibraryStateTest {};

TEST_F(JpegExportDumpTest, EncodeAndDecodeDumpByPage)
{
    LogInto(kDebugImages | 1);
    uint8_t raster[16 * 16];
    for (size_t i = 0; i < sizeof(raster); ++i) raster[i] = uint8_t(i * 7);
    NIDATA ni;
    std::memset(&ni, 0, sizeof(ni));
    ni.InImage.ScanMode = kModeJpegFlag | kModeGray;  // a JPEG page, handed over as a raster
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = ni.InImage.Line = ni.InImage.BytesPerLine = 16;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.InImage.CurPages = 10007;
    ni.OutImage.Gray.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = 0x2A;
    void* stream = nullptr;
    uint64_t size = 0;
    int64_t status = 99;
    ASSERT_EQ(JpegEncoder(raster, &stream, &ni, &size, &status), SS_SUCCESS);
    EXPECT_EQ(status, ERR_NONE);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(folder.read("KZJPGEN_0007_pSrc.tif").size(), 168u + sizeof(raster));

    NIDATA decoded;
    std::memset(&decoded, 0, sizeof(decoded));
    decoded.InImage.ScanMode = kModeJpegFlag;
    decoded.InImage.CurPages = 8;
    void* pixels = nullptr;
    ASSERT_EQ(JpegDecoder(stream, &pixels, &decoded, &size, &status), SS_SUCCESS);
    EXPECT_EQ(+decoded.OutImage.ImageWidth, 16u);
    EXPECT_EQ(+decoded.InImage.ScanMode, unsigned(kModeJpegFlag | kModeGray));
    EXPECT_EQ(folder.read("KZJpegDecoder_0008_pSrc.jpg").size(), size);
    EXPECT_EQ(folder.read("KZJPGDE_0008_pDes.tif").size(), 168u + sizeof(raster));
    FreeMemory(pixels);
    FreeMemory(stream);
}

}  // namespace
