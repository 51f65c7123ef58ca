// Unpacking, packing, thresholds, plane histograms and colour to gray.
#include <gtest/gtest.h>

#include <vector>

#include "counting_allocator.h"
#include "imagelib/toolkit/plane_conversion.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Runs bit unpacking, packing, thresholding, histograms and gray conversion on planes small enough
// to work out by hand, and compares the results with literal values. Bits wraps a test's vector as
// a one-bit source, and the conversions write either into a vector the test supplies or into a
// block they allocate, as a mode number selects. Blocks allocated under the tag are released
// together by FreeOwnerBlocks at the end of a test, while plain or untracked ones need their own
// FreeMemory.
constexpr ZROwnerTag kPlaneTag = 0x9A9E;

// The image borrows the vector's storage, so the vector must outlive it and must not be
// reallocated meanwhile. The resolution is filled in so that a test can see it carried over to the
// target.
ZRImage Bits(std::vector<uint8_t>& bytes, int32_t w, int32_t h, int32_t bytesPerLine)
{
    ZRImage image{};
    image.ucpData = bytes.data();
    image.iWidth = w;
    image.iHeight = h;
    image.iBytesPerLine = bytesPerLine;
    image.ucBitsPerPixel = 1;
    image.usXResolution = 300;
    return image;
}

TEST(Unpack, BitsBecome128And0MostSignificantFirst)
{
    // 0xA5 is 10100101 and the top two bits of 0xC0 are 11, which gives the ten samples. The
    // target row is 12 bytes long, so two zero bytes of padding follow.
    std::vector<uint8_t> row{0xA5, 0xC0, 0x00};
    ZRImage source = Bits(row, 10, 1, 3);
    ZRImage gray{};
    zrImageSetOwner(&gray, kPlaneTag, ZR_STORAGE_TRACKED);
    ASSERT_EQ(zrBitsToGray(1, &source, &gray, 12, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(gray.ucpData, gray.ucpData + 12),
              (std::vector<uint8_t>{128, 0, 128, 0, 0, 128, 0, 128, 128, 128, 0, 0}));
    EXPECT_EQ(gray.ucBitsPerPixel, 8);
    EXPECT_EQ(gray.usXResolution, 300);
    // Polarity 0 inverts the source in place first.
    ASSERT_EQ(zrBitsToGray(1, &source, &gray, 10, 0), 0);
    EXPECT_EQ(row[0], 0x5A);
    EXPECT_EQ(row[1], 0x3F);
    EXPECT_EQ(gray.ucpData[0], 0);
    EXPECT_EQ(gray.ucpData[1], 128);
    ZRImage rgb{};
    zrImageSetOwner(&rgb, kPlaneTag, ZR_STORAGE_TRACKED);
    // The source row is still inverted from the call before: 0x5A starts with bits 0 and 1, so
    // even with polarity 1 the first pixel is black and the second is 128 in all three channels.
    ASSERT_EQ(zrBitsToRgb(1, &source, &rgb, 30, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(rgb.ucpData, rgb.ucpData + 6), (std::vector<uint8_t>{0, 0, 0, 128, 128, 128}));
    // Rows too short for the width are refused.
    EXPECT_EQ(zrBitsToGray(1, &source, &gray, 9, 1), ZR_ERR_PARAM);
    EXPECT_EQ(zrBitsToRgb(1, &source, &rgb, 29, 1), ZR_ERR_PARAM);
    FreeOwnerBlocks(1, 0, kPlaneTag);
}

TEST(Pack, OutsideRangeClearsBitsAndPadsWithOnes)
{
    // Values 0 to 32, both ends included, clear their bit. The first eight samples give 10001111 =
    // 0x8F; the last two give 01, and six padding ones make 0x7F. The third byte of the row is
    // padding only, hence 0xFF.
    std::vector<uint8_t> plane{128, 0, 16, 32, 128, 128, 128, 128, 0, 128};
    std::vector<uint8_t> out(3, 0);
    ASSERT_EQ(zrPackBitsOutsideRange(1, plane.data(), 10, 1, 10, 3, 0, 32, out.data(), 3, 2, kPlaneTag), 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x8F, 0x7F, 0xFF}));
    EXPECT_EQ(zrPackBitsOutsideRange(1, plane.data(), 10, 1, 10, 3, 0, 32, out.data(), 2, 4, kPlaneTag),
              ZR_ERR_SMALLBUF);
    EXPECT_EQ(zrPackBitsOutsideRange(1, plane.data(), 10, 1, 10, 3, 0, 32, out.data(), 3, 3, kPlaneTag), ZR_ERR_PARAM);
    uint8_t* taken = nullptr;
    // Mode 1 takes the address of a pointer and allocates the block, so the capacity of 0 does not
    // matter.
    ASSERT_EQ(zrPackBitsOutsideRange(1, plane.data(), 10, 1, 10, 2, 0, 32, &taken, 0, 1, kPlaneTag), 0);
    EXPECT_EQ(taken[1], 0x7F);

    uint8_t* packed = nullptr;
    int32_t rowBytes = 0;
    // Here samples equal to 5 set their bit and the padding is zero, the reverse of the packing
    // above. Row 0 has fives at x = 0, 1 and 8, giving 0xC0 0x80; row 1 has one at x = 9, giving
    // 0x00 0x40.
    const std::vector<uint8_t> twoRows{5, 5, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
    ASSERT_EQ(zrPackBitsInRange(1, &packed, &rowBytes, twoRows.data(), 10, 2, 5, 5, kPlaneTag), 0);
    EXPECT_EQ(rowBytes, 2);
    EXPECT_EQ(std::vector<uint8_t>(packed, packed + 4), (std::vector<uint8_t>{0xC0, 0x80, 0x00, 0x40}));
    EXPECT_EQ(zrPackBitsInRange(1, nullptr, &rowBytes, twoRows.data(), 10, 2, 5, 5, kPlaneTag), ZR_ERR_PARAM);
    FreeOwnerBlocks(1, 0, kPlaneTag);
}

TEST(Threshold, SignedSixteenBitThresholds)
{
    // A sample equal to the threshold still counts as low and becomes 1; larger ones become 9.
    // 0xFFFF is read as a signed 16-bit value, -1, so no sample reaches the low side.
    const std::vector<uint8_t> plane{0, 100, 254, 255};
    struct Case {
        int32_t threshold;
        std::vector<uint8_t> expected;
    } cases[] = {{254, {1, 1, 1, 9}}, {100, {1, 1, 9, 9}}, {255, {1, 1, 1, 1}}, {0x7FFF, {1, 1, 1, 1}},
                 {-1, {9, 9, 9, 9}}, {0xFFFF, {9, 9, 9, 9}}};
    for (const Case& c : cases) {
        uint8_t* out = nullptr;
        ASSERT_EQ(zrThresholdPlane(1, plane.data(), &out, 4, 1, c.threshold, 1, 9, kPlaneTag), 0);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), c.expected) << c.threshold;
    }
    EXPECT_EQ(zrThresholdPlane(1, plane.data(), nullptr, 4, 1, 0, 1, 9, kPlaneTag), ZR_ERR_PARAM);
    FreeOwnerBlocks(1, 0, kPlaneTag);
}

TEST(PlaneHistogram, CountsAndChecksItsTable)
{
    const std::vector<uint8_t> plane{3, 3, 7};
    // The table starts at 5 so that a zero in an unused bin proves the clearing. It needs 256 x 4
    // = 1024 bytes, which makes 1020 too small.
    std::vector<int32_t> table(256, 5);
    EXPECT_EQ(zrPlaneHistogram(1, plane.data(), 3, 1, table.data(), 1020, 2, kPlaneTag), ZR_ERR_SMALLBUF);
    ASSERT_EQ(zrPlaneHistogram(1, plane.data(), 3, 1, table.data(), 1024, 4, kPlaneTag), 0);
    EXPECT_EQ(table[3], 2);
    EXPECT_EQ(table[0], 0);
    int32_t* taken = nullptr;
    ASSERT_EQ(zrPlaneHistogram(1, plane.data(), 3, 1, &taken, 0, 1, kPlaneTag), 0);
    EXPECT_EQ(taken[7], 1);
    EXPECT_EQ(zrPlaneHistogram(1, plane.data(), 3, 1, table.data(), 1024, 0, kPlaneTag), ZR_ERR_PARAM);
    FreeOwnerBlocks(1, 0, kPlaneTag);
}

TEST(RgbToGray, WeightedMeansAndRefusals)
{
    // With equal weights the sums 1, 2, 765 and 60 are divided by 3 and rounded to nearest: 1/3
    // becomes 0 and 2/3 becomes 1.
    const std::vector<uint8_t> rgb{0, 0, 1, 0, 1, 1, 255, 255, 255, 10, 20, 30};
    std::vector<uint8_t> out(4);
    int32_t capacity = 4;
    ASSERT_EQ(zrRgbToGray(1, rgb.data(), out.data(), &capacity, 2, 4, 1, 1, 1, 1, kPlaneTag), 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 255, 20}));
    ASSERT_EQ(zrRgbToGray(1, rgb.data(), out.data(), &capacity, 4, 4, 1, 3, 6, 1, kPlaneTag), 0);
    EXPECT_EQ(out[2], 255);
    EXPECT_EQ(out[3], 18);  // (30 + 120 + 30 + 5) / 10
    // Weights summing to zero would leave nothing to divide by.
    EXPECT_EQ(zrRgbToGray(1, rgb.data(), out.data(), &capacity, 2, 4, 1, 0, 0, 0, kPlaneTag), ZR_ERR_PARAM);
    EXPECT_EQ(zrRgbToGray(1, rgb.data(), out.data(), &capacity, 2, 4, 1, -1, 1, 1, kPlaneTag), ZR_ERR_PARAM);
    EXPECT_EQ(zrRgbToGray(1, rgb.data(), out.data(), &capacity, 3, 4, 1, 1, 1, 1, kPlaneTag), ZR_ERR_PARAM);
    capacity = 3;
    EXPECT_EQ(zrRgbToGray(1, rgb.data(), out.data(), &capacity, 2, 4, 1, 1, 1, 1, kPlaneTag), ZR_ERR_SMALLBUF);
    uint8_t* taken = nullptr;
    // The capacity goes in as 3 and comes back as 4, the size of the new block. Being untracked,
    // that block is not covered by a tag and is freed by hand.
    ASSERT_EQ(zrRgbToGray(1, rgb.data(), &taken, &capacity, 1, 4, 1, 1, 1, 1, ZR_OWNER_UNTRACKED), 0);
    EXPECT_EQ(capacity, 4);
    EXPECT_EQ(taken[3], 20);
    FreeMemory(taken);
}

TEST(Unpack, AFailedBlockKeepsTheOldOne)
{
    CountingAllocator counter;
    std::vector<uint8_t> row{0xFF, 0xFF};
    ZRImage source = Bits(row, 16, 1, 2);
    ZRImage gray{};
    zrImageSetOwner(&gray, kPlaneTag, ZR_STORAGE_PLAIN);
    ASSERT_EQ(zrBitsToGray(1, &source, &gray, 16, 1), 0);
    uint8_t* kept = gray.ucpData;
    // The next allocation fails, and growing from 16 to 4096 bytes needs one. Passing -1
    // afterwards switches the failure off again.
    CountingAllocator::FailAfter(0);
    EXPECT_EQ(zrBitsToGray(1, &source, &gray, 4096, 1), ZR_ERR_NOMEM);
    CountingAllocator::FailAfter(-1);
    EXPECT_EQ(gray.ucpData, kept);
    FreeMemory(gray.ucpData);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

}  // namespace
