// Content-range detection and the content-range crop, whole page and part by part.
#include "tests/imagelib/jpegcrop/crop_test_support.h"

#include "imagelib/services/result_codes.h"
#include "imagelib/jpegcrop/content_range.h"
#include "imagelib/jpegcrop/content_range_crop.h"
#include "imagelib/jpeg/jpg_tables.h"

#include <vector>

using namespace croptest;

namespace {

// The expected thresholds equal 0.8 x dpi x half-width with the fraction cut: 151 x 3 x 0.8 =
// 362.4 gives 362. The pair 150 and 151 pins the step of the half-width from 1 to 3.
TEST(ContentRangeSettings, ThresholdsFollowTheResolution)
{
    struct Case {
        int dpi, halfWidth, threshold;
    };
    for (const Case& c : {Case{150, 1, 120}, Case{151, 3, 362}, Case{300, 3, 720}, Case{401, 5, 1604}}) {
        const ContentRangeSettings s = contentRangeSettings(c.dpi, c.dpi);
        EXPECT_EQ(s.halfWidth, c.halfWidth) << c.dpi;
        EXPECT_EQ(s.columnThreshold, c.threshold) << c.dpi;
        EXPECT_EQ(s.lineThreshold, c.threshold) << c.dpi;
        EXPECT_EQ(s.minColumns, c.dpi);
    }
}

// The probe column lies in the gap between the two bands, so its gray is judged against the
// reference without shifting it.
TEST(ContentRangeDetection, BackgroundReferenceFromTheSideBands)
{
    // At 10 dpi the bands are columns [8, 44) and [56, 92) of a 100-column page.
    struct Case {
        int rightBand, probe;
        bool probeIsBackground, rightIsBackground;
    };
    // The accepted distance from the reference is bracketed: 232 is 22 above 210 and passes, 235
    // is 25 above and fails. With a right band of 240 the reference stays 200, so 220 passes,
    // while 225 and the right band itself fail.
    const Case cases[] = {{220, 232, true, true},    // reference (200 + 220) / 2 = 210
                          {220, 235, false, true},
                          {240, 220, true, false},   // bands too far apart: the left mean 200
                          {240, 225, false, false}};
    for (const Case& c : cases) {
        const int w = 100, h = 4;
        Bytes page(size_t(w) * h, 200);
        for (int y = 0; y < h; ++y) {
            for (int x = 56; x < 92; ++x) page[size_t(y * w + x)] = uint8_t(c.rightBand);
            page[size_t(y * w + 50)] = uint8_t(c.probe);
        }
        std::vector<int32_t> columns(w), lines(h), levels(w);
        ASSERT_EQ(jpgPositionHistogram(page.data(), 8, 1, 0, w, h, w, 10, 20, 0, h, 0, 1, columns.data(), lines.data(),
                                       levels.data()),
                  1);
        // A level of -1 marks a column that was not taken as background; a background column keeps
        // its gray level, as column 20 does with 200.
        EXPECT_EQ(levels[50] != -1, c.probeIsBackground) << c.rightBand << " " << c.probe;
        EXPECT_EQ(levels[70] != -1, c.rightIsBackground) << c.rightBand;
        EXPECT_EQ(levels[20], 200);
    }
}

TEST(ContentRangeDetection, PositionOfTheCounters)
{
    // Starting both at -1 shows that the refused call below really writes zeros to its outputs.
    int32_t first = -1, end = -1;
    EXPECT_EQ(jpgGetPosition(nullptr, 0, 1, 1, 1, &first, &end), -2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 0);
    std::vector<int32_t> c(100, 0);
    // With no counter at the threshold the call still succeeds and gives the full range, so blank
    // input is not an error.
    ASSERT_EQ(jpgGetPosition(c.data(), 100, 1, 10, 5, &first, &end), 1);  // nothing reaches the threshold
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 100);
    // With a half-width of 1, the window around 39 covers 38 to 40 and holds a single 10, which
    // meets the threshold of 10. At the far side 60 is the last such position, and the end is
    // exclusive, hence 61.
    for (int k = 40; k < 60; ++k) c[size_t(k)] = 10;
    ASSERT_EQ(jpgGetPosition(c.data(), 100, 1, 10, 5, &first, &end), 1);
    EXPECT_EQ(first, 39);  // widened by the half-width where the window first reaches it
    EXPECT_EQ(end, 61);
    // The range found is 61 - 39 = 22 counters long, under the minimum of 30, so the result falls
    // back to all 100.
    ASSERT_EQ(jpgGetPosition(c.data(), 100, 1, 10, 30, &first, &end), 1);  // shorter than the minimum
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 100);
}

// A 100-dpi gray page of 200 x 3000 whose content lies in lines [500, 2600): 50 columns
// of gray 210 on white, reached by ramps too gentle to count as content.
Bytes rampPage()
{
    const int w = 200, h = 3000;
    Bytes page(size_t(w) * h, 255);
    // Going down the page the gray runs 255, 236, 217, 210, so no step between neighbouring lines
    // exceeds 19 levels; the way back up mirrors it.
    auto level = [](int y) {
        if (y >= 500 && y < 2600) return 210;
        if (y == 499 || y == 2600) return 217;
        if (y == 498 || y == 2601) return 236;
        return 255;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 60; x < 110; ++x) page[size_t(y * w + x)] = uint8_t(level(y));
    return page;
}

// A crop job of raster blocks of the given heights over the page.
uint8_t rasterJob(const Bytes& page, int width, const std::vector<int>& heights, int dpi)
{
    // Each block copies the next `h` rows of the page, so the page must hold at least the sum of
    // the heights at `width` bytes a row. The job stays registered under the returned id until a
    // reset drops it.
    uint8_t id = 0;
    int64_t status = 0;
    jpgKZAssignedImageId(&id, &status);
    JPGCrop& job = *jpgKZJobOf(id);
    job.nChannels = 1, job.nDepth = 8, job.nImageWidth = width, job.nImageWidthStep = width;
    job.nResolutionX = job.nResolutionY = dpi;
    int y = 0;
    for (int h : heights) {
        JpgImage* b = jpgKZCreateImage(id, width * h, nullptr);
        std::memcpy(b->pMemory, page.data() + size_t(y) * size_t(width), size_t(width) * h);
        // The block's line count and size and the job's strip count are filled in by hand here;
        // they have to agree with the bytes just copied, since the crop walks the blocks by them.
        b->nLines = h, b->nImageSize = width * h;
        y += h;
        ++job.nImageStripNum;
    }
    job.nImageHeight = y;
    return id;
}

// The base fixture clears all crop jobs around each test, so a job left by a failed assertion does
// not reach the next one.
class ContentRangeCrop : public CropTest {};

TEST_F(ContentRangeCrop, StripFormHandsOutTheRangeBlockByBlock)
{
    struct Case {
        int64_t limit;
        std::vector<std::pair<int, int>> parts;  // first line and lines of each call
    };
    // A part never crosses a block's end. With a limit of 200, the first block's content [500,
    // 1000) comes out as 200, 200 and 100 lines, the second block as five parts, and the last 600
    // lines as three. A limit of 0 gives each block's share in one part.
    const Case cases[] = {{0, {{500, 500}, {1000, 1000}, {2000, 600}}},
                          {200, {{500, 200}, {700, 200}, {900, 100}, {1000, 200}, {1200, 200}, {1400, 200},
                                 {1600, 200}, {1800, 200}, {2000, 200}, {2200, 200}, {2400, 200}}}};
    const Bytes page = rampPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        const uint8_t id = rasterJob(page, 200, {1000, 1000, 1000}, 100);
        // One call more than there are parts: the extra one must succeed with zero lines. The
        // arguments are the same each time, so the position in the page is carried by the job.
        for (size_t i = 0; i <= c.parts.size(); ++i) {
            uint8_t* out = nullptr;
            int64_t lines = -1, w = 0, h = 0, bpl = 0, status = 0;
            uint64_t size = 0;
            ASSERT_EQ(JPGQVJpegCropStrip(1, 1, 0, jpgKZJobOf(id), 0, c.limit, 0, &out, &size, 0, &lines, &w, &h, &bpl,
                                         &status),
                      0);
            jpegtest::LibraryBuffer owned(out);
            if (i == c.parts.size()) {
                EXPECT_EQ(lines, 0);
                break;
            }
            EXPECT_EQ(status, i + 1 < c.parts.size() ? ERR_MORESTRIPS : ERR_NONE) << i;
            EXPECT_EQ(w, 200);
            // The height is that of the whole range, 2600 - 500 = 2100, in each call and not the
            // part's own lines. The width stays at the full 200 columns, though the gray content
            // fills 50.
            EXPECT_EQ(h, 2100);
            ASSERT_EQ(lines, c.parts[i].second) << i;
            EXPECT_EQ(Bytes(out, out + lines * 200),
                      Bytes(page.begin() + c.parts[i].first * 200,
                            page.begin() + (c.parts[i].first + lines) * 200)) << i;
        }
        // Drops the finished job so that the next limit starts on a new one at the first block.
        jpgKZReset(nullptr, 1);
    }
}

// Gives the offset of the marker's FF byte at its first occurrence. A missing marker also gives 0,
// so the result is meaningful just for markers that come after the start of the stream.
size_t markerAt(const Bytes& s, uint8_t marker)
{
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == 0xFF && s[i + 1] == marker) return i;
    return 0;
}

TEST_F(ContentRangeCrop, WholePageFormsAndQualityBytes)
{
    const Image picture = jpegtest::makePicture(96, 160, 3);
    const Bytes stream = encodeLines(picture, 0, 160);
    // Quality 25 + 5q (the codec's luminance table of that quality); the sampling factors
    // of the first component.
    struct Case {
        int64_t quality;
        int64_t msg;
        int core, sampling;
    };
    // The low four bits are q and the high four bits choose the sampling: 0x0A has q = 10, so 25 +
    // 50 = 75 with 2x1 sampling, and 0x1F has q = 15, so 100 with 1x1. A high half of 4 is
    // refused.
    for (const Case& c : {Case{0x0A, 0, 75, 0x21}, Case{0x1F, 0, 100, 0x11}, Case{0x3A, 0, 75, 0x22},
                          Case{0x4F, SS_BITSUNSUPPORTED, 0, 0}}) {
        uint8_t* out = nullptr;
        int64_t w = 0, h = 0, bpl = 0, status = 0;
        uint64_t size = 0;
        EXPECT_EQ(JPGQVJpegCrop(1, 0, 1, stream.data(), stream.size(), 0, 0, 0, 0, 0, 200, 200, 1, c.quality, &out,
                                &size, 1, &w, &h, &bpl, &status),
                  c.msg);
        jpegtest::LibraryBuffer owned(out);
        if (c.msg != 0) {
            EXPECT_EQ(status, ERR_ILLEGALDATA);
            continue;
        }
        EXPECT_EQ(w, 96);
        EXPECT_EQ(h, 160);
        const Bytes result(out, out + size);
        const Image back = decode(result);
        ASSERT_EQ(back.height, 160);
        // The comparison is with the decoded input stream, not the drawn picture, so the loss of
        // the first encoding does not count against the crop.
        const Image source = decode(stream);
        int64_t total = 0;
        for (size_t i = 0; i < back.pixels.size(); ++i) total += std::abs(back.pixels[i] - source.pixels[i]);
        // This is the mean absolute difference per sample; the integer division lets any mean
        // below 11 pass.
        EXPECT_LE(total / int64_t(back.pixels.size()), 10) << c.quality;
        JPGQuantTable luma{};
        JPGQuantTable* tables[2] = {&luma, nullptr};
        jpgInitBaselineDCTQuantTb(tables, c.core);
        // The table's first value sits 5 bytes past the marker's start: two marker bytes, two of
        // length and one of precision and table number. Being the first coefficient, it is the
        // same in zigzag and in row order.
        EXPECT_EQ(result[size_t(markerAt(result, 0xDB) + 5)], luma.values[0]) << c.quality;
        // In the frame header, marker, length, precision, height, width and component count take
        // 10 bytes and the component's id one more, so its sampling byte is at offset 11.
        EXPECT_EQ(result[size_t(markerAt(result, 0xC0) + 11)], c.sampling) << c.quality;
        jpegtest::writeFile(jpegtest::tempDir() + "/range.jpg", result);
        EXPECT_TRUE(jpegtest::jpeginfoSaysOk(jpegtest::tempDir() + "/range.jpg")) << c.quality;
        std::string warnings;
        EXPECT_EQ(jpegtest::djpeg(result, &warnings).height, 160);
        EXPECT_EQ(warnings, "");
    }
}

TEST_F(ContentRangeCrop, RasterChangesChannelOrder)
{
    const int w = 20, h = 10;
    Bytes bgr(size_t(w) * h * 3);
    // Steps of 7 make the first and third byte of each pixel differ by 14 modulo 256, so a missing
    // swap cannot go unnoticed.
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = uint8_t(i * 7);
    uint8_t* out = nullptr;
    int64_t ow = 0, oh = 0, bpl = 0, status = 0;
    uint64_t size = 0;
    ASSERT_EQ(JPGQVJpegCrop(1, 0, 0, bgr.data(), 0, 24, 3, w, h, w * 3, 100, 100, 0, 0, &out, &size, 2, &ow, &oh, &bpl,
                            &status),
              0);
    jpegtest::LibraryBuffer owned(out);
    // Three bytes a pixel go in and four come out; the fourth byte is not checked.
    ASSERT_EQ(bpl, w * 4);
    for (int i = 0; i < w * h; ++i) {
        const uint8_t* s = &bgr[size_t(i) * 3];
        const uint8_t* d = out + size_t(i) * 4;
        ASSERT_EQ(d[0], s[2]) << i;
        ASSERT_EQ(d[1], s[1]) << i;
        ASSERT_EQ(d[2], s[0]) << i;
    }
}

TEST_F(ContentRangeCrop, LongRasterInPlaceIsReadFromAJpegCopy)
{
    // 40 inches at 200 dpi: too long to copy, so the page is read from a JFIF stream of it.
    const int w = 256, h = 8000;
    Bytes page(size_t(w) * h, 255);
    for (int y = 3000; y < 5000; ++y)
        for (int x = 10; x < 250; ++x) page[size_t(y * w + x)] = 0;
    // Passing the page itself as the output asks for the crop in place. The vector keeps
    // ownership, so the result must not be handed to a LibraryBuffer.
    uint8_t* out = page.data();
    int64_t ow = 0, oh = 0, bpl = 0, status = 0;
    uint64_t size = 0;
    ASSERT_EQ(JPGQVJpegCrop(1, 1, 0, page.data(), 0, 8, 0, w, h, w, 200, 200, 0, 0, &out, &size, 0, &ow, &oh, &bpl,
                            &status),
              0);
    EXPECT_EQ(out, page.data());
    // The dark block, widened by at most the window's half-width, now at the top left.
    EXPECT_GE(ow, 240);
    // The block is 240 columns wide, and a half-width of 3 on both sides allows up to 246.
    EXPECT_LE(ow, 246);
    EXPECT_GE(oh, 2000);
    EXPECT_LE(oh, 2010);  // the window and the ringing of the JFIF copy
    EXPECT_EQ(bpl, ow);
    EXPECT_LT(page[size_t(10 * bpl + 30)], 40);
}

}  // namespace
