// The JPEG crop exports' output block: an earlier output of the library and a caller's
// block of the stated size written again, a smaller block of the library refused
// untouched, the page itself written no further than its rows, and *pDes as given after a
// failed call.
#include "tests/imagelib/jpegcrop/crop_test_support.h"
#include "tests/exports_hostile/guarded_block.h"

#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"
#include "veltro/jpeg_crop_exports.h"

#include <cstring>

using namespace croptest;

namespace {

struct Answer {
    int64_t msg = 0, status = 0, lines = 0;
    uint64_t size = 0;
};

// The four exports, each given the whole page and pDes in one call.
using WholePageCall = Answer (*)(const void* src, void** des, NIDATA& ni, uint64_t srcSize);

struct Export {
    const char* name;
    WholePageCall call;
};

const Export kExports[] = {
    {"JpegCrop",
     [](const void* s, void** d, NIDATA& ni, uint64_t n) {
         Answer a;
         a.msg = JpegCrop(s, d, &ni, &a.size, &a.status, n, &a.lines);
         return a;
     }},
    {"JpegCropEx",
     [](const void* s, void** d, NIDATA& ni, uint64_t n) {
         Answer a;
         a.msg = JpegCropEx(s, d, &ni, nullptr, &a.size, &a.status, n, &a.lines);
         return a;
     }},
    {"JpegCropCont",
     [](const void* s, void** d, NIDATA& ni, uint64_t n) {
         Answer a;
         a.msg = JpegCropCont(s, d, &ni, &a.size, &a.status, n, nullptr, 0, 0, &a.lines);
         return a;
     }},
    {"JpegCropContEx",
     [](const void* s, void** d, NIDATA& ni, uint64_t n) {
         Answer a;
         a.msg = JpegCropContEx(s, d, &ni, nullptr, &a.size, &a.status, n, nullptr, 0, 0, &a.lines);
         return a;
     }},
};

constexpr int kWidth = 40, kLines = 30;

// The output's bytes: the JFIF stream, or rasterBytes of a raster.
Bytes bytesOf(const void* out, const Answer& a, uint64_t rasterBytes)
{
    const auto* p = static_cast<const uint8_t*>(out);
    return Bytes(p, p + (a.size ? a.size : rasterBytes));
}

class CropExportBlocks : public CropTest {};

// A block the library handed out earlier, and a caller's block of the stated size (the
// page at the output's depth), are written again when they hold the output; a smaller
// block of the library, and an output larger than the stated size, are refused with
// the block untouched and the page's job released.
TEST_F(CropExportBlocks, EarlierOutputAndCallersBlockAreWrittenSmallerBlocksRefused)
{
    const Image first = jpegtest::makePicture(kWidth, kLines, 1, 1);
    const Image second = jpegtest::makePicture(kWidth, kLines, 1, 7);
    for (const Export& e : kExports)
        for (bool jfif : {false, true}) {
            SCOPED_TRACE(std::string(e.name) + (jfif ? " JFIF" : " raster"));
            NIDATA ni = pageRecord(8, false, kWidth, kLines);
            if (jfif) askJfifOut(ni, 0x1F);
            const NIDATA record = ni;
            void* out = nullptr;
            ASSERT_EQ(e.call(first.pixels.data(), &out, ni, 0).msg, 0);
            jpegtest::LibraryBuffer earlier(static_cast<uint8_t*>(out));

            ni = record;
            void* fresh = nullptr;
            Answer a = e.call(second.pixels.data(), &fresh, ni, 0);
            ASSERT_EQ(a.msg, 0);
            jpegtest::LibraryBuffer freshOutput(static_cast<uint8_t*>(fresh));
            const Bytes want = bytesOf(fresh, a, second.pixels.size());

            ni = record;
            a = e.call(second.pixels.data(), &out, ni, 0);
            ASSERT_EQ(a.msg, 0);
            EXPECT_EQ(out, earlier.get());
            EXPECT_EQ(bytesOf(out, a, second.pixels.size()), want);

            const auto expectRefused = [&](uint8_t* given, size_t bytes) {
                ni = record;
                out = given;
                a = e.call(second.pixels.data(), &out, ni, 0);
                EXPECT_EQ(a.msg, SS_ILLEGALINPUTBUFFER);
                EXPECT_EQ(a.status, ERR_ILLEGALINPUTBUFFER);
                EXPECT_EQ(out, given);
                EXPECT_EQ(a.size, 0u);
                EXPECT_EQ(a.lines, 0);
                EXPECT_EQ(ni.OutImage.InternalUse, 0);
                EXPECT_EQ(Bytes(given, given + bytes), Bytes(bytes, 0x5A));
            };
            jpegtest::LibraryBuffer small(static_cast<uint8_t*>(AllocateMemory(nullptr, 16, 0)));
            std::memset(small.get(), 0x5A, 16);
            expectRefused(small.get(), 16);

            // Ends at an inaccessible page: nothing is written past the stated size.
            GuardedBlock callers(size_t(kWidth) * kLines, 0x5A);
            if (want.size() > callers.size()) {
                expectRefused(callers.data(), callers.size());
                continue;
            }
            ni = record;
            out = callers.data();
            a = e.call(second.pixels.data(), &out, ni, 0);
            ASSERT_EQ(a.msg, 0);
            EXPECT_EQ(out, callers.data());
            EXPECT_EQ(bytesOf(out, a, second.pixels.size()), want);
        }
}

// A JFIF stream of a tiny page is larger than the page at its depth: a caller's block of
// that size is refused, unwritten.
TEST_F(CropExportBlocks, OutputLargerThanTheStatedSizeIsRefused)
{
    const Image picture = jpegtest::makePicture(8, 8, 1);
    for (const Export& e : kExports) {
        SCOPED_TRACE(e.name);
        NIDATA ni = pageRecord(8, false, 8, 8);
        askJfifOut(ni, 0x1F);
        GuardedBlock callers(64, 0x5A);
        void* out = callers.data();
        const Answer a = e.call(picture.pixels.data(), &out, ni, 0);
        EXPECT_EQ(a.msg, SS_ILLEGALINPUTBUFFER);
        EXPECT_EQ(a.status, ERR_ILLEGALINPUTBUFFER);
        EXPECT_EQ(out, callers.data());
        EXPECT_TRUE(callers.AllBytesAre(0x5A));
    }
}

// A call that fails after its output was made leaves *pDes as the caller gave it: NULL,
// or an earlier block of the library, unwritten.
TEST_F(CropExportBlocks, FailedCallLeavesThePointerAsGiven)
{
    const Image page = jpegtest::makePicture(kWidth, kLines, 1);
    cropstandin::script().edgeMsg = SS_ILLEGALDATA;
    cropstandin::script().edgeStatus = ERR_UNKNOWNFAIL;
    jpegtest::LibraryBuffer earlier(static_cast<uint8_t*>(AllocateMemory(nullptr, page.pixels.size(), 0)));
    std::memset(earlier.get(), 0x5A, page.pixels.size());
    for (const Export& e : kExports)
        for (uint8_t* given : {static_cast<uint8_t*>(nullptr), earlier.get()}) {
            SCOPED_TRACE(std::string(e.name) + (given ? " earlier block" : " NULL"));
            NIDATA ni = pageRecord(8, false, kWidth, kLines);
            ni.OutImage.EdgeCleanup = 1;
            void* out = given;
            const Answer a = e.call(page.pixels.data(), &out, ni, 0);
            EXPECT_EQ(a.msg, SS_ILLEGALDATA);
            EXPECT_EQ(a.status, ERR_UNKNOWNFAIL);
            EXPECT_EQ(out, given);
            if (out != given) FreeMemory(out);
        }
    EXPECT_EQ(Bytes(earlier.get(), earlier.get() + page.pixels.size()), Bytes(page.pixels.size(), 0x5A));
}

// *pDes = the page, in a block that ends at an inaccessible page: an output that needs
// more bytes than the page's rows (32-bit pixels from 24-bit rows; a JFIF stream longer
// than a tiny page) is refused and the page keeps its bytes; one that fits is written
// over the page.
TEST_F(CropExportBlocks, InPlaceOutputIsNeverWrittenPastThePage)
{
    struct Case {
        const char* name;
        int width, lines, bits;
        bool jfif;
        uint8_t outMode;
        bool fits;
    };
    const Case cases[] = {
        {"24 to 32 bits", kWidth, kLines, 24, false, kModeRGBPad, false},
        {"24 to 32 bits, other order", kWidth, kLines, 24, false, kModePadRGB, false},
        {"gray to JFIF, tiny page", 8, 8, 8, true, kModeGray, false},
        {"colour to JFIF", 64, 64, 24, true, kModeRGB, true},
    };
    for (const Export& e : kExports)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(e.name) + ", " + c.name);
            const Image picture = jpegtest::makePicture(c.width, c.lines, c.bits / 8);
            GuardedBlock page(picture.pixels.size());
            std::memcpy(page.data(), picture.pixels.data(), picture.pixels.size());
            NIDATA ni = pageRecord(c.bits, false, c.width, c.lines);
            ni.OutImage.OutMode = c.outMode;
            if (c.jfif) askJfifOut(ni, 0x1F);
            void* out = page.data();
            const Answer a = e.call(page.data(), &out, ni, 0);
            EXPECT_EQ(out, page.data());
            if (!c.fits) {
                EXPECT_EQ(a.msg, SS_ILLEGALINPUTBUFFER);
                EXPECT_EQ(a.status, ERR_ILLEGALINPUTBUFFER);
                EXPECT_EQ(Bytes(page.data(), page.data() + page.size()), picture.pixels) << "the page was written";
                continue;
            }
            ASSERT_EQ(a.msg, 0);
            const uint64_t rasterBytes = uint64_t(c.width) * c.lines * (c.outMode == kModeRGB ? 3 : 4);
            const Bytes got = bytesOf(out, a, rasterBytes);
            if (c.jfif) {
                EXPECT_EQ(decode(got).pixels.size(), picture.pixels.size());
            } else {
                const int pad = c.outMode == kModePadRGB ? 1 : 0;
                for (size_t i = 0; i < size_t(c.width) * c.lines; ++i)
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_EQ(got[i * 4 + pad + ch], picture.pixels[i * 3 + ch]) << i;
            }
        }
}

}  // namespace
