/*
 * Checks the rotation and the colour-to-gray conversion byte by byte against a ramp or a few
 * hand-picked pixels. Destinations are filled beforehand with a value that tells written bytes
 * from skipped ones. The NIDATA record steers both functions: its scan and output modes choose the
 * pixel layout, and the calls write the output mode or size back into it, so a record reused
 * between calls carries the earlier result along.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "camera_fixtures.h"
#include "imagelib/camera/camera_rotate.h"

namespace {

using cameratest::Ramp;
using cameratest::Record;

TEST(CameraRotate, ZeroAngleCopiesAndAShiftOfOneSamplesTheNextColumn)
{
    const int32_t w = 9, h = 6;
    const std::vector<uint8_t> src = Ramp(w, h);
    NIDATA ni = Record(8, 2);
    std::vector<uint8_t> out(src.size(), 77);
    // Negative zero must count as no turn. With no shift the whole image is copied, including the
    // last row and column that the sampling path below leaves out.
    EXPECT_EQ(CDFCDeskewOnly(src.data(), w, h, 0, 0, w, -0.0, h, out.data(), 1, 0, 0, &ni), 0);
    EXPECT_EQ(out, src);

    std::fill(out.begin(), out.end(), 77);
    EXPECT_EQ(CDFCDeskewOnly(src.data(), w, h, 0, 0, w, 0.0, h, out.data(), 1, 1, 0, &ni), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // A sample needs a source pixel to its right and one below it. With w = 9, x = 6 reads
            // column 7 and still has column 8 beside it, but x = 7 would read column 8 and is
            // skipped.
            const bool reached = y < h - 1 && x < w - 2;
            EXPECT_EQ(out[y * w + x], reached ? src[y * w + x + 1] : 77) << x << "," << y;
        }
}

TEST(CameraRotate, QuarterTurnMapsRowsToColumnsAndSetsOutModeOnlyWhenZero)
{
    // A quarter turn, shifted up so the turned rows land inside the source.
    const int32_t w = 5, h = 5;
    const std::vector<uint8_t> src = Ramp(w, h);
    NIDATA ni = Record(8, 2);
    std::vector<uint8_t> out(size_t(w) * h, 0);
    CDFCDeskewOnly(src.data(), w, h, 0, 0, w, M_PI / 2, h, out.data(), 1, 0, -(w - 1), &ni);
    EXPECT_EQ(+ni.OutImage.OutMode, 2);
    // u = -(y - 4) * 2048, v = x * 2048: output (x, y) samples source (4 - y, x).
    for (int32_t y = 1; y < h; ++y)
        for (int32_t x = 0; x < w - 1; ++x) EXPECT_EQ(out[y * w + x], src[x * w + (4 - y)]) << x << "," << y;
    // The first call turned 0 into 2, the gray mode; a mode already set must survive although the
    // input is still gray.
    ni.OutImage.OutMode = 4;
    CDFCDeskewOnly(src.data(), w, h, 0, 0, w, 0.1, h, out.data(), 1, 0, 0, &ni);
    EXPECT_EQ(+ni.OutImage.OutMode, 4);
}

TEST(CameraRotate, ColourLayoutsFollowScanAndOutMode)
{
    const int32_t w = 4, h = 3;
    const std::vector<uint8_t> src = Ramp(w, h, 4);
    NIDATA ni = Record(32, 16);
    ni.OutImage.OutMode = 16;
    std::vector<uint8_t> out(size_t(w) * h * 4, 9);
    // kind 1 is overridden by ScanMode 16; a shift of one column goes through sampling.
    CDFCDeskewOnly(src.data(), w, h, 0, 0, w, 0.0, h, out.data(), 1, 1, 0, &ni);
    for (int32_t x = 0; x < w - 2; ++x) {
        const uint8_t* s = &src[(x + 1) * 4];
        const uint8_t* o = &out[x * 4];
        // Byte 0 of each 32-bit pixel is written as 0, not copied and not left at the 9 it was
        // filled with.
        EXPECT_EQ(o[0], 0);
        EXPECT_EQ(o[1], s[1]);
    EXPECT_EQ(o[2], s[2]);
    EXPECT_EQ(o[3], s[3]);
    }
    ni = Record(24, 4);
    std::vector<uint8_t> rgb = Ramp(w, h, 3), out3(rgb.size(), 9);
    CDFCDeskewOnly(rgb.data(), w, h, 0, 0, w, 0.0, h, out3.data(), 3, 1, 0, &ni);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out3[k], rgb[3 + k]);
    EXPECT_EQ(+ni.OutImage.OutMode, 4);
}

TEST(CameraRotate, Color2GrayRules)
{
    const uint8_t px[] = {7, 100, 200, 255, 30, 40, 254, 0, 0};
    struct Case {
        int filter, w0, w1, w2;
        uint8_t expect[3];
    };
    // With filter 0 and several weights the result is the weighted sum over the sum of the
    // weights, truncated: 821 / 10 = 82. A single weight instead adds 0, 1 or 2 to byte 0 and
    // stops at 255, so 254 + 2 gives 255. Filters 2 and 3 pick byte 1 or byte 2 whatever the
    // weights.
    const Case cases[] = {
        {0, 1, 0, 0, {7, 255, 254}},
        {0, 0, 1, 0, {8, 255, 255}},  // byte 0 plus one, not byte 1
        {0, 0, 0, 1, {9, 255, 255}},
        {0, 3, 6, 1, {(21 + 600 + 200) / 10, (765 + 180 + 40) / 10, 762 / 10}},
        {0, 1, 1, 2, {(7 + 100 + 400) / 4, (255 + 30 + 80) / 4, 254 / 4}},
        {2, 3, 6, 1, {100, 30, 0}},
        {3, 1, 0, 0, {200, 40, 0}},
        {5, 0, 0, 0, {7, 255, 254}},
    };
    for (const Case& c : cases) {
        NIDATA ni = Record(24, 4);
        ni.InImage.Pixel = 3, ni.InImage.Line = 1;
        ni.OutImage.Gray.ColorFilter = uint8_t(c.filter);
        uint8_t out[3] = {1, 1, 1};
        EXPECT_EQ(CDFCColor2Gray(out, px, c.w0, c.w1, c.w2, &ni), 0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], c.expect[i]) << c.filter << " " << c.w0 << c.w1 << c.w2;
        EXPECT_EQ(+ni.OutImage.ImageWidth, 3u);
    }
}

TEST(CameraRotate, Color2GrayRefusesZeroWeightsAndBypassesGray)
{
    const uint8_t px[] = {7, 100, 200};
    NIDATA ni = Record(24, 4);
    ni.InImage.Pixel = 1, ni.InImage.Line = 1;
    uint8_t out = 1;
    // The weights cancel to a sum of 0, which could not serve as a divisor.
    EXPECT_EQ(CDFCColor2Gray(&out, px, 1, -1, 0, &ni), -4003);
    EXPECT_EQ(out, 1);

    ni = Record(8, 2);
    ni.InImage.Pixel = 3, ni.InImage.Line = 1;
    // Gray input needs no conversion, so a null destination succeeds but leaves the size unset;
    // with a buffer the pixels are copied and the size is written.
    EXPECT_EQ(CDFCColor2Gray(nullptr, px, 1, 0, 0, &ni), 0);
    EXPECT_EQ(+ni.OutImage.ImageWidth, 0u);
    uint8_t copy[3] = {};
    EXPECT_EQ(CDFCColor2Gray(copy, px, 1, 0, 0, &ni), 0);
    EXPECT_EQ(copy[2], 200);
    EXPECT_EQ(+ni.OutImage.ImageWidth, 3u);
}

}  // namespace
