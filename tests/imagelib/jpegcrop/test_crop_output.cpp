// What the crop jobs' output does with the crop and deskew calls: the content-range
// fallback for long pages and for lack of memory, multi-block pages through the engine
// as one page, the request lines carried from page to page, a change of kind part by
// part, and where the edge clean-up runs.
#include "tests/imagelib/jpegcrop/crop_test_support.h"

#include "veltro/doc_info.h"
#include "imagelib/services/result_codes.h"
#include "veltro/jpeg_crop_exports.h"

#include <vector>

using namespace croptest;
using cropstandin::script;
using cropstandin::seen;

namespace {

struct Output {
    int64_t msg = 0, status = 0, lines = 0;
    uint64_t size = 0;
    jpegtest::LibraryBuffer data;
};

Output cropCall(const void* src, uint64_t srcSize, bool withDes, NIDATA& ni, void* docInfo = nullptr)
{
    Output o;
    void* out = nullptr;
    o.msg = JpegCropEx(src, withDes ? &out : nullptr, &ni, docInfo, &o.size, &o.status, srcSize, &o.lines);
    o.data.reset(static_cast<uint8_t*>(out));
    return o;
}

// A gray page of width x lines at dpi with a dark block in columns [20, 80) and lines
// [top, bottom).
Bytes pageWithBlock(int width, int lines, int top, int bottom)
{
    Bytes page(size_t(width) * lines, 250);
    for (int y = top; y < bottom; ++y)
        for (int x = 20; x < 80; ++x) page[size_t(y) * width + x] = 10;
    return page;
}

// A caller's DocInfo with guard bytes behind it.
struct GuardedDocInfo {
    DocInfo info;
    uint8_t guard[16];
};

class CropOutput : public CropTest {};

TEST_F(CropOutput, LongPagesAndLackOfMemoryFallBackToTheContentRange)
{
    struct Case {
        int inches;
        int64_t engineMsg;
        int64_t status;
        int engineCalls;
    };
    // 45 inches: never the engine; 20 inches: the engine, out of memory.
    for (const Case& c : {Case{45, 0, ERR_NONE, 0}, Case{20, SS_LOWMEMORY, ERR_CROPBYCONTENTRANGE, 1}}) {
        SCOPED_TRACE(c.inches);
        cropstandin::reset();
        script().msg = c.engineMsg;
        script().status = ERR_LOWMEMORY;
        const int dpi = 50, lines = c.inches * dpi;
        const Bytes page = pageWithBlock(100, lines, 300, 800);
        NIDATA ni = pageRecord(8, false, 100, lines, dpi);
        ni.OutImage.AutoCrop = 1;
        GuardedDocInfo doc;
        std::memset(&doc, 0xAB, sizeof doc);
        doc.info.SkewedAngle = 9.0f;
        const GuardedDocInfo before = doc;
        Output o = cropCall(page.data(), 0, true, ni, &doc.info);
        ASSERT_EQ(o.msg, 0);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(seen().deskewCrop, c.engineCalls);
        EXPECT_EQ(ni.OutImage.InternalUse, 0);
        EXPECT_GE(uint32_t(ni.OutImage.ImageHeight), 500u);
        EXPECT_LE(uint32_t(ni.OutImage.ImageHeight), 504u);
        EXPECT_EQ(o.lines, int64_t(ni.OutImage.ImageHeight));
        EXPECT_EQ(o.data.get()[size_t(2) * ni.OutImage.ImageWidth + 40], 10);
        EXPECT_EQ(doc.info.SkewedAngle, 0.0f);
        EXPECT_EQ(doc.info.BadPixelsCount, before.info.BadPixelsCount);
        EXPECT_EQ(std::memcmp(doc.guard, before.guard, sizeof doc.guard), 0);
    }
}

TEST_F(CropOutput, SeveralJfifBlocksGoThroughTheEngineAsOnePage)
{
    const Image page = jpegtest::makePicture(96, 896, 1);
    NIDATA ni = pageRecord(8, true);
    ni.OutImage.AutoCrop = 1;
    script().cropWidth = 80;
    script().cropHeight = 700;
    int y = 0;
    for (int h : {128, 256, 512}) {
        const Bytes s = encodeLines(page, y, h);
        ASSERT_EQ(cropCall(s.data(), s.size(), false, ni).msg, 0);
        y += h;
    }
    ASSERT_EQ(jpgKZJobOf(ni.OutImage.InternalUse)->nImageStripNum, 3);
    DocInfo info{};
    Output o = cropCall(nullptr, 0, true, ni, &info);
    ASSERT_EQ(o.msg, 0);
    EXPECT_EQ(o.status, ERR_NONE);
    EXPECT_EQ(seen().deskewCrop, 1);
    EXPECT_EQ(seen().pageLines, 896);
    EXPECT_EQ(o.lines, 700);
    EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), 80u);
    EXPECT_EQ(info.SkewedAngle, 1.5f);
    EXPECT_EQ(seen().edgeCleanup, 0);
}

TEST_F(CropOutput, RequestLinesCarryToTheSidesNextPage)
{
    struct Case {
        int scanType, curPages;
        int64_t engineLines;
    };
    // The front takes 40 lines of its next strip each page; the rear has its own count;
    // the first page of a job starts clean.
    const Case cases[] = {{1, 1, 300}, {1, 2, 260}, {3, 3, 300}, {1, 4, 260}, {1, 1, 300}};
    const Bytes page(size_t(64) * 300, 200), request(size_t(64) * 100, 200);
    script().wantLines = 40;
    for (const Case& c : cases) {
        NIDATA ni = pageRecord(8, false, 64, 300, 100);
        ni.InImage.ScanType = uint8_t(c.scanType);
        ni.InImage.CurPages = uint16_t(c.curPages);
        ni.OutImage.AutoCrop = 1;
        void* out = nullptr;
        uint64_t size = 0;
        int64_t status = 0, lines = 0;
        ASSERT_EQ(JpegCropContEx(page.data(), &out, &ni, nullptr, &size, &status, 0, request.data(), 0, 100, &lines),
                  0);
        FreeMemory(out);
        EXPECT_EQ(seen().pageLines, c.engineLines) << c.scanType << " " << c.curPages;
        EXPECT_EQ(seen().offeredLines, 40);
    }
}

TEST_F(CropOutput, ChangeOfKindComesPartByPart)
{
    const Image page = jpegtest::makePicture(96, 896, 3);
    NIDATA ni = pageRecord(24, true);
    int y = 0;
    for (int h : {128, 256, 512}) {
        const Bytes s = encodeLines(page, y, h);
        ASSERT_EQ(cropCall(s.data(), s.size(), false, ni).msg, 0);
        y += h;
    }
    const JPGCrop& job = *jpgKZJobOf(ni.OutImage.InternalUse);
    std::vector<Image> blocks;
    for (JpgImage* b = job.pFirst; b; b = b->pNext) blocks.push_back(decode(b->pMemory, uint64_t(b->nImageSize)));
    const int64_t statuses[] = {ERR_MORESTRIPS, ERR_MORESTRIPS, ERR_NONE};
    for (int i = 0; i < 3; ++i) {
        Output o = cropCall(nullptr, 0, true, ni);
        ASSERT_EQ(o.msg, 0);
        EXPECT_EQ(o.status, statuses[i]);
        ASSERT_EQ(o.lines, blocks[size_t(i)].height);
        EXPECT_EQ(uint32_t(ni.OutImage.ImageHeight), 896u);
        EXPECT_EQ(Bytes(o.data.get(), o.data.get() + blocks[size_t(i)].pixels.size()), blocks[size_t(i)].pixels);
    }
    EXPECT_EQ(seen().deskewCrop, 0);
}

TEST_F(CropOutput, EdgeCleanupOnlyAfterACopyOrTheFallback)
{
    struct Case {
        uint8_t autoCrop;
        int64_t engineMsg;
        int cleanups;
    };
    // A plain copy, the engine's crop, the fallback for lack of memory.
    for (const Case& c : {Case{0, 0, 1}, Case{1, 0, 0}, Case{1, SS_LOWMEMORY, 1}}) {
        cropstandin::reset();
        script().msg = c.engineMsg;
        const Bytes page = pageWithBlock(100, 200, 50, 150);
        NIDATA ni = pageRecord(8, false, 100, 200, 100);
        ni.OutImage.AutoCrop = c.autoCrop;
        ni.OutImage.EdgeCleanup = 1;
        Output o = cropCall(page.data(), 0, true, ni);
        ASSERT_EQ(o.msg, 0);
        EXPECT_EQ(seen().edgeCleanup, c.cleanups) << int(c.autoCrop) << " " << c.engineMsg;
    }
}

}  // namespace
