// The rows of blocks a device's JPEG data hold, found in the data, whatever the frame
// says: streams of the emulator's on-board encoder over a table of geometries and
// samplings, with the frame's height rewritten to another value, and cut short; and the
// lines a wrapped stream's frame is given from its data, the device's frame and the page
// values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "driver/pipeline/jpeg/jpeg_data_rows.h"
#include "tests/emulator/device_jpeg.h"

namespace {

using pelvox::emulator::EncodeDeviceJpeg;
using pelvox::emulator::JpegRequest;

struct Shape {
    uint32_t width, height;
    int components, h, v;
    uint32_t rowLines;  // 8 per vertical sampling factor
};

const Shape kShapes[] = {
    {300, 314, 1, 1, 1, 8}, {1, 1, 1, 1, 1, 8},    {9, 8, 1, 1, 1, 8},     {301, 9, 1, 1, 1, 8},
    {64, 320, 3, 2, 1, 8},  {65, 314, 3, 2, 2, 16}, {17, 17, 3, 1, 1, 8},  {300, 7, 3, 2, 2, 16},
};

std::vector<uint8_t> Encode(const Shape& s)
{
    std::vector<uint8_t> raster(size_t(s.width) * s.height * s.components);
    for (size_t i = 0; i < raster.size(); ++i) raster[i] = static_cast<uint8_t>(i * 7 + i / 13);
    JpegRequest r;
    r.raster = raster.data();
    r.width = s.width;
    r.height = s.height;
    r.components = s.components;
    r.hSampling = s.h;
    r.vSampling = s.v;
    return EncodeDeviceJpeg(r);
}

uint32_t Rows(const Shape& s) { return (s.height + s.rowLines - 1) / s.rowLines; }

std::string Describe(const Shape& s)
{
    return std::to_string(s.width) + "x" + std::to_string(s.height) + " c" + std::to_string(s.components) + " " +
           std::to_string(s.h) + "x" + std::to_string(s.v);
}

void SetFrame(std::vector<uint8_t>* stream, const JpegDataRows& d, uint32_t lines)
{
    (*stream)[d.heightPos] = static_cast<uint8_t>(lines >> 8);
    (*stream)[d.heightPos + 1] = static_cast<uint8_t>(lines);
}

uint32_t FrameLines(const std::vector<uint8_t>& stream, const JpegDataRows& d)
{
    return uint32_t{stream[d.heightPos]} << 8 | stream[d.heightPos + 1];
}

TEST(JpegDataRows, TheDataTellTheRowsWhateverTheFrameSays)
{
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(Describe(s));
        std::vector<uint8_t> stream = Encode(s);
        JpegDataRows d;
        ASSERT_TRUE(FindJpegDataRows(stream.data(), stream.size(), &d));
        EXPECT_EQ(d.rows, Rows(s));
        EXPECT_EQ(d.rowLines, s.rowLines);
        EXPECT_EQ(d.frameLines, s.height);
        for (uint32_t lie : {1u, 7u, s.height + 100, 65535u}) {
            SetFrame(&stream, d, lie);
            JpegDataRows again;
            ASSERT_TRUE(FindJpegDataRows(stream.data(), stream.size(), &again));
            EXPECT_EQ(again.rows, Rows(s)) << "frame of " << lie << " lines";
            EXPECT_EQ(again.frameLines, lie);
        }
    }
}

// A gray stream with a restart marker every `interval` MCUs (libjpeg, as a device that
// restarts its coder would send).
std::vector<uint8_t> EncodeWithRestarts(uint32_t width, uint32_t height, unsigned interval)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    c.restart_interval = interval;
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> line(width);
    while (c.next_scanline < c.image_height) {
        for (uint32_t x = 0; x < width; ++x) line[x] = static_cast<uint8_t>(x * 5 + c.next_scanline * 3);
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> stream(out, out + size);
    std::free(out);
    return stream;
}

TEST(JpegDataRows, RestartMarkersJoinTheirIntervals)
{
    for (unsigned interval : {1u, 3u, 5u, 38u}) {
        SCOPED_TRACE("restart every " + std::to_string(interval) + " MCUs");
        const std::vector<uint8_t> stream = EncodeWithRestarts(300, 314, interval);
        JpegDataRows d;
        ASSERT_TRUE(FindJpegDataRows(stream.data(), stream.size(), &d));
        EXPECT_EQ(d.rows, 40u);
        EXPECT_EQ(d.rowLines, 8u);
    }
}

TEST(JpegDataRows, DataCutShortHoldFewerRows)
{
    for (const Shape& s : kShapes) {
        if (Rows(s) < 2) continue;
        SCOPED_TRACE(Describe(s));
        const std::vector<uint8_t> whole = Encode(s);
        JpegDataRows d;
        ASSERT_TRUE(FindJpegDataRows(whole.data(), whole.size(), &d));
        // Half the data, without its end marker: an end of data is an end as well.
        size_t scan = d.heightPos;
        while (!(whole[scan] == 0xFF && whole[scan + 1] == 0xDA)) ++scan;
        const size_t data = scan + 2 + (size_t{whole[scan + 2]} << 8 | whole[scan + 3]);
        const size_t head = data + (whole.size() - data) / 2;
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + head);
        JpegDataRows part;
        ASSERT_TRUE(FindJpegDataRows(cut.data(), cut.size(), &part));
        EXPECT_LT(part.rows, Rows(s));
        EXPECT_GE(part.rows, Rows(s) / 4);
    }
}

TEST(JpegDataRows, NoBaselineFrameIsLeftToTheDecoder)
{
    const std::vector<uint8_t> jbig = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 8, 0, 0, 0, 0x80, 0x10, 0, 0, 0x40};
    std::vector<uint8_t> progressive = Encode(kShapes[0]);
    JpegDataRows d;
    ASSERT_TRUE(FindJpegDataRows(progressive.data(), progressive.size(), &d));
    progressive[d.heightPos - 4] = 0xC2;  // the frame's marker
    EXPECT_FALSE(FindJpegDataRows(jbig.data(), jbig.size(), &d));
    EXPECT_FALSE(FindJpegDataRows(progressive.data(), progressive.size(), &d));
    EXPECT_FALSE(FindJpegDataRows(progressive.data(), 40, &d));
}

// The lines a wrapped stream's frame is given: 314 lines of gray, 40 rows of 8 lines.
struct Framing {
    uint32_t deviceFrame, stated, window;
    uint32_t lines;
};
const Framing kFramings[] = {
    {0, 314, 472, 314},    // bare data: page values in the last row are taken
    {0, 313, 472, 313},    //   (the data cannot tell them apart)
    {0, 320, 472, 320},    //
    {0, 7, 472, 320},      // fewer: every line of the data
    {0, 0, 472, 320},      //
    {0, 321, 472, 320},    // more: the frame says what the data hold; the page fails
    {0, 65543, 472, 320},  //
    {314, 7, 472, 314},    // the device's own frame
    {314, 313, 472, 314},  //
    {314, 900, 472, 314},  //
    {100, 7, 472, 320},    // a device frame the data do not hold is not taken
    {0, 7, 314, 320},      // the window of the sheet's lines takes the data's last row
    {0, 7, 313, 320},      //
    {0, 7, 312, 0},        // more rows than the window's lines take: another geometry
    {0, 7, 100, 0},        //
    {0, 7, 0, 320},        // no window bound
    {0, 320, 100, 320},    // a page longer than the window, as the device said: the length rule cuts it
    {314, 7, 100, 314},    //
};

TEST(JpegDataRows, AWrappedStreamsFrameTakesTheLinesItsDataHold)
{
    const Shape gray = kShapes[0];
    const std::vector<uint8_t> original = Encode(gray);
    for (const Framing& f : kFramings) {
        SCOPED_TRACE("device frame " + std::to_string(f.deviceFrame) + ", page values " + std::to_string(f.stated) +
                     ", window " + std::to_string(f.window));
        std::vector<uint8_t> stream = original;
        JpegDataRows d;
        ASSERT_TRUE(FindJpegDataRows(stream.data(), stream.size(), &d));
        SetFrame(&stream, d, f.stated & 0xFFFF);  // as the writer wrote the page values
        FrameWrappedJpegByData(stream.data(), stream.size(), f.deviceFrame, f.stated, f.window);
        EXPECT_EQ(FrameLines(stream, d), f.lines);
        std::vector<uint8_t> rest = stream;
        SetFrame(&rest, d, gray.height);
        EXPECT_TRUE(rest == original) << "only the frame's height changes";
    }
}

}  // namespace
