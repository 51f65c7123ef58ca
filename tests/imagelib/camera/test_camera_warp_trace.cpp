/*
 * Tests two separate steps: warping a quadrilateral of a colour image to a fixed kWarpWidth x
 * kWarpHeight output, and tracing region borders in a 0/255 mask into a label image. The warp
 * allocates its output and the caller frees it. The tracer writes into a label buffer the caller
 * supplies, marks border pixels with their label and everything else with 255, and carries the
 * label count in and out, so the count must be set before each call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "camera_fixtures.h"
#include "imagelib/camera/camera_border_trace.h"
#include "imagelib/camera/camera_warp.h"
#include "imagelib/services/allocator.h"

namespace {

using cameratest::Ramp;
using cameratest::Record;

TEST(CameraWarp, IdentityCornersCopyTheTopLeftOfTheSource)
{
    // One spare column and row give the last output pixels a source neighbour to the right and
    // below. The source rows are therefore longer than the output rows, which the comparison
    // allows for.
    const int32_t w = kWarpWidth + 1, h = kWarpHeight + 1;
    const std::vector<uint8_t> src = Ramp(w, h, 3);
    const NIDATA ni = Record(24, 4);
    uint8_t* out = nullptr;
    int32_t ow = 0, oh = 0;
    // The corners are given as four x values and then four y values, in the order top left, top
    // right, bottom left, bottom right.
    ASSERT_EQ(CDFCWarpQuad(src.data(), w, h, 300, 0, kWarpWidth, 0, kWarpWidth, 0, 0, kWarpHeight, kWarpHeight, &out,
                           &ow, &oh, &ni),
              0);
    EXPECT_EQ(ow, kWarpWidth);
    EXPECT_EQ(oh, kWarpHeight);
    // Stopping at the first differing row gives one failure instead of one for each byte.
    bool same = true;
    for (int32_t y = 0; y < kWarpHeight && same; ++y)
        same = std::equal(out + y * kWarpWidth * 3, out + (y + 1) * kWarpWidth * 3, src.data() + y * w * 3);
    EXPECT_TRUE(same);
    FreeMemory(out);
}

TEST(CameraWarp, StaysInsideASmallSourceAndRefusesGray)
{
    // A quadrilateral reaching past a 100 x 80 source: samples outside stay unwritten.
    const int32_t w = 100, h = 80;
    const std::vector<uint8_t> src(size_t(w) * h * 3, 200);
    NIDATA ni = Record(24, 4);
    uint8_t* out = nullptr;
    int32_t ow = 0, oh = 0;
    ASSERT_EQ(CDFCWarpQuad(src.data(), w, h, 300, -20, 150, 0, 120, -5, 0, 90, 100, &out, &ow, &oh, &ni), 0);
    EXPECT_EQ(out[0], 0);                                          // left of and above the source
    // The corners average (62.5, 46.25), well inside the source, and blending equal values still
    // gives 200.
    EXPECT_EQ(out[(kWarpHeight / 2 * kWarpWidth + kWarpWidth / 2) * 3], 200);
    ni.InImage.BitsPerPixel = 8;
    // The output still holds the first image here, and the refused call must leave the pointer
    // valid for FreeMemory.
    EXPECT_EQ(CDFCWarpQuad(src.data(), w, h, 300, 0, 10, 0, 10, 0, 0, 10, 10, &out, &ow, &oh, &ni), -4002);
    FreeMemory(out);
}

struct Traced {
    std::vector<uint8_t> labels;
    int32_t count = 0, length = -1;
};

std::vector<uint8_t> Mask(int32_t w, int32_t h, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return cameratest::FramedPage(w, h, left, top, right, bottom, 255, 0);
}

TEST(CameraBorderTrace, ThreeByThreeSquareClosesInEightSteps)
{
    const int32_t w = 7, h = 7;
    const std::vector<uint8_t> mask = Mask(w, h, 2, 2, 4, 4);
    Traced t;
    // Filled with 9, a value the tracer has no reason to write, so the 255 expected off the border
    // proves that the whole buffer is reset.
    t.labels.assign(mask.size(), 9);
    ASSERT_EQ(CDFCTraceBorder(mask.data(), w, h, 2, 2, t.labels.data(), &t.count, &t.length), 0);
    EXPECT_EQ(t.count, 1);
    // The nine pixels less the centre make eight border pixels, each entered once before the trace
    // is back at its start.
    EXPECT_EQ(t.length, 8);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool border = x >= 2 && x <= 4 && y >= 2 && y <= 4 && !(x == 3 && y == 3);
            EXPECT_EQ(t.labels[y * w + x], border ? 1 : 255) << x << "," << y;
        }
}

TEST(CameraBorderTrace, LoneAndEdgePixelsStayInside)
{
    struct Case {
        std::vector<uint8_t> mask;
        int32_t x, y, count;
    };
    const int32_t w = 5, h = 4;
    const Case cases[] = {
        {Mask(w, h, 2, 1, 2, 1), 2, 1, 0},  // a lone pixel is lost
        {Mask(w, h, 0, 0, 4, 3), 0, 0, 1},  // a region filling the image, neighbours outside
        {Mask(w, h, 0, 0, 4, 3), 4, 3, 1},
    };
    for (const Case& c : cases) {
        Traced t;
        t.labels.assign(c.mask.size(), 0);
        CDFCTraceBorder(c.mask.data(), w, h, c.x, c.y, t.labels.data(), &t.count, &t.length);
        EXPECT_EQ(t.count, c.count) << c.x << "," << c.y;
        // The count returns to 0 and no label remains, so a region without a second pixel leaves
        // no trace.
        if (c.count == 0) {
            for (uint8_t l : t.labels) EXPECT_EQ(l, 255);
        }
    }
}

TEST(CameraBorderTrace, ScanFindsSolidRegionsOnly)
{
    struct Case {
        int32_t left, top, right, bottom, start, count;
    };
    const int32_t w = 16, h = 10;
    const Case cases[] = {
        {3, 2, 10, 6, 0, 1},    // solid region
        {0, 2, 10, 6, 0, 0},    // begins in column 0: no outside pixel before it
        {3, 2, 5, 6, 0, 0},     // three wide
        {3, 2, 10, 3, 0, 0},    // two rows high
        {3, 2, 10, 6, 254, 254},  // no room for another label
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> mask = Mask(w, h, c.left, c.top, c.right, c.bottom);
        Traced t;
        t.labels.assign(mask.size(), 0);
        // The count passed in is the last label already used. Since 255 marks unlabelled pixels,
        // 254 is the highest label, and a scan starting there must add nothing.
        t.count = c.start;
        ASSERT_EQ(CDFCTraceAllBorders(mask.data(), w, h, 0, 0, t.labels.data(), &t.count, &t.length), 0);
        EXPECT_EQ(t.count, c.count) << c.left << " " << c.right << " " << c.bottom;
        if (c.count == 1) {
            EXPECT_EQ(t.labels[c.top * w + c.left], 1);
            // The pixel one step in from the corner is region but not border, so it keeps 255.
            EXPECT_EQ(t.labels[(c.top + 1) * w + c.left + 1], 255);
        }
    }
}

}  // namespace
