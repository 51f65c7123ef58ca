// 0/255 mask passes, thresholded masks, rectangle fills and copies, and ResizeGray8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/helpers/binary_mask.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A mask from rows of '#' (255), '.' (0) and 'm' (128).
Bytes Mask(const std::vector<std::string>& rows)
{
    Bytes m;
    for (const std::string& r : rows)
        for (char c : r) m.push_back(c == '#' ? 255 : c == '.' ? 0 : 128);
    return m;
}

struct PassCase {
    const char* name;
    bool erode;
    std::vector<std::string> in, want;
};

TEST(MaskPasses, NeighbourhoodsAtTheFrameAndInside)
{
    const PassCase cases[] = {
        {"erode a hole", true, {"#####", "#####", "##.##", "#####", "#####"},
         {"#####", "#...#", "#...#", "#...#", "#####"}},
        {"dilate the right column", false, {"....", "....", "...#", "....", "...."},
         {"....", "..##", "..##", "..##", "...."}},
        {"erode from a corner", true, {".###", "####", "####"}, {"..##", "..##", "####"}},
        {"128 is copied and counts as neither", true, {"###", "#m#", "###"}, {"###", "#m#", "###"}},
        {"one pixel wide", true, {"#", ".", "#"}, {".", ".", "."}},
        {"one line high", true, {".###"}, {"..##"}},
        {"one pixel", false, {"."}, {"."}},
    };
    for (const PassCase& c : cases) {
        const int32_t h = int32_t(c.in.size()), w = int32_t(c.in[0].size());
        const Bytes src = Mask(c.in);
        Bytes dst(src.size(), 7);
        const auto pass = c.erode ? BinaryErode3x3 : BinaryDilate3x3;
        EXPECT_EQ(pass(src.data(), w, h, dst.data(), w, h, 255), 0) << c.name;
        EXPECT_EQ(dst, Mask(c.want)) << c.name;
        // Eroding one value is dilating the other.
        Bytes other(src.size());
        (c.erode ? BinaryDilate3x3 : BinaryErode3x3)(src.data(), w, h, other.data(), w, h, 0);
        EXPECT_EQ(other, dst) << c.name;
    }
}

TEST(MaskPasses, BadValueAndSmallDestination)
{
    const Bytes src = Mask({"#.#", "...", "#.#"});
    Bytes dst(9, 1);
    EXPECT_EQ(BinaryErode3x3(src.data(), 3, 3, dst.data(), 3, 3, 7), -4002);
    EXPECT_EQ(dst, Bytes(9, 7));
    // A destination smaller than the source takes only what fits.
    Bytes small(4, 1);
    EXPECT_EQ(BinaryDilate3x3(src.data(), 3, 3, small.data(), 2, 2, 255), 0);
    EXPECT_EQ(small, Bytes(4, 255));
}

TEST(MaskHelpers, ThresholdFillAndCopy)
{
    const Bytes gray = {99, 100, 101, 10};
    Bytes mask(4);
    double ratio = 0;
    ThresholdToMask(gray.data(), 4, 1, mask.data(), 100, 0, &ratio);
    EXPECT_EQ(mask, (Bytes{0, 255, 255, 0}));
    EXPECT_DOUBLE_EQ(ratio, 1.0);  // two zeros, two 255s
    ThresholdToMask(gray.data(), 4, 1, mask.data(), 100, 1, &ratio);
    EXPECT_EQ(mask, (Bytes{255, 0, 0, 255}));
    ThresholdToMask(gray.data(), 4, 1, mask.data(), 0, 1, &ratio);
    EXPECT_DOUBLE_EQ(ratio, 1.0);  // nothing became 255

    // 1000 pixels: 30 zeros are a share of exactly 0.03, not above it.
    Bytes page(40 * 25, 255);
    for (int i = 0; i < 30; ++i) page[i * 33] = 0;
    int32_t filled = -1, mode = 0;
    FillRectByContent(page.data(), 40, 0, 0, 0, 40, 25, &filled, &mode);
    EXPECT_EQ(filled, 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(page, Bytes(page.size(), 255));
    for (int i = 0; i <= 30; ++i) page[i * 33] = 0;  // 31 zeros: filled with 0
    FillRectByContent(page.data(), 40, 0, 0, 0, 40, 25, &filled, &mode);
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(page[7], 0);
    mode = 8;
    FillRectByContent(page.data(), 40, 0, 2, 3, 4, 5, &filled, &mode);
    EXPECT_EQ(page[3 * 40 + 2], 128);
    EXPECT_EQ(page[3 * 40 + 4], 0);  // right and bottom are exclusive
    FillRectByContent(page.data(), 40, 0, 0, 5, 4, 5, &filled, &mode);
    EXPECT_EQ(filled, 1);

    const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Bytes out(4);
    CopyRect(rows.data(), 3, 0, out.data(), 2, 2, 1, 1);
    EXPECT_EQ(out, (Bytes{5, 6, 8, 9}));
}

TEST(ResizeGray8, CopiesBinarisesAndResamplesInsideTheSource)
{
    const Bytes src = {0, 200, 100, 255, 30, 60};
    Bytes out(6, 9);
    EXPECT_EQ(ResizeGray8(src.data(), 3, 2, out.data(), 3, 2, 1), 0);
    EXPECT_EQ(out, src);
    Bytes bits(2, 9);
    EXPECT_EQ(ResizeGray8(src.data(), 3, 2, bits.data(), 3, 2, 0), 0);
    EXPECT_EQ(bits, (Bytes{0x5F, 0x9F}));  // 200 and 255 are at or above 128; white past the width
    Bytes untouched(4, 9);
    EXPECT_EQ(ResizeGray8(src.data(), 3, 2, untouched.data(), 2, 2, 2), 0);
    EXPECT_EQ(untouched, Bytes(4, 9));

    // Width halves while the height triples: one step serves both axes, so the rows
    // would run past the source; they stay on its last line.
    const Bytes flat(8 * 4, 77);
    Bytes grown(4 * 12, 0);
    EXPECT_EQ(ResizeGray8(flat.data(), 8, 4, grown.data(), 4, 12, 1), 0);
    EXPECT_EQ(grown, Bytes(grown.size(), 77));
    Bytes ramp(6 * 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) ramp[y * 6 + x] = uint8_t(40 * x);
    Bytes half(3 * 3);
    EXPECT_EQ(ResizeGray8(ramp.data(), 6, 6, half.data(), 3, 3, 1), 0);
    EXPECT_EQ(half[0], 0);   // interior: source (0, 0)
    EXPECT_EQ(half[8], 200);  // corner: the source's last pixel
}

}  // namespace
