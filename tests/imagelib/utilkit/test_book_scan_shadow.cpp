// Shadow removal of book spreads: the gain rule per colour mode, the enlarged map, and
// the paper beside the binding lifted to the page's level.
#include <gtest/gtest.h>

#include <vector>

#include "book_spreads.h"
#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/book_scan.h"
#include "imagelib/utilkit/book_scan_shadow.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

// Colour pixels that would overflow are scaled as a whole in steps of 8/1024; the pad
// byte stays; gray saturates.
TEST(BookScanShadow, GainKeepsHue)
{
    struct Case {
        int mode;
        std::vector<uint8_t> in;
        int32_t gain;
        std::vector<uint8_t> want;
    } cases[] = {
        {kKitRGB, {250, 100, 50}, 2048, {255, 102, 51}},       // g' = 1048
        {kKitRGB, {100, 50, 25}, 2048, {200, 100, 50}},        // fits: plain gain
        {kKitRGB, {255, 255, 255}, 1500, {255, 255, 255}},     // white stays white
        {kKitRGB, {0, 0, 0}, 261120, {0, 0, 0}},
        {kKitRGBX, {250, 100, 50, 77}, 2048, {255, 102, 51, 77}},
        {kKitXRGB, {77, 250, 100, 50}, 2048, {77, 255, 102, 51}},
        {kKitGray, {200}, 2048, {255}},
        {kKitGray, {100}, 1536, {150}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(bscApplyGain(c.in.data(), 1, 1, c.mode, &c.gain), 0);
        EXPECT_EQ(c.in, c.want);
    }
}

// Gains of a black pixel on bright paper reach 261120: the enlargement's sums need 64 bits.
TEST(BookScanShadow, EnlargesLargeGainsExactly)
{
    const int32_t gain[4] = {261120, 261120, 261120, 261120};
    const BSCGainEnlarger enlarger(gain, 2, 2, 5, 7);
    ASSERT_TRUE(enlarger.Ready());
    for (int y = 0; y < 7; ++y) {
        int32_t row[5];
        enlarger.Row(y, row);
        for (int x = 0; x < 5; ++x) EXPECT_EQ(row[x], 261120) << x << "," << y;
    }
}

// The paper beside the binding comes back to the page's paper level; ink stays dark;
// the smaller work image of a 200-dpi page gives the same picture.
TEST(BookScanShadow, LiftsGutterShadow)
{
    struct Case {
        bool flat;
        int channels, dpi;
    } cases[] = {{false, 1, 100}, {true, 1, 100}, {false, 3, 100}, {false, 3, 200}, {true, 1, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flat " << c.flat << " channels " << c.channels << " dpi " << c.dpi);
        Spread s;
        s.flat = c.flat, s.channels = c.channels;
        s.paper[0] = 230, s.paper[1] = 200, s.paper[2] = 150;
        if (c.channels == 1) s.paper[0] = 215;
        const int k = c.dpi / 100;
        s.width = (c.flat ? 280 : 400) * k, s.height = (c.flat ? 400 : 280) * k;
        s.binding = 200.5 * k, s.reach = 15 * k;
        const std::vector<uint8_t> px = MakeSpread(s);
        const int mode = c.channels == 1 ? kKitGray : kKitRGB;
        uint8_t* out = nullptr;
        uint32_t ow = 0, oh = 0;
        ASSERT_EQ(bscBookScanCorrection(px.data(), s.width, s.height, mode, mode, c.dpi, kBSCShadow, &out, &ow, &oh), 0);
        ASSERT_EQ(ow, uint32_t(s.width));
        ASSERT_EQ(oh, uint32_t(s.height));
        // Paper in the top margin, 6 px (at 100 dpi) from the binding on both sides.
        for (const int d : {-6 * k, 6 * k, -20 * k}) {
            const int u = int(s.binding) + d, v = 10 * k;
            const size_t at = (size_t(c.flat ? u : v) * s.width + (c.flat ? v : u)) * c.channels;
            for (int ch = 0; ch < c.channels; ++ch) {
                EXPECT_LT(px[at + ch], s.paper[ch] - 15) << d;  // shaded before
                EXPECT_NEAR(out[at + ch], s.paper[ch], 4) << d;
            }
        }
        // A word in the first line of the near page.
        const int u = 21, v = 26;
        const size_t ink = (size_t(c.flat ? u : v) * s.width + (c.flat ? v : u)) * c.channels;
        EXPECT_LT(out[ink], 60);
        FreeMemory(out);
    }
}

// Four-byte pixels written into a separate buffer keep the source's pad byte, whatever
// the buffer held before.
TEST(BookScanShadow, PadBytesComeFromTheSource)
{
    for (const int mode : {kKitRGBX, kKitXRGB}) {
        SCOPED_TRACE(mode);
        Spread s;
        s.channels = 3;
        const int pad = mode == kKitRGBX ? 3 : 0;
        const size_t n = size_t(s.width) * s.height;
        std::vector<uint8_t> src = FourBytePixels(MakeSpread(s), mode == kKitRGBX ? 0 : 1, 99), dest(n * 4, 0xEE);
        uint8_t* out = dest.data();
        uint32_t w = 0, h = 0;
        ASSERT_EQ(bscBookScanCorrection(src.data(), s.width, s.height, mode, mode, 100, kBSCShadow, &out, &w, &h), 0);
        ASSERT_EQ(out, dest.data());
        size_t wrong = 0;
        for (size_t i = 0; i < n; ++i) wrong += dest[i * 4 + pad] != 99;
        EXPECT_EQ(wrong, 0u);
    }
}

}  // namespace
