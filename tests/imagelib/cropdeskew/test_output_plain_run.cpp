// The plain run of the output image against the pixel-by-pixel writer it stands in for:
// the same frame rendered both ways must agree in every byte, across angles, quarter
// turns, three- and four-byte pixels and rectangles reaching the strip's last column.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/output_pixels.h"
#include "tests/imagelib/cropdeskew/output_fixture.h"

namespace {

// The frame's output by the pixel writer alone: a document test the plain run does not take.
std::vector<uint8_t> RenderPixelByPixel(OutputFixture& f)
{
    std::vector<uint8_t> dst(size_t(f.dstBytesPerLine()) * f.out.OutHeight, 0xEE);
    const CdcOutputArgs args{f.strip.data(), dst.data(), 8,          f.channels,   f.srcSeq, f.dstChannels,
                             f.dstSeq,       f.width,    f.height,   f.width * f.channels, f.dstBytesPerLine()};
    CdcOutputFrame frame({f.bg, f.in, f.info, f.doc, f.out}, args);
    EXPECT_EQ(frame.check(), 1);
    EXPECT_EQ(frame.prepare(false), 1);
    cdcWithPixelFormat<CdcRenderOutput>(f.channels, f.dstChannels, frame, [](int32_t, int32_t) { return true; });
    frame.finish(1, CdcOutputOutcome::Complete);
    return dst;
}

TEST(OutputPlainRun, EqualsThePixelWriter)
{
    struct Case {
        int channels, seq;
        double angle;
        int orientation, x0, y0, w, h;
    } cases[] = {
        {3, 1, 3.0, 0, -5, -3, 140, 90},   {3, 3, -4.5, 0, 0, 0, 133, 97},   {3, 1, 0.7, 180, 3, -9, 131, 95},
        {3, 1, 11.0, 90, -20, 0, 150, 80}, {3, 1, -2.0, 270, 0, 4, 128, 100}, {4, 2, 3.0, 0, -5, -3, 140, 90},
        {4, 5, -8.0, 180, 2, 1, 137, 91},  {3, 1, 1.0, 0, 10, 0, 127, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " bytes at " << c.angle << " turned " << c.orientation);
        OutputFixture f(137, 101, c.channels, [](int x, int y, int k) { return (x * 29 + y * 83 + k * 41 + x * y) & 255; });
        f.srcSeq = f.dstSeq = c.seq;
        f.bg.DoPadColor = 1;
        f.rect(c.x0, c.y0, c.w, c.h, c.angle, c.orientation);
        ASSERT_EQ(f.run(), 1);
        const std::vector<uint8_t> plain = f.dst;
        EXPECT_EQ(plain, RenderPixelByPixel(f));
    }
}

}  // namespace
