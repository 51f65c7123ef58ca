// A JPEG stream cut in the middle is decoded as far as it goes and answered as damaged
// data; the lines it cannot give are white, never what the buffer held, and the byte no
// colour goes to in a 4-byte pixel keeps what a decode leaves there.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagelib/services/result_codes.h"
#include "veltro/jpeg_exports.h"
#include "tests/imagelib/exports/interface_test_support.h"
#include "tests/imagelib/exports/jpeg_test_stream.h"

namespace {

constexpr uint8_t kMarker = 0xEE;  // what the application's allocator leaves in a block
constexpr uint8_t kCallerFill = 0x5A;
constexpr uint32_t kSide = 64;

void* MarkedAlloc(size_t size)
{
    void* p = std::malloc(size);
    if (p) std::memset(p, kMarker, size);
    return p;
}
void* MarkedRealloc(void* p, size_t size) { return std::realloc(p, size); }
size_t NoUsableSize(void*) { return 0; }

struct Layout {
    const char* name;
    uint8_t scanMode, bits, outMode;
    int outBytes;  // per pixel
    int padAt;     // index of the byte no colour goes to, -1 for none
};

class CutJpegStream : public LibraryStateTest, public ::testing::WithParamInterface<Layout> {
protected:
    // A mid-grey picture whose levels stay far from the marker and from white.
    std::vector<uint8_t> CutStream()
    {
        const Layout& l = GetParam();
        const uint32_t samples = l.bits / 8;
        std::vector<uint8_t> page(size_t(kSide) * kSide * samples);
        for (size_t i = 0; i < page.size(); ++i) {
            const size_t pixel = i / samples;
            page[i] = uint8_t(60 + (pixel % kSide + pixel / kSide + i % samples * 20) % 64);
        }
        std::vector<uint8_t> s = EncodedTestStream(page, kSide, kSide, l.scanMode, l.bits);
        EXPECT_FALSE(s.empty());
        // Cut halfway through the scan data.
        size_t scan = 0;
        while (scan + 1 < s.size() && !(s[scan] == 0xFF && s[scan + 1] == 0xDA)) ++scan;
        s.resize(scan + (s.size() - scan) / 2);
        return s;
    }

    // Decodes the stream into *raster (allocated by the library when NULL).
    void Decode(std::vector<uint8_t>& s, void** raster, NIDATA& ni)
    {
        ni = NIDATA{};
        ni.InImage.ScanMode = kModeJpegFlag;
        ni.OutImage.OutMode = GetParam().outMode;
        uint64_t size = s.size();
        int64_t status = 0;
        EXPECT_EQ(JpegDecoder(s.data(), raster, &ni, &size, &status), SS_SUCCESS);
        EXPECT_EQ(status, ERR_ILLEGALDATA);
        ASSERT_NE(*raster, nullptr);
        ASSERT_EQ(ni.InImage.BytesPerLine, kSide * uint32_t(GetParam().outBytes));
    }

    bool IsPad(size_t byteInLine) const
    {
        const Layout& l = GetParam();
        return l.padAt >= 0 && int(byteInLine % size_t(l.outBytes)) == l.padAt;
    }

    // The first line whose colour bytes are all white; every line below it must be too,
    // and the cut must leave some lines decoded and some not.
    uint32_t FirstWhiteLine(const uint8_t* raster, uint32_t bpl)
    {
        uint32_t first = kSide;
        for (uint32_t y = 0; y < kSide; ++y) {
            bool white = true;
            for (uint32_t i = 0; i < bpl; ++i) white &= IsPad(i) || raster[size_t(y) * bpl + i] == 0xFF;
            if (white && first == kSide) first = y;
            if (!white) {
                EXPECT_EQ(first, kSide) << "line " << y << " below the white line " << first;
            }
        }
        EXPECT_GT(first, 0u);
        EXPECT_LT(first, kSide);
        return first;
    }
};

TEST_P(CutJpegStream, LinesPastTheCutAreWhiteInTheLibrarysBlock)
{
    ASSERT_EQ(SetAllocFunctions(MarkedAlloc, std::free, MarkedRealloc, NoUsableSize), 1);
    std::vector<uint8_t> s = CutStream();
    void* raster = nullptr;
    NIDATA ni;
    Decode(s, &raster, ni);
    if (!raster) return;
    const auto* px = static_cast<const uint8_t*>(raster);
    const uint32_t bpl = ni.InImage.BytesPerLine;
    FirstWhiteLine(px, bpl);
    for (size_t i = 0; i < size_t(bpl) * kSide; ++i) EXPECT_NE(px[i], kMarker) << "byte " << i;
    FreeMemory(raster);
}

TEST_P(CutJpegStream, TheCallersPadBytesStay)
{
    std::vector<uint8_t> s = CutStream();
    const uint32_t bpl = kSide * uint32_t(GetParam().outBytes);
    std::vector<uint8_t> given(size_t(bpl) * kSide, kCallerFill);
    void* raster = given.data();
    NIDATA ni;
    Decode(s, &raster, ni);
    // The MCU row the stream ran out in holds some decoded samples; the rows below hold
    // none, and there the decode leaves the caller's bytes.
    const uint32_t untouched = FirstWhiteLine(given.data(), bpl) + 16;
    EXPECT_LT(untouched, kSide);
    for (uint32_t y = untouched; y < kSide; ++y) {
        for (uint32_t i = 0; i < bpl; ++i) {
            if (!IsPad(i)) continue;
            EXPECT_EQ(given[size_t(y) * bpl + i], kCallerFill) << "line " << y << " byte " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CutJpegStream,
                         ::testing::Values(Layout{"gray8", kModeGray, 8, kModeGray, 1, -1},
                                           Layout{"rgb24", kModeRGB, 24, kModeRGB, 3, -1},
                                           Layout{"rgbx32", kModeRGB, 24, kModeRGBPad, 4, 3},
                                           Layout{"xrgb32", kModeRGB, 24, kModePadRGB, 4, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
