// Colour masks, erosion and dilation at the frame, and removal of runs from the frame.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/mask_morphology.h"
#include "tests/imagelib/cropdeskew/edge_test_image.h"

namespace {

constexpr uint8_t kBit = 0x02;

TEST(RgbChannelEdges, DominantChannelIgnoresFourthByte)
{
    // RGBA pixels: green leads by 30 + 30; the fourth byte would lead by far more.
    const uint8_t px[3][4] = {{100, 130, 100, 255}, {100, 110, 100, 0}, {200, 100, 100, 0}};
    std::vector<uint8_t> img(px[0], px[0] + 12);
    std::vector<uint8_t> mask(3, 0x01);
    ASSERT_EQ(cdcGetRGBChEdges(img.data(), mask.data(), 4, 3, 1, 12, 3, 2, kBit, 60, 0, 255), 1);
    EXPECT_EQ(mask[0], 0x01 | kBit);
    EXPECT_EQ(mask[1], 0x01);
    EXPECT_EQ(mask[2], 0x01);
}

TEST(RgbChannelEdges, ColourfulOrOutOfRange)
{
    const uint8_t px[] = {100, 100, 100, 100, 120, 100, 5, 5, 5, 250, 250, 250};
    std::vector<uint8_t> mask(4, 0);
    ASSERT_EQ(cdcGetRGBChEdges(px, mask.data(), 3, 4, 1, 12, 4, 0, kBit, 40, 10, 250), 1);
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, kBit, kBit, kBit}));
    EXPECT_EQ(cdcGetRGBChEdges(px, mask.data(), 3, 4, 1, 12, 4, 4, kBit, 40, 10, 250), -2);
    EXPECT_EQ(cdcGetRGBChEdges(px, mask.data(), 3, 4, 1, 12, 4, 0, kBit, 40, 200, 100), -2);
    std::vector<uint8_t> untouched(4, 0);
    EXPECT_EQ(cdcGetRGBChEdges(px, untouched.data(), 2, 4, 1, 12, 4, 0, kBit, 0, 0, 0), 1);
    EXPECT_EQ(untouched, std::vector<uint8_t>(4, 0));
}

TEST(MaskMorphology, ErosionKeepsBlockCentreAndFrameAreas)
{
    TestPlane m(9, 8, 0x40);
    m.at(1, 7) |= kBit;                     // a single pixel
    m.fill(3, 6, 3, 6, 0x40 | kBit);        // a 3 × 3 block
    m.fill(0, 3, 0, 3, 0x40 | kBit);        // a block in the corner
    TestPlane out(9, 8, 0);
    ASSERT_EQ(cdcErodeMask(m.data(), out.data(), 9, 8, m.step, out.step, kBit, 1), 1);
    EXPECT_EQ(out.at(1, 7), 0x40);
    EXPECT_EQ(out.at(4, 4), 0x40 | kBit);
    EXPECT_EQ(out.at(3, 3), 0x40);
    EXPECT_EQ(out.at(0, 0), 0x40 | kBit);  // outside the frame counts as marked
    EXPECT_EQ(out.at(1, 1), 0x40 | kBit);
    EXPECT_EQ(out.at(2, 2), 0x40);
    // In place gives the same.
    ASSERT_EQ(cdcErodeMask(m.data(), m.data(), 9, 8, m.step, m.step, kBit, 1), 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(m.at(y, x), out.at(y, x)) << y << " " << x;
}

TEST(MaskMorphology, DilationGrowsAndPassesRepeat)
{
    TestPlane m(7, 7, 0x01);
    m.at(3, 3) |= kBit;
    TestPlane one(7, 7, 0), two(7, 7, 0), none(7, 7, 0xEE);
    ASSERT_EQ(cdcDilateMask(m.data(), one.data(), 7, 7, m.step, one.step, kBit, 1), 1);
    ASSERT_EQ(cdcDilateMask(m.data(), two.data(), 7, 7, m.step, two.step, kBit, 2), 1);
    ASSERT_EQ(cdcDilateMask(m.data(), none.data(), 7, 7, m.step, none.step, kBit, 0), 1);
    EXPECT_EQ(one.at(2, 2), 0x01 | kBit);
    EXPECT_EQ(one.at(1, 1), 0x01);
    EXPECT_EQ(two.at(1, 1), 0x01 | kBit);
    EXPECT_EQ(two.at(0, 0), 0x01);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(none.at(y, x), m.at(y, x));
    EXPECT_EQ(cdcDilateMask(nullptr, one.data(), 7, 7, 7, 7, kBit, 1), -2);
}

TEST(MaskMorphology, RemoveBorderClearsRunsHangingFromFrame)
{
    TestPlane m(8, 7, 0);
    m.fill(0, 1, 0, 8, kBit);     // a fully marked first row
    m.fill(1, 4, 2, 3, kBit);     // a run hanging from it
    m.fill(4, 5, 5, 6, kBit);     // an island
    m.fill(3, 4, 6, 8, kBit);     // a run from the right frame
    ASSERT_EQ(cdcRemoveImageBorder(m.data(), m.data(), 8, 7, m.step, m.step, kBit, 0), 1);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(m.at(0, x), 0);
    EXPECT_EQ(m.at(3, 2), 0);
    EXPECT_EQ(m.at(3, 7), 0);
    EXPECT_EQ(m.at(3, 6), 0);
    EXPECT_EQ(m.at(4, 5), kBit);
}

}  // namespace
