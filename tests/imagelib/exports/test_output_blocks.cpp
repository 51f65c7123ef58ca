// What the exports hand out through *pDes: a caller's block where the export makes one of
// its own is refused (neither freed, grown nor written past), a result in place keeps the
// page's rows, no call answers success with an output it did not write, and the work
// stays in proportion to what the input can hold.
#include <cstring>
#include <functional>
#include <vector>

#include "imagelib/services/result_codes.h"
#include "veltro/cleanup_exports.h"
#include "veltro/colour_exports.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/form_and_book_exports.h"
#include "veltro/jpeg_exports.h"
#include "veltro/merge_two_sides_export.h"
#include "veltro/page_analysis_exports.h"
#include "veltro/page_output_exports.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

NIDATA Page(uint8_t mode, uint8_t bits, uint32_t width, uint32_t lines)
{
    NIDATA ni{};
    ni.InImage.ScanType = 1;
    ni.InImage.ScanMode = mode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.SamplePerPixel = uint8_t(bits <= 8 ? 1 : bits / 8);
    ni.InImage.Pixel = width;
    ni.InImage.Line = lines;
    ni.InImage.BytesPerLine = uint32_t(MinBytesPerLine(width, bits));
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.InImage.BackgroundColor = 255;
    ni.InImage.CurPages = 1;
    return ni;
}

long HalfTurn(const void*, int64_t* angle, long, long, long, long, long, long*, long*, long, long, long, long, long,
              long)
{
    *angle = 23040;
    return 0;
}
long NoCompanion() { return 0; }

class OutputBlocks : public LibraryStateTest {};

// The caller's block is smaller than any output: a write past it, a growth or a release
// of it is caught by the address sanitizer.
TEST_F(OutputBlocks, ACallersBlockIsRefusedWhereTheExportMakesItsOwn)
{
    InstallOrientationHooks(HalfTurn, NoCompanion);
    using Call = std::function<int64_t(const void*, void**, NIDATA*, int64_t*)>;
    const struct Case {
        const char* name;
        uint8_t mode, bits, scanType;
        Call call;
    } cases[] = {
        {"AutoOrientation", kModeGray, 8, 1,
         [](const void* s, void** d, NIDATA* n, int64_t* st) { return AutoOrientation(s, d, n, nullptr, st); }},
        {"DoDespeckle", kModeBW, 1, 1,
         [](const void* s, void** d, NIDATA* n, int64_t* st) { return DoDespeckle(s, d, n, nullptr, st); }},
        {"DeskewCrop flatbed", kModeGray, 8, 0,
         [](const void* s, void** d, NIDATA* n, int64_t* st) { return DeskewCrop(s, d, n, nullptr, st); }},
        // The feeder crops and the JPEG crops write a caller's block of their stated size
        // (output_block_table_test.cpp).
        {"EdgeCleanup edge clean", kModeGray, 8, 1,
         [](const void* s, void** d, NIDATA* n, int64_t* st) {
             n->OutImage.EdgeCleanup = 0x02;
             return EdgeCleanup(s, d, n, nullptr, st);
         }},
        {"EdgeCleanup cut-out", kModeGray, 8, 1,
         [](const void* s, void** d, NIDATA* n, int64_t* st) {
             n->OutImage.EdgeCleanup = 0x04;
             return EdgeCleanup(s, d, n, nullptr, st);
         }},
    };
    for (const Case& c : cases) {
        NIDATA ni = Page(c.mode, c.bits, 64, 48);
        ni.InImage.ScanType = c.scanType;
        ni.OutImage.Merge2Side = 1;
        const Bytes page(size_t(ni.InImage.BytesPerLine) * 48, 200);
        Bytes block(16, 0x5A);
        void* out = block.data();
        int64_t status = 0;
        EXPECT_EQ(c.call(page.data(), &out, &ni, &status), SS_ILLEGALINPUTBUFFER) << c.name;
        EXPECT_EQ(status, ERR_ILLEGALINPUTBUFFER) << c.name;
        EXPECT_EQ(out, block.data()) << c.name;
        EXPECT_EQ(block, Bytes(16, 0x5A)) << c.name;
    }
    InstallOrientationHooks(nullptr, nullptr);
}

// In place on padded rows of a page the library did not allocate: the result is the one
// the same page gives tight, laid into the page's own rows, its padding (the spare bits of
// each row's last byte too) left alone.
TEST_F(OutputBlocks, DespeckleInPlaceKeepsThePagesRows)
{
    constexpr uint32_t kW = 75, kH = 60, kTight = 10, kStride = 13;
    constexpr uint8_t kLastPixels = 0xE0;  // the last byte's 3 pixels; the rest is padding
    Bytes tight(size_t(kTight) * kH), padded(size_t(kStride) * kH, 0x77);
    uint32_t state = 99;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kTight; ++x) {
            state = state * 1103515245u + 12345u;
            padded[y * kStride + x] = tight[y * kTight + x] = uint8_t((state >> 16) | 0xE7);  // white, a few dots
        }
    NIDATA ni = Page(kModeBW, 1, kW, kH);
    ni.OutImage.Noise.ratio = 1;
    ni.OutImage.Noise.dotsNumber = 2;
    ni.OutImage.Noise.isZeroBlack = 1;
    void* expected = nullptr;
    int64_t status = 0;
    ASSERT_EQ(DoDespeckle(tight.data(), &expected, &ni, nullptr, &status), SS_SUCCESS);
    ASSERT_NE(std::memcmp(expected, tight.data(), tight.size()), 0);  // the dots were removed

    ni.InImage.BytesPerLine = kStride;
    const Bytes before = padded;
    void* out = padded.data();
    ASSERT_EQ(DoDespeckle(padded.data(), &out, &ni, nullptr, &status), SS_SUCCESS);
    EXPECT_EQ(out, padded.data());
    EXPECT_EQ(uint32_t(ni.OutImage.BW.BytesPerLine), kStride);
    for (uint32_t y = 0; y < kH; ++y) {
        const uint8_t* row = &padded[y * kStride];
        const uint8_t* want = static_cast<uint8_t*>(expected) + y * kTight;
        EXPECT_EQ(std::memcmp(row, want, kTight - 1), 0) << y;
        EXPECT_EQ(row[kTight - 1] & kLastPixels, want[kTight - 1] & kLastPixels) << y;
        EXPECT_EQ(row[kTight - 1] & ~kLastPixels, before[y * kStride + kTight - 1] & ~kLastPixels) << y;
        for (uint32_t x = kTight; x < kStride; ++x) ASSERT_EQ(row[x], 0x77) << x << "," << y;
    }
    FreeMemory(expected);
}

// A colour page whose ScanMode names no colour layout would come back one byte a pixel.
TEST_F(OutputBlocks, CropExportsRefuseAColourPageOfNoKnownMode)
{
    const Bytes page(size_t(64) * 48 * 3, 120);
    for (uint8_t mode : {uint8_t(5), uint8_t(6)}) {
        NIDATA ni = Page(mode, 24, 64, 48);
        ni.OutImage.EdgeCleanup = 2;
        void* out = nullptr;
        int64_t status = 0;
        EXPECT_EQ(EdgeCleanup(page.data(), &out, &ni, nullptr, &status), SS_BITSUNSUPPORTED) << int(mode);
        EXPECT_EQ(out, nullptr) << int(mode);
        ni = Page(mode, 24, 64, 48);
        EXPECT_EQ(GetDeskewCropContImage(page.data(), &out, &ni, nullptr, &status, 0), SS_BITSUNSUPPORTED)
            << int(mode);
        EXPECT_EQ(out, nullptr) << int(mode);
    }
}

// A stream of a few hundred bytes declaring a page of 8000 x 8000: refused before a
// raster of the declared size is taken.
TEST_F(OutputBlocks, JpegStreamTooShortForItsDeclaredSizeIsRefused)
{
    Bytes raster(16 * 16, 128);
    NIDATA ni = Page(kModeGray, 8, 16, 16);
    ni.OutImage.Gray.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = 0x2A;
    void* stream = nullptr;
    uint64_t size = 0;
    int64_t status = 0;
    ASSERT_EQ(JpegEncoder(raster.data(), &stream, &ni, &size, &status), SS_SUCCESS);
    Bytes jfif(static_cast<uint8_t*>(stream), static_cast<uint8_t*>(stream) + size);
    FreeMemory(stream);
    size_t sof = 0;
    while (sof + 9 < jfif.size() && !(jfif[sof] == 0xFF && jfif[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 9, jfif.size());
    jfif[sof + 5] = jfif[sof + 7] = 8000 >> 8;  // height, then width, big-endian
    jfif[sof + 6] = jfif[sof + 8] = 8000 & 0xFF;

    NIDATA decoded{};
    decoded.InImage.ScanMode = kModeJpegFlag;
    void* pixels = nullptr;
    size = jfif.size();
    EXPECT_EQ(JpegDecoder(jfif.data(), &pixels, &decoded, &size, &status), SS_ILLEGALDATA);
    EXPECT_EQ(status, ERR_ILLEGALDATA);
    EXPECT_EQ(pixels, nullptr);
    FreeMemory(pixels);
    JpegDecoder(nullptr, nullptr, &decoded, nullptr, &status);
}

// The Exif insertion fails after a successful encode (no Exif record): *pDes is as given,
// NULL or the caller's earlier stream, and the stream made for it is released.
TEST_F(OutputBlocks, FailedExifInsertionLeavesTheBlockAsGiven)
{
    Bytes raster(32 * 16, 128);
    NIDATA ni = Page(kModeGray, 8, 32, 16);
    ni.OutImage.Gray.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = 0x2A;
    NIDATA record = ni;
    void* out = nullptr;
    uint64_t size = 0;
    int64_t status = 0;
    EXPECT_EQ(JpegEncoderEXIF(raster.data(), &out, &record, nullptr, &size, &status), SS_BITSUNSUPPORTED);
    EXPECT_EQ(status, ERR_NULLDESCRIPTOR);
    EXPECT_EQ(out, nullptr);

    record = ni;
    void* earlier = nullptr;
    ASSERT_EQ(JpegEncoder(raster.data(), &earlier, &record, &size, &status), SS_SUCCESS);
    out = earlier;
    record = ni;
    EXPECT_EQ(JpegEncoderEXIF(raster.data(), &out, &record, nullptr, &size, &status), SS_BITSUNSUPPORTED);
    EXPECT_EQ(out, earlier);
    FreeMemory(earlier);  // still the caller's: released once, here
}

// Photo mode with the colour drop and an OutMode that asks no gray: the drop writes no
// gray page, so nothing would be enhanced but what the caller's buffer held.
TEST_F(OutputBlocks, GrayPhotoWithAColourDropNeedsAGrayOutMode)
{
    const Bytes page(size_t(32) * 16 * 3, 90);
    for (uint16_t outMode : {uint16_t(0), uint16_t(1)}) {
        NIDATA ni = Page(kModeRGB, 24, 32, 16);
        ni.OutImage.OutMode = outMode;
        ni.OutImage.Gray.Mode = 1;
        ni.OutImage.Gray.ColorFilter = 4;
        Bytes given(32 * 16, 0x33);
        void* out = given.data();
        int64_t status = 0;
        EXPECT_EQ(GrayQuality(page.data(), &out, &ni, nullptr, &status), SS_NOTSUPPORT) << outMode;
        EXPECT_EQ(status, ERR_NOTSUPPORT) << outMode;
        EXPECT_EQ(given, Bytes(32 * 16, 0x33)) << outMode;
        EXPECT_EQ(+ni.InImage.BitsPerPixel, 24) << outMode;
    }
}

// A row of 1073741825 colour pixels: its stride fits the record's 32 bits but not the
// dropout's; refused before anything is read or taken (the buffer is far shorter).
TEST_F(OutputBlocks, AutomaticDropoutRefusesRowsWiderThanItsStrides)
{
    const Bytes page(64, 200);
    NIDATA ni = Page(kModeRGB, 24, 1073741825u, 1);
    ni.OutImage.OutMode = 2;
    ni.OutImage.Gray.AdvDrop = 0x41;
    ni.OutImage.Gray.ColorFilter = 1;
    void* out = nullptr;
    int64_t status = 0;
    EXPECT_EQ(AdvColorDrop2(page.data(), &out, &ni, nullptr, &status), SS_BITSUNSUPPORTED);
    EXPECT_EQ(status, ERR_BITSUNSUPPORTED);
    EXPECT_EQ(out, nullptr);
}

// With debug images on, the output dump holds what the block holds: the Group 4 block
// byte for byte, and 1-bit rows for an OutMode whose 1-bit bit alone is set.
TEST_F(OutputBlocks, ColourDropDumpsWhatItHandsOut)
{
    constexpr uint32_t kW = 64, kH = 48;
    Bytes page(size_t(kW) * kH * 3, 235);
    for (size_t i = 0; i < page.size(); i += 7) page[i] = 20;
    LogInto(kDebugImages | 1);
    for (uint16_t outMode : {uint16_t(1), uint16_t(5)}) {
        NIDATA ni = Page(kModeRGB, 24, kW, kH);
        ni.InImage.CurPages = outMode;
        ni.OutImage.OutMode = outMode;
        ni.OutImage.BW.BytesPerLine = kW / 8;
        ni.OutImage.BW.ColorFilter = 1;
        ni.OutImage.BW.Compression = outMode == 1 ? 1 : 0;
        void* out = AllocateMemory(nullptr, size_t(kW / 8) * kH, kAllocZeroFill);  // 1-bit rows exactly
        int64_t status = 0;
        ASSERT_EQ(AdvColorDrop(page.data(), &out, &ni, nullptr, &status), SS_SUCCESS) << outMode;
        const std::string name = "AdvColorDrop_000" + std::to_string(outMode) + "_pDes.tif";
        ASSERT_TRUE(folder.exists(name)) << name;
        if (outMode == 1) {
            const NIBWOutput& bw = ni.OutImage.BW;
            const size_t g4 = size_t(bw.G4SizeHighByte) << 16 | size_t(bw.G4SizeMedianByte) << 8 | bw.G4SizeLowByte;
            const std::string dumped = folder.read(name);
            ASSERT_EQ(dumped.size(), g4);
            EXPECT_EQ(std::memcmp(dumped.data(), out, g4), 0);
        }
        FreeMemory(out);
    }
}

}  // namespace

namespace {

// A caller's block of exactly the size the record gives the output (Pixel x Line gray
// bytes, Line rows of BW.BytesPerLine 1-bit bytes), debug images on: no export writes or
// dumps past it, and the automatic dropout, whose 1-bit rows are Pixel / 8 bytes, refuses
// a block sized by a shorter BW.BytesPerLine and leaves it as it was.
TEST_F(OutputBlocks, ACallersBlockOfTheRecordsSizeHoldsTheOutput)
{
    constexpr uint32_t kW = 67, kH = 40;
    Bytes page(size_t(kW) * kH * 3, 210);
    for (size_t i = 0; i < page.size(); i += 5) page[i] = 15, page[i + 1] = 40;
    LogInto(kDebugImages | 1);
    const struct Case {
        const char* name;
        int64_t (*call)(const void*, void**, NIDATA*, void*, int64_t*);
        uint16_t outMode;
        uint8_t bwMode, bytesPerLine, advDrop, grayMode;
        int64_t msg;
    } cases[] = {
        {"AdvColorDrop threshold, short rows", AdvColorDrop, 1, 1, 3, 1, 0, SS_SUCCESS},
        {"AdvColorKeep threshold, short rows", AdvColorKeep, 1, 1, 3, 1, 0, SS_SUCCESS},
        {"AdvColorDrop2 plain, short rows", AdvColorDrop2, 1, 0, 3, 1, 0, SS_SUCCESS},
        {"AdvColorDrop2 plain threshold, long rows", AdvColorDrop2, 1, 1, 12, 1, 0, SS_SUCCESS},
        {"AdvColorDrop2 plain gray", AdvColorDrop2, 2, 0, 0, 1, 0, SS_SUCCESS},
        {"AdvColorDrop2 automatic gray", AdvColorDrop2, 2, 0, 0, 0x41, 0, SS_SUCCESS},
        {"AdvColorDrop2 automatic, rows of Pixel / 8", AdvColorDrop2, 1, 0, kW / 8, 0x41, 0, SS_SUCCESS},
        {"AdvColorDrop2 automatic, short rows", AdvColorDrop2, 1, 0, 3, 0x41, 0, SS_ILLEGALINPUTBUFFER},
        {"GrayQuality document", GrayQuality, 2, 0, 0, 0, 0, SS_SUCCESS},
        {"GrayQuality photo", GrayQuality, 2, 0, 0, 0, 1, SS_SUCCESS},
        {"GrayQuality plain", GrayQuality, 0, 0, 0, 0, 2, SS_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NIDATA ni = Page(kModeRGB, 24, kW, kH);
        NIOutImage& out = ni.OutImage;
        out.OutMode = c.outMode;
        out.BW.Mode = c.bwMode;
        out.BW.BytesPerLine = c.bytesPerLine;
        out.BW.BWThreshold = 128;
        out.BW.ColorFilter = out.Gray.ColorFilter = 1;
        out.BW.AdvDrop = out.Gray.AdvDrop = c.advDrop;
        out.Gray.Mode = c.grayMode;
        const size_t size = c.outMode == 1 ? size_t(c.bytesPerLine) * kH : size_t(kW) * kH;
        void* block = AllocateMemory(nullptr, size, 0);
        std::memset(block, 0x5A, size);
        void* given = block;
        int64_t status = 0;
        EXPECT_EQ(c.call(page.data(), &given, &ni, nullptr, &status), c.msg);
        EXPECT_EQ(given, block);
        if (c.msg == SS_ILLEGALINPUTBUFFER) {
            EXPECT_EQ(status, ERR_ILLEGALINPUTBUFFER);
            EXPECT_EQ(Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size), Bytes(size, 0x5A));
        }
        FreeMemory(block);
    }
}

}  // namespace
