// Dewarping of book spreads: the resampling of one page's grid, the layout of the two
// pages, and a whole spread straightened through the driver.
#include <gtest/gtest.h>

#include <vector>

#include "book_spreads.h"
#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/book_scan.h"
#include "imagelib/utilkit/book_scan_dewarp.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A grid over the rectangle (x0, y0) .. (x1, y1) of the source.
BSCMesh Rectangle(int x0, int y0, int x1, int y1)
{
    BSCMesh m;
    for (int A = 0; A <= 16; ++A)
        for (int B = 0; B <= 16; ++B) m.at(A, B) = {x0 + (x1 - x0) * A / 16, y0 + (y1 - y0) * B / 16};
    return m;
}

TEST(BookScanDewarp, RemapSamplesInsideAndBlanksOutside)
{
    const int w = 40, h = 40;
    Bytes rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 100, rgb[i + 2] = 50;
    struct Case {
        int srcMode, desMode;
        std::vector<uint8_t> pixel;  // what a pixel inside the image becomes
    } cases[] = {
        {kKitRGB, kKitRGB, {200, 100, 50}},
        {kKitRGB, kKitXRGB, {0, 200, 100, 50}},
        {kKitRGB, kKitRGBX, {200, 100, 50, 0}},
        {kKitRGB, kKitGray, {uint8_t((10 * 200 + 19 * 100 + 3 * 50) >> 5)}},
        {kKitGray, kKitRGB, {0, 0, 0}},  // gray cannot become colour: the box stays 0
    };
    const BSCMesh m = Rectangle(-40, 0, 39, 39);  // the left half lies outside the source
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcMode << " to " << c.desMode);
        const int bpp = ikBytesPerPixel(c.desMode);
        Bytes out(size_t(64) * 32 * bpp, 0);
        bscRemapMesh(rgb.data(), w, h, c.srcMode, 64, 32, 0, 0, &m, 64, c.desMode, out.data());
        const Bytes inside(out.begin() + (5 * 64 + 50) * bpp, out.begin() + (5 * 64 + 51) * bpp);
        const Bytes outside(out.begin() + (5 * 64 + 10) * bpp, out.begin() + (5 * 64 + 11) * bpp);
        EXPECT_EQ(inside, c.pixel);
        EXPECT_EQ(outside, Bytes(bpp, 0));
    }
}

// The far page moves along the binding by the gap between the pages' neighbouring corners.
TEST(BookScanDewarp, LaysOutPagesByTheirOffset)
{
    const Bytes gray(100 * 100, 90);
    struct Case {
        bool steep;
        int shift;  // of the far page's grid along the binding line
        uint32_t width, height;
        int farX, farY;  // where the far page's box starts
    } cases[] = {
        {true, 10, 80, 50, 40, 10},
        {true, -10, 80, 50, 40, 0},
        {true, 0, 80, 40, 40, 0},
        {false, 10, 50, 80, 10, 40},
        {false, -10, 50, 80, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "steep " << c.steep << " shift " << c.shift);
        BSCMesh meshes[2];
        const int32_t bw[2] = {40, 40}, bh[2] = {40, 40};
        if (c.steep) {
            meshes[0] = Rectangle(10, 20, 49, 59);
            meshes[1] = Rectangle(49, 20 + c.shift, 88, 59 + c.shift);
        } else {
            meshes[0] = Rectangle(20, 10, 59, 49);
            meshes[1] = Rectangle(20 + c.shift, 49, 59 + c.shift, 88);
        }
        uint8_t* out = reinterpret_cast<uint8_t*>(&meshes);  // a held pointer is not used
        uint32_t ow = 0, oh = 0;
        ASSERT_EQ(bscDewarp(gray.data(), 100, 100, kKitGray, c.steep, meshes, bw, bh, kKitGray, &out, &ow, &oh), 0);
        EXPECT_EQ(ow, c.width);
        EXPECT_EQ(oh, c.height);
        const Bytes image(out, out + size_t(ow) * oh);
        FreeMemory(out);
        EXPECT_EQ(image[size_t(c.farY) * ow + c.farX], 90);
        EXPECT_EQ(image[size_t(c.farY + 39) * ow + c.farX + 39], 90);
        if (c.shift > 0) {  // the gap before the far page
            EXPECT_EQ(c.steep ? image[size_t(c.farY - 1) * ow + c.farX] : image[size_t(c.farY) * ow + c.farX - 1], 0);
        }
    }
}

// A straight spread: both pages keep their text area, side by side, the shadow gone.
TEST(BookScanDewarp, StraightensASpread)
{
    Spread s;
    s.channels = 3;
    const Bytes px = MakeSpread(s);
    uint8_t* out = nullptr;
    uint32_t ow = 0, oh = 0;
    ASSERT_EQ(bscBookScanCorrection(px.data(), s.width, s.height, kKitRGB, kKitGray, 100, kBSCShadow | kBSCDewarp,
                                    &out, &ow, &oh),
              0);
    ASSERT_NE(out, nullptr);
    const Bytes image(out, out + size_t(ow) * oh);
    FreeMemory(out);
    // Text runs from 20 px to the binding on each side and over lines 24 .. 256.
    EXPECT_NEAR(ow, 2 * (200 - 20), 8);
    EXPECT_NEAR(oh, 256 + 5 - 24, 8);
    int paper = 0, dark = 0;
    for (uint8_t v : image) paper += v > 180, dark += v < 10;
    EXPECT_GT(paper, int(image.size() / 2));
    EXPECT_LT(dark, int(image.size() / 100));  // no black left from outside the pages
}

}  // namespace
