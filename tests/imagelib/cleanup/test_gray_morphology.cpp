// Masked one-channel morphology: dilation and erosion against values from OpenCV's
// dilate/erode (3 x 3 ones, default border) on a fixed 10 x 7 image, the mask rules, the
// edge detector and the saturating difference.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cleanup/gray_morphology.h"

namespace {

// Runs the 3 x 3 gray operations on a small fixed image and compares them with stored tables, a
// hand-written window maximum or simple bounds. Reference makes the image at a chosen row step and
// Tight strips the padding again, so a single table serves padded and in-place runs. The mask
// tests prefill the destination with a marker value to show which pixels were left alone. Edge
// detection and the saturating difference use their own small inputs.
constexpr int kW = 10, kH = 7;

// The reference image: (37 x + 91 y + 13 x y) mod 256.
std::vector<uint8_t> Reference(int bytesPerLine)
{
    // The filler 0xEE is 238, above the 235 expected at the right end of the first dilated row, so
    // padding read as pixels would change the result.
    std::vector<uint8_t> img(size_t(bytesPerLine) * kH, 0xEE);
    // Pixel (1, 1) is 37 + 91 + 13 = 141, the largest of the four pixels around the top-left
    // corner and so the first value of the single dilation.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) img[size_t(y * bytesPerLine + x)] = uint8_t((x * 37 + y * 91 + x * y * 13) % 256);
    return img;
}

std::vector<uint8_t> Tight(const std::vector<uint8_t>& img, int bytesPerLine)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < kH; ++y)
        out.insert(out.end(), img.begin() + y * bytesPerLine, img.begin() + y * bytesPerLine + kW);
    return out;
}

using Morphology = int (*)(const uint8_t*, uint8_t*, const uint8_t*, int, int, int, int, int, int);

TEST(GrayMorphology, MatchesOpenCv)
{
    // Neighbours outside the image take no part: one erosion gives 37 at column 2 of the first
    // row, where a border of zeros would give 0.
    const struct {
        const char* name;
        Morphology op;
        int count;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"dilate x1", comDilate3x3_C1M, 1,
         {141, 191, 241, 241, 241, 222, 222, 235, 235, 235, 245, 245, 245, 241, 241, 241, 241, 235,
          237, 237, 245, 245, 245, 245, 245, 241, 241, 235, 237, 237, 245, 245, 245, 245, 245, 241,
          241, 219, 237, 237, 199, 199, 249, 249, 249, 217, 219, 247, 247, 247, 199, 199, 249, 249,
          249, 238, 219, 247, 247, 247, 199, 199, 249, 249, 249, 238, 212, 247, 247, 247}},
        {"dilate x3", comDilate3x3_C1M, 3,
         {245, 245, 245, 245, 245, 245, 245, 241, 241, 237, 245, 245, 245, 245, 245, 245, 245, 241,
          241, 237, 249, 249, 249, 249, 249, 249, 249, 247, 247, 247, 249, 249, 249, 249, 249, 249,
          249, 247, 247, 247, 249, 249, 249, 249, 249, 249, 249, 247, 247, 247, 249, 249, 249, 249,
          249, 249, 249, 247, 247, 247, 249, 249, 249, 249, 249, 249, 249, 247, 247, 247}},
        {"erode x1", comErode3x3_C1M, 1,
         {0,  0,  37, 35, 35, 35, 3,  3,  3,  29, 0,  0,  37, 35, 35, 35, 3,  3,  3,  29, 17, 17, 52, 35,
          35, 35, 37, 37, 29, 29, 17, 17, 30, 30, 41, 41, 37, 37, 37, 52, 17, 17, 30, 30, 41, 41, 37, 37,
          37, 52, 34, 8,  8,  8,  41, 41, 41, 43, 45, 45, 34, 8,  8,  8,  95, 43, 43, 43, 45, 45}},
        {"erode x2", comErode3x3_C1M, 2,
         {0, 0,  0,  35, 35, 3, 3, 3, 3, 3, 0, 0, 0, 35, 35, 3,  3,  3,  3,  3,  0,  0,  0,  30,
          30, 3, 3,  3,  3,  3, 17, 17, 17, 30, 30, 35, 35, 29, 29, 29, 8, 8, 8, 8, 8, 37, 37, 37,
          37, 37, 8, 8,  8,  8, 8, 37, 37, 37, 37, 37, 8, 8, 8, 8, 8, 41, 41, 41, 43, 45}},
    };
    for (const auto& c : cases) {
        // Padded rows on both sides, then the same in place.
        const std::vector<uint8_t> source = Reference(12);
        std::vector<uint8_t> destination(11 * kH, 0);
        // Source rows take 12 bytes and destination rows 11 for 10 pixels, so swapping the two
        // steps would shift the rows.
        ASSERT_EQ(c.op(source.data(), destination.data(), nullptr, kW, kH, 12, 11, 0, c.count), 1) << c.name;
        EXPECT_EQ(Tight(destination, 11), c.expected) << c.name;
        std::vector<uint8_t> inPlace = Reference(kW);
        // With a count above 1 each pass has to work on the complete result of the one before,
        // also when both pointers are equal.
        ASSERT_EQ(c.op(inPlace.data(), inPlace.data(), nullptr, kW, kH, kW, kW, 0, c.count), 1) << c.name;
        EXPECT_EQ(inPlace, c.expected) << c.name << " in place";
    }
}

TEST(GrayMorphology, MaskedColumnTakesNoPartAndStaysUntouched)
{
    const std::vector<uint8_t> source = Reference(kW);
    std::vector<uint8_t> mask(kW * kH, 1);
    // Clearing column 4 in every row cuts the image into two parts that must not influence each
    // other.
    for (int y = 0; y < kH; ++y) mask[size_t(y * kW + 4)] = 0;
    std::vector<uint8_t> destination(kW * kH, 77);
    ASSERT_EQ(comDilate3x3_C1M(source.data(), destination.data(), mask.data(), kW, kH, kW, kW, kW, 1), 1);
    for (int y = 0; y < kH; ++y) {
        EXPECT_EQ(destination[size_t(y * kW + 4)], 77);
        // Column 3 sees columns 2 and 3 only.
        uint8_t expected = 0;
        // Rows are clipped to the image as well: for y = 0 the window holds 74, 111, 191 and 241,
        // so 241 is expected.
        for (int yy = std::max(0, y - 1); yy <= std::min(kH - 1, y + 1); ++yy)
            for (int x = 2; x <= 3; ++x) expected = std::max(expected, source[size_t(yy * kW + x)]);
        EXPECT_EQ(destination[size_t(y * kW + 3)], expected) << y;
    }

    // Count 0 is a masked copy.
    std::vector<uint8_t> copy(kW * kH, 77);
    ASSERT_EQ(comErode3x3_C1M(source.data(), copy.data(), mask.data(), kW, kH, kW, kW, kW, 0), 1);
    // Even without a pass the mask still applies, so excluded pixels keep their 77.
    for (size_t i = 0; i < copy.size(); ++i) EXPECT_EQ(copy[i], mask[i] ? source[i] : 77) << i;
}

TEST(GrayMorphology, ClosingAndOpeningBracketTheImage)
{
    const std::vector<uint8_t> source = Reference(kW);
    std::vector<uint8_t> closed(kW * kH), opened(kW * kH);
    ASSERT_EQ(comClose3x3_C1M(source.data(), closed.data(), nullptr, kW, kH, kW, kW, 0, 2), 1);
    ASSERT_EQ(comOpen3x3_C1M(source.data(), opened.data(), nullptr, kW, kH, kW, kW, 0, 2), 1);
    for (size_t i = 0; i < source.size(); ++i) {
        // Closing dilates before it erodes and so never darkens a pixel; opening reverses the
        // order and never brightens one.
        EXPECT_GE(closed[i], source[i]) << i;
        EXPECT_LE(opened[i], source[i]) << i;
    }
}

TEST(GrayMorphology, RefusesWrongParameters)
{
    std::vector<uint8_t> a(kW * kH), b(kW * kH);
    EXPECT_EQ(comDilate3x3_C1M(nullptr, b.data(), nullptr, kW, kH, kW, kW, 0, 1), -2);
    // A width of 1 is refused, and on the next line so is a row step of 9 bytes for 10 pixels.
    EXPECT_EQ(comDilate3x3_C1M(a.data(), b.data(), nullptr, 1, kH, kW, kW, 0, 1), -2);
    EXPECT_EQ(comErode3x3_C1M(a.data(), b.data(), nullptr, kW, kH, kW - 1, kW, 0, 1), -2);
    // Unlike dilation and erosion, edge detection does not accept its source as the destination.
    EXPECT_EQ(cdcEdgeDetection_C1M(a.data(), a.data(), nullptr, kW, kH, kW, kW, 0, 1, 1), -2);
    EXPECT_EQ(comSub3x3_M(a.data(), nullptr, nullptr, b.data(), 1, kW, kH, kW, kW, 0, kW), -2);
}

TEST(EdgeDetection, StepMarksTheTwoColumnsAtIt)
{
    const int w = 16, h = 5;
    std::vector<uint8_t> step(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 10; x < w; ++x) step[size_t(y * w + x)] = 100;
    // The step is 100 high: threshold 30 marks it, while threshold 100 leaves it unmarked.
    for (const auto& [threshold, marks] : {std::pair{30, true}, std::pair{100, false}}) {
        // Starting from 0x10 shows that a mark is merged into the byte, giving 0x11, and does not
        // replace what was there.
        std::vector<uint8_t> edges(w * h, 0x10);
        ASSERT_EQ(cdcEdgeDetection_C1M(step.data(), edges.data(), nullptr, w, h, w, w, 0, threshold, 1), 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Both sides of the step are marked, columns 9 and 10, but not in the first and
                // last rows.
                const bool marked = marks && y >= 1 && y <= h - 2 && (x == 9 || x == 10);
                EXPECT_EQ(edges[size_t(y * w + x)], marked ? 0x11 : 0x10) << threshold << " " << x << "," << y;
            }
    }
}

TEST(SaturatingDifference, EachByteOfThePixel)
{
    const std::vector<uint8_t> a = {10, 200, 5, 7, 9, 100}, b = {20, 100, 5, 1, 10, 50};
    // The mask has one byte per pixel, not per channel, so these two bytes cover two 3-byte
    // pixels.
    const std::vector<uint8_t> mask = {1, 0};
    // The same 6 bytes serve as six gray pixels or two colour pixels and must give equal results.
    // Negative differences stop at 0: 10 - 20 gives 0, 200 - 100 gives 100.
    for (int bytesPerPixel : {1, 3}) {
        std::vector<uint8_t> d(6, 99);
        const int width = 6 / bytesPerPixel;
        ASSERT_EQ(comSub3x3_M(a.data(), b.data(), nullptr, d.data(), bytesPerPixel, width, 1, 6, 6, 0, 6), 1);
        EXPECT_EQ(d, (std::vector<uint8_t>{0, 100, 0, 6, 0, 50}));
    }
    std::vector<uint8_t> d(6, 99);
    ASSERT_EQ(comSub3x3_M(a.data(), b.data(), mask.data(), d.data(), 3, 2, 1, 6, 6, 2, 6), 1);
    // The second pixel is masked out, so all three of its bytes keep the 99.
    EXPECT_EQ(d, (std::vector<uint8_t>{0, 100, 0, 99, 99, 99}));
}

}  // namespace
