// Flag morphology, hole filling and histogram helpers of the kit.
#include <gtest/gtest.h>

#include <random>

#include "imagelib/utilkit/kit_histograms.h"
#include "imagelib/utilkit/kit_masks.h"
#include "imagelib/utilkit/kit_pixels.h"
#include "kit_buffers.h"
#include "tests/sampling/run_seed.h"

namespace {

// Every byte carries bit 0x80 as a bystander.
Bytes FlagMask(int w, int h, const char* rows)
{
    Bytes m(w * h);
    // Tests compare whole bytes, so they also notice when an operation on flag 1 disturbs bit
    // 0x80.
    for (int i = 0; i < w * h; ++i) m[i] = 0x80 | (rows[i] == '#' ? 1 : 0);
    return m;
}

TEST(KitMorphology, ErosionAroundOneClearPixelAndAtTheBorder)
{
    const char* rows =
        "#####"
        "#####"
        "##.##"
        "#####";
    Bytes mask = FlagMask(5, 4, rows);
    // With a null output address the mask itself is changed. Radius 1 clears the 3 x 3 area around
    // the clear pixel at (2,2), while the border pixels outside that area keep their flag.
    ASSERT_EQ(ikErodeFlag(mask.data(), 5, 4, 1, 1, 1, nullptr), 0);
    EXPECT_EQ(mask, FlagMask(5, 4,
                             "#####"
                             "#...#"
                             "#...#"
                             "#...#"));
    Bytes full = FlagMask(4, 3, "############");
    uint8_t* out = nullptr;
    ASSERT_EQ(ikErodeFlag(full.data(), 4, 3, 1, 1, 1, &out), 0);
    EXPECT_EQ(TakeBlock(out, 12), full);  // nothing eroded from the image border
}

TEST(KitMorphology, ClosingBridgesAOnePixelGap)
{
    const char* line =
        "........."
        "........."
        "..##.##.."
        "........."
        ".........";
    Bytes mask = FlagMask(9, 5, line);
    const Bytes input = mask;
    uint8_t* out = nullptr;
    // Dilation spreads the line to columns 1 to 7 of rows 1 to 3, and the gap at column 4 closes.
    // The erosion that follows shrinks this to columns 2 to 6 of row 2.
    ASSERT_EQ(ikDilateFlag(mask.data(), 9, 5, 1, 1, 1, &out), 0);
    EXPECT_EQ(mask, input);  // the input stays with an output address
    ASSERT_EQ(ikErodeFlag(out, 9, 5, 1, 1, 1, nullptr), 0);
    EXPECT_EQ(TakeBlock(out, 45), FlagMask(9, 5,
                                           "........."
                                           "........."
                                           "..#####.."
                                           "........."
                                           "........."));
}

// The plain rule: a pixel's flag is the OR (dilation) or AND (erosion) of the flags in
// its window clipped to the image; the other bits stay.
Bytes SpreadByWindow(const Bytes& mask, int w, int h, int rx, int ry, uint8_t flag, bool dilate)
{
    Bytes out = mask;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool any = false, all = true;
            for (int wy = y - ry; wy <= y + ry; ++wy)
                for (int wx = x - rx; wx <= x + rx; ++wx)
                    if (wx >= 0 && wy >= 0 && wx < w && wy < h) {
                        const bool set = mask[size_t(wy) * w + wx] & flag;
                        any |= set, all &= set;
                    }
            // A negative radius leaves the pixel alone. Its window is empty, so without this line
            // dilation would clear the flag and erosion would set it.
            if (rx < 0 || ry < 0) continue;
            uint8_t& p = out[size_t(y) * w + x];
            p = uint8_t((p & ~flag) | ((dilate ? any : all) ? flag : 0));
        }
    return out;
}

TEST(KitMorphology, EqualsTheWindowRuleOnRandomMasks)
{
    std::mt19937 rng(run_seed::For(7));
    // Besides ordinary sizes, the shapes cover a single pixel, a zero radius in one direction,
    // windows larger than the image (8 x 8 with radii 9 and 12) and a negative radius.
    const struct {
        int w, h, rx, ry;
    } shapes[] = {{1, 1, 1, 1}, {1, 9, 2, 1}, {9, 1, 1, 3}, {17, 13, 1, 1}, {31, 7, 0, 2},
                  {12, 20, 3, 0}, {8, 8, 9, 12}, {10, 6, -1, 1}};
    for (const auto& s : shapes)
        for (bool dilate : {false, true})
            for (uint8_t flag : {uint8_t(1), uint8_t(4)}) {
                Bytes mask(size_t(s.w) * s.h);
                // Bits 0, 1, 2 and 7 are random, so whichever of the flags 1 and 4 is tested, the
                // other bits act as bystanders.
                for (uint8_t& m : mask) m = uint8_t(rng() & 0x87);
                const Bytes want = SpreadByWindow(mask, s.w, s.h, s.rx, s.ry, flag, dilate);
                uint8_t* out = nullptr;
                auto spread = dilate ? ikDilateFlag : ikErodeFlag;
                ASSERT_EQ(spread(mask.data(), s.w, s.h, s.rx, s.ry, flag, &out), 0);
                EXPECT_EQ(TakeBlock(out, mask.size()), want) << s.w << "x" << s.h << " r " << s.rx << "," << s.ry;
                // The in-place run comes second because it overwrites the mask that the first run
                // still needs as input.
                ASSERT_EQ(spread(mask.data(), s.w, s.h, s.rx, s.ry, flag, nullptr), 0);
                EXPECT_EQ(mask, want) << "in place " << s.w << "x" << s.h;
            }
}

TEST(KitFillHoles, InterpolatesBetweenAnchorsPerLayout)
{
    // Nonzero marks pixels to fill from the nearest unmarked ones. Between 10 and 40, three steps
    // apart, the values rise by 10 to 20 and 30. Colour channels are filled separately, and the
    // first byte of an XRGB pixel keeps its 9.
    const Bytes hole = {0, 1, 1, 0};
    struct {
        int mode;
        Bytes image, want;
    } cases[] = {
        {kKitGray, {10, 0, 0, 40}, {10, 20, 30, 40}},
        {kKitRGB, {10, 1, 2, 0, 0, 0, 0, 0, 0, 40, 4, 8}, {10, 1, 2, 20, 2, 4, 30, 3, 6, 40, 4, 8}},
        {kKitXRGB, {7, 10, 1, 2, 9, 0, 0, 0, 9, 0, 0, 0, 7, 40, 4, 8},
         {7, 10, 1, 2, 9, 20, 2, 4, 9, 30, 3, 6, 7, 40, 4, 8}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(ikFillHoles(c.image.data(), hole.data(), 4, 1, c.mode), 0);
        EXPECT_EQ(c.image, c.want);
    }
    Bytes image = {1, 2, 3, 4};
    EXPECT_EQ(ikFillHoles(image.data(), hole.data(), 4, 1, 1), kKitBadMode);
}

TEST(KitFillHoles, OneAnchorGivesItsValueNoneLeavesThePixel)
{
    Bytes image = {50, 0, 0};
    const Bytes hole = {0, 1, 1};
    // With an anchor on one side there is nothing to interpolate, so 50 is copied along. A row
    // without an anchor still returns 0 and keeps its 77.
    ASSERT_EQ(ikFillHoles(image.data(), hole.data(), 3, 1, kKitGray), 0);
    EXPECT_EQ(image, (Bytes{50, 50, 50}));
    Bytes alone = {77};
    const Bytes all = {1};
    ASSERT_EQ(ikFillHoles(alone.data(), all.data(), 1, 1, kKitGray), 0);
    EXPECT_EQ(alone, Bytes{77});
}

struct Histogram {
    int32_t bins[256] = {};
};

TEST(KitHistogram, PeaksValleysAndExtremes)
{
    Histogram h;
    h.bins[1] = h.bins[2] = h.bins[3] = 5;
    int32_t peaks[128], count = 0, highest = -1;
    ikHistogramPeaks(h.bins, peaks, &count, &highest);
    ASSERT_EQ(count, 1);
    // A flat top is reported once, at its middle: bins 1 to 3 give 2. The highest bin is the first
    // one with the largest count, hence 1.
    EXPECT_EQ(peaks[0], 2);
    EXPECT_EQ(highest, 1);

    Histogram rising;
    for (int i = 0; i < 256; ++i) rising.bins[i] = i;
    highest = -1;
    ikHistogramPeaks(rising.bins, peaks, &count, &highest);
    ASSERT_EQ(count, 1);
    // The last bin counts as a top although it has no right neighbour.
    EXPECT_EQ(peaks[0], 255);
    EXPECT_EQ(highest, 255);

    Histogram saw;  // the most tops 256 bins can hold
    // Tops need a lower bin between them, so the 128 odd bins are the limit, and the peaks array
    // has exactly that many entries. The address for the highest bin may be null.
    for (int i = 1; i < 256; i += 2) saw.bins[i] = 1;
    ikHistogramPeaks(saw.bins, peaks, &count, nullptr);
    EXPECT_EQ(count, 128);

    Histogram v;
    const int32_t tail[] = {10, 9, 7, 7, 7, 8};
    for (int i = 0; i < 6; ++i) v.bins[40 + i] = tail[i];
    // Bins 42 to 44 form a flat valley of 7. Its middle, 43, is found from either side.
    EXPECT_EQ(ikValleyRight(v.bins, 40), 43);
    EXPECT_EQ(ikValleyLeft(v.bins, 45), 43);

    Histogram empty;
    EXPECT_EQ(ikHistogramArgMax(empty.bins), 0);
    int32_t first = -1, last = -1;
    ikHistogramRange(empty.bins, &first, &last);
    EXPECT_EQ(first, -1);
    ikHistogramRange(h.bins, &first, &last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(ikPlotHistogram(empty.bins, "empty.tif"), 0);
}

TEST(KitHistogram, OneSmoothingPass)
{
    Histogram h;
    h.bins[100] = 4;
    h.bins[0] = 3;
    // One pass weighs a bin by a half and its neighbours by a quarter, so 4 spreads to 1, 2, 1. A
    // quarter of 3 is cut to 0 in bin 1. Bin 0 has no left neighbour and ends at 2, more than the
    // half of its own 3.
    ikSmoothHistogram(h.bins, 1);
    EXPECT_EQ(h.bins[99], 1);
    EXPECT_EQ(h.bins[100], 2);
    EXPECT_EQ(h.bins[101], 1);
    EXPECT_EQ(h.bins[0], 2);
    EXPECT_EQ(h.bins[1], 0);
}

}  // namespace
