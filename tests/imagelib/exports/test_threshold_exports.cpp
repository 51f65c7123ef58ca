// lThreshold and the code and special-paper exports: argument checks, their codes,
// and the backend's in-place call.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/blankpage/g4_encoder.h"
#include "imagelib/cleanup/barcode_param.h"
#include "veltro/code_exports.h"
#include "veltro/form_and_book_exports.h"
#include "veltro/threshold_exports.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"

namespace {

// Calls the threshold, barcode, patch-code, book and continuous-form exports on small synthetic
// pages and checks the return code, the status and what lands in the caller's buffers. grayPage
// fills the record and stripes draws pixels to go with it, so a threshold test gives both the same
// width and height. The refusal tests then spoil a field or pass a null. Where output is compared,
// a plain lineart call made first supplies the reference. A block the library hands out goes back
// through FreeMemory.
NIDATA grayPage(uint32_t w, uint32_t h)
{
    NIDATA ni{};
    ni.InImage.ScanMode = kModeGray;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    ni.InImage.BytesPerLine = w;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = 1;
    ni.OutImage.BW.DyThreshold = 20;
    // The division drops the remainder, so a 300-pixel page gets 37 bytes a row and its lineart
    // comes out 37 * 8 = 296 pixels wide. Output buffers in the tests are sized by the same
    // division.
    ni.OutImage.BW.BytesPerLine = uint16_t(w / 8);
    return ni;
}

// Paper is 220 and ink 30, in pairs of rows nine apart and runs of 8 pixels out of 13. At 300 by
// 120 the pairs start at rows 20, 29 and so on to 92, and the first run covers x 13 to 20. The
// subtractions are unsigned: h below 20 or w below 10 would wrap the loop bounds.
std::vector<uint8_t> stripes(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> g(size_t(w) * h, 220);
    for (uint32_t y = 20; y < h - 20; y += 9)
        for (uint32_t x = 10; x < w - 10; ++x)
            if (x % 13 < 8)
                g[size_t(y) * w + x] = g[size_t(y + 1) * w + x] = 30;
    return g;
}

TEST(ThresholdExport, BackendInPlaceCallMatchesSeparateBuffer)
{
    const std::vector<uint8_t> page = stripes(300, 120);
    std::vector<uint8_t> out(size_t(300 / 8) * 120);
    void* dst = out.data();
    NIDATA a = grayPage(300, 120);
    // Starts non-zero, so the check for 0 shows that the call wrote it.
    int64_t status = 7;
    ASSERT_EQ(lThreshold(page.data(), &dst, &a, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    // The unary plus makes a temporary of the value, so the macro's reference parameter does not
    // bind to the record's own member.
    EXPECT_EQ(+a.OutImage.ImageWidth, 296u);
    EXPECT_EQ(+a.OutImage.ImageHeight, 120u);

    std::vector<uint8_t> shared = page;
    // Source and destination are now the same memory. A 1-bit row takes 37 bytes against 300 for a
    // gray one, so the result fits in the front of the page.
    void* same = shared.data();
    NIDATA b = grayPage(300, 120);
    ASSERT_EQ(lThreshold(shared.data(), &same, &b, nullptr, &status), 0);
    EXPECT_EQ(same, shared.data());
    // Compares the 37 * 120 = 4440 bytes of lineart; the rest of the 36000-byte page is left out
    // of the comparison.
    EXPECT_TRUE(std::equal(out.begin(), out.end(), shared.begin()));
    // Ink rows come out black, paper white.
    EXPECT_EQ(out[5], 0xFF);
    // Byte 2 of row 20 holds pixels 16 to 23, and the first run inks 16 to 20 of them. Ink is a 0
    // bit, so the byte cannot be 0xFF.
    EXPECT_NE(out[20 * 37 + 2], 0xFF);
}

TEST(ThresholdExport, GroupFourOutputReplacesTheCallersBlock)
{
    const std::vector<uint8_t> page = stripes(300, 120);
    std::vector<uint8_t> raw(size_t(300 / 8) * 120);
    void* dst = raw.data();
    NIDATA plain = grayPage(300, 120);
    int64_t status = 7;
    ASSERT_EQ(lThreshold(page.data(), &dst, &plain, nullptr, &status), 0);
    // Encoding the plain result separately gives the expected code, so the loop below tests the
    // export's compression, header and size fields against the same picture.
    const std::vector<uint8_t> code = EncodeG4(raw.data(), 296, 120, 37);

    for (uint8_t form : {1, 2}) {
        NIDATA ni = grayPage(300, 120);
        ni.OutImage.BW.Compression = form;
        // This block must come from the library's allocator, because the call releases it and
        // stores another pointer in out. A vector's storage, which serves the uncompressed calls,
        // would not do.
        void* block = AllocateMemory(nullptr, raw.size(), 0);
        void* out = block;
        ASSERT_EQ(lThreshold(page.data(), &out, &ni, nullptr, &status), 0);
        EXPECT_EQ(status, 0);
        ASSERT_NE(out, block);  // the 1-bit block went back to the library
        // Form 1 puts a 168-byte TIFF header before the code; form 2 is the bare code.
        const size_t header = form == 1 ? 168 : 0;
        // The length is split over three bytes, so 0, 2 and 16 would mean 2 * 256 + 16 = 528. It
        // counts the header too.
        const uint32_t size = uint32_t(ni.OutImage.BW.G4SizeHighByte) << 16 |
                              uint32_t(ni.OutImage.BW.G4SizeMedianByte) << 8 | ni.OutImage.BW.G4SizeLowByte;
        EXPECT_EQ(size, header + code.size());
        const uint8_t* bytes = static_cast<const uint8_t*>(out);
        if (form == 1) {
            EXPECT_EQ(bytes[0], 'I');
            EXPECT_EQ(bytes[2], 42);
        }
        EXPECT_TRUE(std::equal(code.begin(), code.end(), bytes + header)) << int(form);
        FreeMemory(out);
    }
}

TEST(ThresholdExport, RefusedCalls)
{
    const std::vector<uint8_t> page = stripes(64, 64);
    std::vector<uint8_t> out(8 * 64);
    // change spoils a field of an otherwise good record and is null where the fault is a pointer
    // argument. The return code is the coarser answer: the lineart and no-gray-bit cases share
    // SS_BITSUNSUPPORTED and differ only in status.
    struct Case {
        const char* name;
        void (*change)(NIDATA&);
        bool noSrc, noDes;
        int64_t msg, status;
    } cases[] = {
        {"no source", nullptr, true, false, SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER},
        {"no destination", nullptr, false, true, SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER},
        {"lineart input", [](NIDATA& n) { n.InImage.ScanMode = 0x81; }, false, false, SS_BITSUNSUPPORTED, ERR_BADSCANMODE},
        {"no gray bit", [](NIDATA& n) { n.InImage.ScanMode = 0x20; }, false, false, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
        {"32 samples", [](NIDATA& n) { n.InImage.SamplePerPixel = 4; }, false, false, SS_NOTSUPPORT, ERR_BITSUNSUPPORTED},
    };
    for (const Case& c : cases) {
        NIDATA ni = grayPage(64, 64);
        if (c.change)
            c.change(ni);
        // The slot's address is still passed; it is the pointer inside it that is null. lThreshold
        // refuses that instead of allocating a block, unlike PatchCode below.
        void* dst = c.noDes ? nullptr : out.data();
        int64_t status = 0;
        EXPECT_EQ(lThreshold(c.noSrc ? nullptr : page.data(), &dst, &ni, nullptr, &status), c.msg) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
    void* dst = out.data();
    int64_t status = 0;
    EXPECT_EQ(lThreshold(page.data(), &dst, nullptr, nullptr, &status), SS_BITSUNSUPPORTED);
    EXPECT_EQ(status, ERR_NULLDESCRIPTOR);
    NIDATA ni = grayPage(64, 64);
    // With nowhere to write a status, the return code is the only sign of the refusal.
    EXPECT_EQ(lThreshold(page.data(), &dst, &ni, nullptr, nullptr), SS_BITSUNSUPPORTED);
}

// Lineart is all the export makes: a zeroed OutMode asks for it, a gray or colour
// OutMode is refused instead of answered with success and an unwritten buffer.
TEST(ThresholdExport, OutModeWithoutTheLineartBit)
{
    const std::vector<uint8_t> page = stripes(300, 120);
    const size_t size = size_t(300 / 8) * 120;
    std::vector<uint8_t> lineart(size);
    void* dst = lineart.data();
    NIDATA ref = grayPage(300, 120);
    int64_t status = 0;
    ASSERT_EQ(lThreshold(page.data(), &dst, &ref, nullptr, &status), 0);
    const struct {
        uint16_t outMode;
        int64_t msg, status;
    } cases[] = {{0, SS_SUCCESS, ERR_NONE}, {2, SS_NOTSUPPORT, ERR_NOTSUPPORT}, {4, SS_NOTSUPPORT, ERR_NOTSUPPORT}};
    for (const auto& c : cases) {
        NIDATA ni = grayPage(300, 120);
        ni.OutImage.OutMode = c.outMode;
        // The 0x5A fill makes a write by a refused call visible.
        std::vector<uint8_t> out(size, 0x5A);
        void* p = out.data();
        EXPECT_EQ(lThreshold(page.data(), &p, &ni, nullptr, &status), c.msg) << c.outMode;
        EXPECT_EQ(status, c.status) << c.outMode;
        if (c.msg == SS_SUCCESS) {
            EXPECT_EQ(out, lineart);
            // A zeroed mode is written back as 1, so the record tells the caller what was made.
            EXPECT_EQ(ni.OutImage.OutMode, 1);
        } else {
            EXPECT_EQ(out, std::vector<uint8_t>(size, 0x5A)) << c.outMode;
        }
    }
}

TEST(CodeExports, BarcodeSearchSizeMustFitThePage)
{
    const std::vector<uint8_t> page(100 * 50, 255);
    const uint8_t* px = page.data();
    NIDATA ni = grayPage(100, 50);
    void* list = nullptr;
    // A width of 100 passes on the 100 by 50 page, so the limit includes the page's own size,
    // while 51 lines is one too many. -1 is accepted as a size, -2 is not.
    struct Case {
        int32_t pixel, line;
        int64_t msg, status;
    } cases[] = {{100, -1, SS_SUCCESS, ERR_NONE},  // no recogniser installed: no result
                 {-1, 51, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA},
                 {-2, 10, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA}};
    for (const Case& c : cases) {
        BarcodeParam p{0, 0, c.pixel, c.line, 0, 0};
        int64_t status = 0;
        EXPECT_EQ(BarcodeDetection(px, &list, &ni, &p, &status), c.msg) << c.pixel << "x" << c.line;
        EXPECT_EQ(status, c.status);
    }
    BarcodeParam p{0, 0, -1, -1, 0, 0};
    int64_t status = 0;
    EXPECT_EQ(BarcodeDetection(nullptr, &list, &ni, &p, &status), SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(BarcodeDetection(px, nullptr, &ni, &p, &status), SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(BarcodeDetection(px, &list, &ni, nullptr, &status), SS_BITSUNSUPPORTED);
    EXPECT_EQ(list, nullptr);
}

TEST(CodeExports, PatchCodeCreateOrRead)
{
    NIDATA ni = grayPage(10, 10);
    int64_t status = 0;
    // The type is passed by pointer and selects the direction, which decides whether the source or
    // the destination is required.
    int64_t type = -1024;  // not a patch-code type: reads
    EXPECT_EQ(PatchCode(nullptr, nullptr, &ni, &type, &status), SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(status, ERR_ILLEGALINPUTBUFFER);
    type = -1030;  // creates: needs pDes, not pSrc
    EXPECT_EQ(PatchCode(nullptr, nullptr, &ni, &type, &status), SS_ILLEGALINPUTBUFFER);
    void* out = nullptr;
    EXPECT_EQ(PatchCode(nullptr, &out, &ni, &type, &status), SS_SUCCESS);
    EXPECT_EQ(status, -1024);  // too small for a sheet: allocated, not drawn
    EXPECT_NE(out, nullptr);
    FreeMemory(out);
    EXPECT_EQ(PatchCode(nullptr, &out, nullptr, &type, &status), SS_BITSUNSUPPORTED);
    EXPECT_EQ(status, ERR_NULLDESCRIPTOR);
}

// A sheet too small for the bars, in a block the library makes: handed out blank, not
// as the heap held it.
TEST(CodeExports, PatchCodeTooSmallGivesABlankSheet)
{
    NIDATA ni = grayPage(10, 10);
    int64_t status = 0, type = -1025;
    void* out = nullptr;
    EXPECT_EQ(PatchCode(nullptr, &out, &ni, &type, &status), SS_SUCCESS);
    EXPECT_EQ(status, -1024);
    ASSERT_NE(out, nullptr);
    const auto* sheet = static_cast<const uint8_t*>(out);
    // 10 by 10 pixels at one byte each make 100 bytes, and 0xFF is white.
    EXPECT_EQ(std::vector<uint8_t>(sheet, sheet + 100), std::vector<uint8_t>(100, 0xFF));
    FreeMemory(out);
}

TEST(SpecialPaperExports, ChecksAndResets)
{
    // Four bytes stand for a record of 10 by 10, so a case added here that gets as far as the
    // pixels needs a full page.
    const uint8_t px[4] = {};
    void* out = nullptr;
    int64_t status = 0, getImage = 5;
    EXPECT_EQ(BookScanCorrection(px, &out, nullptr, nullptr, nullptr), SS_BITSUNSUPPORTED);
    NIDATA ni = grayPage(10, 10);
    ni.InImage.BitsPerPixel = 32;
    EXPECT_EQ(BookScanCorrection(px, &out, &ni, nullptr, &status), SS_BITSUNSUPPORTED);
    EXPECT_EQ(status, ERR_BITSUNSUPPORTED);
    // The depth is still 32, yet the status now names the scan mode: that check comes before the
    // one on depth.
    ni.InImage.ScanMode = kModeBW;
    EXPECT_EQ(BookScanCorrection(px, &out, &ni, nullptr, &status), SS_BITSUNSUPPORTED);
    EXPECT_EQ(status, ERR_BADSCANMODE);

    ni = grayPage(10, 10);
    // Stale values in the width and in getImage show that even a refused call resets both to 0.
    ni.OutImage.ImageWidth = 9;
    ni.InImage.ScanMode = 0x84;
    EXPECT_EQ(ContFormPaper(px, &out, &ni, &getImage, &status, 0, 0, 0, 0, 0), SS_NOTSUPPORT);
    EXPECT_EQ(status, ERR_ILLEGALDATA);
    EXPECT_EQ(+ni.OutImage.ImageWidth, 0u);
    EXPECT_EQ(getImage, 0);
    ni.InImage.ScanMode = kModeGray;
    // A missing destination, or missing everything but the status, returns 0 here and is not
    // treated as an error.
    EXPECT_EQ(ContFormPaper(px, nullptr, &ni, &getImage, &status, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(ContFormPaper(nullptr, nullptr, nullptr, nullptr, &status, 0, 0, 0, 0, 0), 0);
    // The cutter refuses a page length of 0.
    EXPECT_EQ(ContFormPaper(px, &out, &ni, &getImage, &status, 0, 0, 0, 0, 0), SS_BITSUNSUPPORTED);
    EXPECT_EQ(status, ERR_ILLEGALDATA);
}

}  // namespace
