// The JPEG crop exports' calling patterns and the outputs of what they collected: a page
// in strips, a whole page in one call, direct JFIF copies, raster conversions, and a job
// of several blocks handed out block by block.
#include "tests/imagelib/jpegcrop/crop_test_support.h"

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"
#include "veltro/jpeg_crop_exports.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

using namespace croptest;

namespace {

// One call's answers. The data member owns just a buffer the library allocated itself, so a
// caller's own buffer is not released through it.
struct Output {
    int64_t msg = 0, status = 0, lines = 0;
    uint64_t size = 0;
    jpegtest::LibraryBuffer data;
};

// The destination has three forms: withDes false passes a null pointer, so the strip is only
// collected; withDes true with no des lets the library allocate the output; with a des, that
// buffer is offered. The job travels between calls in ni.
Output cropCall(const void* src, uint64_t srcSize, bool withDes, NIDATA& ni, void* docInfo = nullptr,
                uint8_t* des = nullptr)
{
    Output o;
    void* out = des;
    o.msg = JpegCropEx(src, withDes ? &out : nullptr, &ni, docInfo, &o.size, &o.status, srcSize, &o.lines);
    // An unchanged out still points at the caller's buffer, which may be a vector's storage;
    // taking it over would free it twice.
    if (out != des) o.data.reset(static_cast<uint8_t*>(out));
    return o;
}

class CropExports : public CropTest {};

TEST_F(CropExports, StripsAreKeptUntilAnOutputCallReturnsThePage)
{
    const Image page = jpegtest::makePicture(160, 256, 3);
    NIDATA ni = pageRecord(24, true);
    askJfifOut(ni);
    const Bytes a = encodeLines(page, 0, 128), b = encodeLines(page, 128, 128);
    Output first = cropCall(a.data(), a.size(), false, ni);
    EXPECT_EQ(first.msg, 0);
    ASSERT_NE(ni.OutImage.InternalUse, 0);
    // The id is copied because the output call sets InternalUse to 0, and the lookup after it
    // needs the old value to show that the job is gone.
    const uint8_t id = ni.OutImage.InternalUse;
    EXPECT_EQ(jpgKZJobOf(id)->nImageHeight, 128);
    Output last = cropCall(b.data(), b.size(), true, ni);
    ASSERT_EQ(last.msg, 0);
    EXPECT_EQ(last.status, 0);
    EXPECT_EQ(last.lines, 256);
    EXPECT_EQ(ni.OutImage.InternalUse, 0);
    EXPECT_EQ(jpgKZJobOf(id), nullptr);
    const Image out = decode(last.data.get(), last.size);
    EXPECT_EQ(out.height, 256);
    EXPECT_EQ(out.width, 160);
}

// A call that joined its strip and could not hand out the page takes the strip out
// again: given again, it answers the page a job that never failed gives.
TEST_F(CropExports, ACallThatJoinedItsStripAndFailedLeavesThePageAsItWas)
{
    const Image page = jpegtest::makePicture(160, 256, 3);
    const Bytes a = encodeLines(page, 0, 128), b = encodeLines(page, 128, 128);
    // An undisturbed job over the same two strips gives the reference output for the retry.
    NIDATA fresh = pageRecord(24, true);
    askJfifOut(fresh);
    ASSERT_EQ(cropCall(a.data(), a.size(), false, fresh).msg, 0);
    const Output whole = cropCall(b.data(), b.size(), true, fresh);
    ASSERT_EQ(whole.msg, 0);
    NIDATA ni = pageRecord(24, true);
    askJfifOut(ni);
    ASSERT_EQ(cropCall(a.data(), a.size(), false, ni).msg, 0);
    const uint8_t id = ni.OutImage.InternalUse;
    // Sixteen bytes cannot hold the JPEG of a 160 x 256 colour page, so the output call has to
    // refuse. The block comes from AllocateMemory and goes back through FreeMemory.
    auto* small = static_cast<uint8_t*>(AllocateMemory(nullptr, 16, 0));
    Output refused = cropCall(b.data(), b.size(), true, ni, nullptr, small);
    FreeMemory(small);
    EXPECT_EQ(refused.msg, SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(refused.status, ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(ni.OutImage.InternalUse, id);
    // The height is back at 128. Had the second strip stayed in the job, the retry would add it
    // again and make 384 lines of a 256-line page.
    EXPECT_EQ(jpgKZJobOf(id)->nImageHeight, 128);
    const Output again = cropCall(b.data(), b.size(), true, ni);
    ASSERT_EQ(again.msg, 0);
    EXPECT_EQ(again.lines, whole.lines);
    // The sizes must agree before memcmp runs, or it could read beyond the shorter buffer.
    ASSERT_EQ(again.size, whole.size);
    EXPECT_EQ(0, std::memcmp(again.data.get(), whole.data.get(), size_t(whole.size)));
}

TEST_F(CropExports, FlatbedRecordWithMultipleCropBitIsRefused)
{
    const Image page = jpegtest::makePicture(64, 128, 1);
    const Bytes s = encodeLines(page, 0, 128);
    NIDATA ni = pageRecord(8, true);
    ni.InImage.ScanType = 0;
    // It is this bit together with scan type 0 that is refused here, and the refused call must
    // leave no job id in the record.
    ni.OutImage.AutoCrop = 0x80;
    Output o = cropCall(s.data(), s.size(), true, ni);
    EXPECT_EQ(o.msg, SS_NOTSUPPORT);
    EXPECT_EQ(o.status, ERR_ILLEGALDATA);
    EXPECT_EQ(ni.OutImage.InternalUse, 0);
}

TEST_F(CropExports, CompactJfifPageComesBackByteForByte)
{
    const Image page = jpegtest::makePicture(120, 200, 3);
    const Bytes s = encodeLines(page, 0, 200);
    NIDATA ni = pageRecord(24, true);
    askJfifOut(ni);
    // This bit hands out the strip's own data. The page is a single strip, so the output must
    // equal it exactly; decoding and encoding again could alter the bytes.
    ni.OutImage.OutMode |= 0x2000;
    Output o = cropCall(s.data(), s.size(), true, ni);
    ASSERT_EQ(o.msg, 0);
    EXPECT_EQ(Bytes(o.data.get(), o.data.get() + o.size), s);
    EXPECT_EQ(o.lines, 200);
}

// Rows with room for four bytes a pixel hold the widened page in place.
TEST_F(CropExports, RasterWidensToThirtyTwoBitsInPlace)
{
    const int w = 40, h = 30;
    const Image page = jpegtest::makePicture(w, h, 3);
    // A row takes 160 bytes, of which the 40 pixels fill the first 120; the filler marks the 40
    // spare bytes that widening needs.
    Bytes buffer(size_t(w) * h * 4, 0xEE);
    for (int y = 0; y < h; ++y)
        std::memcpy(&buffer[size_t(y) * w * 4], &page.pixels[size_t(y) * w * 3], size_t(w) * 3);
    NIDATA ni = pageRecord(24, false, w, h);
    ni.InImage.BytesPerLine = uint32_t(w * 4);
    ni.OutImage.OutMode = kModeRGBPad;
    // Source and destination are the same memory. Pixel 1 moves from offset 3 to offset 4, so
    // writing pixel 0 as four bytes first would destroy pixel 1's first byte unless it had been
    // read before.
    Output o = cropCall(buffer.data(), 0, true, ni, nullptr, buffer.data());
    ASSERT_EQ(o.msg, 0);
    // An empty data member proves that the call kept the given destination and allocated no other.
    EXPECT_EQ(o.data.get(), nullptr);
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(buffer[size_t(i) * 4 + c], page.pixels[size_t(i) * 3 + c]) << i;
}

TEST_F(CropExports, BlocksAreHandedOutOneByOne)
{
    const Image page = jpegtest::makePicture(96, 896, 1);
    NIDATA ni = pageRecord(8, true);
    askJfifOut(ni);
    ni.OutImage.OutMode |= 0x2000;
    // Rising strip heights start a block each.
    int y = 0;
    for (int h : {128, 256, 512}) {
        const Bytes s = encodeLines(page, y, h);
        ASSERT_EQ(cropCall(s.data(), s.size(), false, ni).msg, 0);
        y += h;
    }
    const uint8_t id = ni.OutImage.InternalUse;
    std::vector<Bytes> blocks;
    // The blocks are copied before anything is handed out, because the job that owns their memory
    // is gone after the last output call.
    for (JpgImage* b = jpgKZJobOf(id)->pFirst; b; b = b->pNext)
        blocks.emplace_back(b->pMemory, b->pMemory + b->nImageSize);
    ASSERT_EQ(blocks.size(), 3u);
    // ERR_MORESTRIPS tells the caller to ask again; ERR_NONE comes with the last block, and the
    // record's job id is then cleared.
    const int64_t statuses[] = {ERR_MORESTRIPS, ERR_MORESTRIPS, ERR_NONE};
    const int64_t heights[] = {128, 256, 512};
    for (int i = 0; i < 3; ++i) {
        Output o = cropCall(nullptr, 0, true, ni);
        ASSERT_EQ(o.msg, 0);
        EXPECT_EQ(o.status, statuses[i]);
        EXPECT_EQ(o.lines, heights[i]);
        EXPECT_EQ(Bytes(o.data.get(), o.data.get() + o.size), blocks[size_t(i)]);
    }
    EXPECT_EQ(ni.OutImage.InternalUse, 0);
}

TEST_F(CropExports, DriverModePassesThePageThroughThatTheLibraryCrops)
{
    const int w = 60, h = 90;
    const Bytes page(size_t(w) * h, 0x40);
    // The scripted crop of 30 x 20 differs from the 60 x 90 page, so the size in the record shows
    // whether the engine's result was used.
    cropstandin::script().cropWidth = 30;
    cropstandin::script().cropHeight = 20;
    struct Case {
        bool driver;
        uint32_t width, height;
        int engineCalls;
    };
    // The order matters: the driver case comes last and leaves its mode on for the calls after the
    // loop.
    for (const Case& c : {Case{false, 30, 20, 1}, Case{true, 60, 90, 0}}) {
        jpgKZSetDriverCropMode(c.driver);
        // The counters add up over calls. Without this reset the library case's one engine call
        // would still be counted in the driver case, which expects none.
        cropstandin::seen() = {};
        NIDATA ni = pageRecord(8, false, w, h, 100);
        ni.OutImage.AutoCrop = 1;
        ni.OutImage.EdgeCleanup = 1;
        Output o = cropCall(page.data(), 0, true, ni);
        ASSERT_EQ(o.msg, 0);
        EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), c.width);
        EXPECT_EQ(uint32_t(ni.OutImage.ImageHeight), c.height);
        EXPECT_EQ(cropstandin::seen().deskewCrop, c.engineCalls);
        EXPECT_EQ(cropstandin::seen().edgeCleanup, 0);
        // The caller's crop and clean-up requests come back as they were set, even in driver mode,
        // where neither is carried out.
        EXPECT_EQ(ni.OutImage.AutoCrop, 1);
        EXPECT_EQ(ni.OutImage.EdgeCleanup, 1);
    }
    // The driver's call without a record releases no job.
    NIDATA ni = pageRecord(8, false, w, h, 100);
    ASSERT_EQ(cropCall(page.data(), 0, false, ni).msg, 0);
    int64_t status = -1;
    // With no record there is no job id to act on, so the call answers success and the strip
    // collected just before is still held.
    EXPECT_EQ(JpegCropEx(nullptr, nullptr, nullptr, nullptr, nullptr, &status, 0, nullptr), 0);
    EXPECT_EQ(status, 0);
    EXPECT_NE(jpgKZJobOf(ni.OutImage.InternalUse)->pFirst, nullptr);
}

TEST_F(CropExports, LongPaddedFourByteRasterComesBackIntact)
{
    // 40 inches at 50 dpi in strips of 400 lines, lines 12 bytes longer than the pixels:
    // the page turns into JPEG batches on the way.
    const int w = 64, h = 2000, strip = 400, stride = w * 4 + 12;
    for (uint8_t mode : {uint8_t(kModeRGBPad), uint8_t(kModePadRGB)}) {
        SCOPED_TRACE(int(mode));
        // With the pad byte in front, a pixel's colours start at its byte 1, otherwise at byte 0;
        // writing and comparing both use this offset.
        const int first = mode == kModePadRGB ? 1 : 0;
        // A line is 64 * 4 + 12 = 268 bytes. The filler stays in the pad bytes and line tails, so
        // reading either as colour would shift the result.
        Bytes page(size_t(stride) * h, 0x55);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &page[size_t(y) * stride + size_t(x) * 4 + first];
                p[0] = uint8_t(40 + x * 2), p[1] = uint8_t(60 + y / 10), p[2] = uint8_t(200 - x);
            }
        NIDATA ni = pageRecord(32, false, w, strip, 50);
        ni.InImage.ScanMode = mode;
        ni.InImage.BytesPerLine = stride;
        for (int y = 0; y < h; y += strip)
            ASSERT_EQ(cropCall(page.data() + size_t(y) * stride, 0, false, ni).msg, 0) << y;
        // The output is asked for as three bytes a pixel without line padding, hence the index (y
        // * w + x) * 3 below, against the padded stride on the input side.
        ni.OutImage.OutMode = kModeRGB;
        Output o = cropCall(nullptr, 0, true, ni);
        ASSERT_EQ(o.msg, 0);
        EXPECT_EQ(o.status, 0);
        ASSERT_EQ(o.lines, h);
        int64_t total = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    total += std::abs(int(o.data.get()[(size_t(y) * w + x) * 3 + c]) -
                                      int(page[size_t(y) * stride + size_t(x) * 4 + first + c]));
        // JPEG is lossy, so the mean difference is bounded instead of each byte. The division
        // drops the remainder: with 384000 colour bytes, a total below 1536000 passes.
        EXPECT_LE(total / (w * h * 3), 3);
    }
}

TEST_F(CropExports, EveryLineOfACallNamesItsExport)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "crop_export_lines";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    SetDebugLevel(kDebugTrace | 1);
    SetDebugPath(folder.c_str());
    const uint8_t strip[4] = {};
    void* out = nullptr;
    int64_t status = -1, lines = 1;
    uint64_t size = 1;
    // A call without a record resets all jobs and still succeeds; its null arguments must appear
    // in the log as (nil).
    EXPECT_EQ(JpegCropContEx(strip, &out, nullptr, nullptr, nullptr, &status, 0, nullptr, 0, 0, nullptr), 0);
    NIDATA ni = pageRecord(8, false, 4, 4, 100);
    EXPECT_EQ(JpegCropEx(nullptr, nullptr, &ni, nullptr, &size, &status, 0, &lines), 0);
    EXPECT_EQ(status, 0);
    // Logging stops before the file is read and its folder removed, so that later calls do not
    // write there.
    SetDebugLevel(0);
    std::stringstream text;
    text << std::ifstream(folder / "DebugLog.Log").rdbuf();
    const std::string log = text.str();
    std::filesystem::remove_all(folder);
    size_t at = 0;
    // The expected text is cut into pieces around what varies from run to run, such as line
    // numbers and addresses.
    for (const char* line :
         {"[crop_exports.cpp:", "] JpegCropContEx In: pSrc=0x", ", pSrcRequest=(nil), pDes=0x",
          ", pNi=(nil), pulDesJFIFSize=(nil), plDesStripHeight=(nil)\n", "] JpegCropContEx Reset all.\n",
          "] JpegCropContEx Out: Msg=0, Status=0\n", "] JpegCropEx In: pSrc=(nil), pDes=(nil), pNi=0x",
          "] JpegCropEx In: pNi->OutImage.OutMode=", "[crop_exports.cpp:",
          "] JpegCropEx Function resets. KZJPGImageId=0\n", "] JpegCropEx Out: Msg=0, Status=0\n"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        // The search goes on from the start of the last match, so the pieces must appear in this
        // order, though neighbours may overlap.
        at = found;
    }
}

}  // namespace
