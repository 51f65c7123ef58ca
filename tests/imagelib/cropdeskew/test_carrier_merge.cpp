/*
 * Checks the merging of two carrier sheet sides into one page: the layout, the pixel composition
 * and the growing of a side into its margin. Layout comes first in each composition test, because
 * cdcsGetCSSize fills the CDCSImageOut that cdcsGetCSMergeImage then reads along with the same
 * settings and slots. Layouts are compared as rectangles, large pages as checksums and pages of a
 * few pixels byte by byte. The slots only point at pixel buffers held by the tests, so those
 * buffers must live until the merge returns.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imagelib/cropdeskew/carrier_merge_compose.h"
#include "imagelib/cropdeskew/carrier_merge_layout.h"
#include "imagelib/cropdeskew/carrier_sheet_state.h"

namespace {

// An RGB side whose lines carry two bytes of padding, so a walk that used the width
// instead of the line pitch shows.
struct Side {
    int width, height, bpl;
    std::vector<uint8_t> bytes;
    Side(int w, int h, int salt) : width(w), height(h), bpl(w * 3 + 2), bytes(size_t(bpl) * h, 0xEE)
    {
        // The sum is cut to eight bits, and its factors make neighbouring pixels, lines, channels
        // and the two salts differ, so a swap or a turn shows. With salt 1, pixel (1, 2), channel
        // 1 is 37 + 202 + 53 + 17 + 11 = 320, stored as 64. The two bytes at the end of each line
        // stay 0xEE.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    bytes[size_t(y) * bpl + x * 3 + c] = uint8_t(x * 37 + y * 101 + c * 53 + salt * 17 + 11);
    }
    // The slot borrows the vector's memory, so the Side must outlive it and its bytes must not be
    // resized meanwhile.
    CDCSImage slot()
    {
        CDCSImage s;
        s.nIsReady = 1;
        s.pData = bytes.data();
        s.nWidth = width, s.nHeight = height, s.nBytesPerLine = bpl;
        return s;
    }
};

// Sets no pixel pointer, which is enough for the layout tests. A test that composes must set pData
// itself, and also nBytesPerLine when its pixels are not three bytes wide.
CDCSImage sizedSlot(int width, int height)
{
    CDCSImage s;
    s.nIsReady = 1;
    s.nWidth = width, s.nHeight = height, s.nBytesPerLine = width * 3;
    return s;
}

// The three fill values differ from each other, so a fill written in the wrong channel order
// changes the page.
CDCSSettings rgbSettings(int orientation)
{
    CDCSSettings s;
    s.nChannels = 3, s.nChannelSeq = 1, s.nBitsPerChannel = 8;
    s.nOrientationAngle = orientation;
    s.nDoSetPaddedColor = 1;
    s.byFillR = 200, s.byFillG = 10, s.byFillB = 90;
    return s;
}

// The product is meant to wrap at 64 bits, which unsigned arithmetic guarantees. The xor comes
// before the multiplication; the other order would give a different hash and match none of the
// stored checksums.
uint64_t fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

// x, y, w and h are the region on the page. The column and row ranges are the part of that region
// the image covers, counted from the region's own corner with the end excluded; what is left of
// the region is fill.
struct Box {
    int x, y, w, h, col0, col1, row0, row1;
};

void expectPlacement(const CDCSPlacement& p, const Box& b)
{
    EXPECT_EQ(p.nDstX, b.x);
    EXPECT_EQ(p.nDstY, b.y);
    EXPECT_EQ(p.nRegionWidth, b.w);
    EXPECT_EQ(p.nRegionHeight, b.h);
    EXPECT_EQ(p.nColBegin, b.col0);
    EXPECT_EQ(p.nColEnd, b.col1);
    EXPECT_EQ(p.nRowBegin, b.row0);
    EXPECT_EQ(p.nRowEnd, b.row1);
}

// Front 100 x 200, rear 120 x 150, no side rotation: all eight page layouts.
TEST(CarrierMergeLayout, PlacesUnequalSidesForEveryLayout)
{
    struct Case {
        int vertical, orientation, width, height;
        Box first, second;
    };
    // Orientation turns the finished page clockwise. For side by side at 90 degrees, the 220 x 200
    // page becomes 200 x 220 and the rear's region moves from x = 100 to y = 100. The rear has 150
    // of 200 rows, and the 50 empty rows at its bottom end up on the left, so its columns run from
    // 50 to 200.
    const Case cases[] = {
        {0, 0, 220, 200, {0, 0, 100, 200, 0, 100, 0, 200}, {100, 0, 120, 200, 0, 120, 0, 150}},
        {0, 90, 200, 220, {0, 0, 200, 100, 0, 200, 0, 100}, {0, 100, 200, 120, 50, 200, 0, 120}},
        {0, 180, 220, 200, {120, 0, 100, 200, 0, 100, 0, 200}, {0, 0, 120, 200, 0, 120, 50, 200}},
        {0, 270, 200, 220, {0, 120, 200, 100, 0, 200, 0, 100}, {0, 0, 200, 120, 0, 150, 0, 120}},
        {1, 0, 120, 350, {0, 0, 120, 200, 0, 100, 0, 200}, {0, 200, 120, 150, 0, 120, 0, 150}},
        {1, 90, 350, 120, {150, 0, 200, 120, 0, 200, 0, 100}, {0, 0, 150, 120, 0, 150, 0, 120}},
        {1, 180, 120, 350, {0, 150, 120, 200, 20, 120, 0, 200}, {0, 0, 120, 150, 0, 120, 0, 150}},
        {1, 270, 350, 120, {0, 0, 200, 120, 0, 200, 20, 120}, {200, 0, 150, 120, 0, 150, 0, 120}},
    };
    const CDCSImage front = sizedSlot(100, 200), rear = sizedSlot(120, 150);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vertical " << c.vertical << " orientation " << c.orientation);
        const CDCSSettings settings = rgbSettings(c.orientation);
        CDCSImageOut out;
        ASSERT_EQ(cdcsGetCSSize(&settings, &front, &rear, &out, c.vertical), kCdcsLayoutMade);
        EXPECT_EQ(out.nWidth, c.width);
        EXPECT_EQ(out.nHeight, c.height);
        expectPlacement(cdcsPlacementOf(out, 0), c.first);
        expectPlacement(cdcsPlacementOf(out, 1), c.second);
    }
}

TEST(CarrierMergeLayout, RefusesMissingOrUnusableSidesWithZeroSize)
{
    struct Case {
        const char* what;
        CDCSImage first, second;
        int orientation, result;
    };
    CDCSImage waiting = sizedSlot(10, 10);
    waiting.nIsReady = 0;
    const Case cases[] = {
        {"rear not stored yet", sizedSlot(10, 10), waiting, 0, kCdcsWaitRearSide},
        {"empty image", sizedSlot(10, 10), sizedSlot(0, 10), 0, kCdcsNoOutputSize},
        {"orientation off the quadrants", sizedSlot(10, 10), sizedSlot(10, 10), 45, kCdcsNoOutputSize},
        // 80000 x 40000 pixels of three bytes: 9.6 GB cannot be handed out.
        {"page of 2^32 bytes or more", sizedSlot(40000, 40000), sizedSlot(40000, 40000), 0, kCdcsNoOutputSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CDCSSettings settings = rgbSettings(c.orientation);
        CDCSImageOut out;
        // Starting from 7 shows that a refusal writes the zero size itself and does not merely
        // leave the output alone.
        out.nWidth = out.nHeight = 7;
        EXPECT_EQ(cdcsGetCSSize(&settings, &c.first, &c.second, &out, 0), c.result);
        EXPECT_EQ(out.nWidth, 0);
        EXPECT_EQ(out.nHeight, 0);
    }
}

// Expected pages: ImageMagick 6.9 of the same sides (as PPM, same pixel formula), each
// turned with -rotate (the first also by 180 in a vertical merge unless kept upright),
// joined with +append / -append on the fill colour, the page turned with -rotate; FNV-1a
// of the packed RGB bytes. The larger sides span several tiles of the composition.
TEST(CarrierMergeCompose, MatchesImageMagickRotateAndAppend)
{
    struct Sizes {
        int frontWidth, frontHeight, rearWidth, rearHeight;
    };
    constexpr Sizes kSmall{5, 3, 4, 6}, kLarge{300, 70, 150, 90};
    struct Case {
        int vertical, orientation, frontRotate, rearRotate, noFlip, inverted, width, height;
        uint64_t checksum;
        Sizes sides = kSmall;
    };
    // Sizes follow from turning each side, joining, then turning the page. In the first row the
    // 300 x 70 front turned by 270 is 70 x 300; beside the 150 x 90 rear that makes 220 x 300, and
    // the orientation of 90 makes it 300 x 220.
    const Case cases[] = {
        {0, 90, 270, 0, 0, 0, 300, 220, 0x59112f2365bef009ull, kLarge},
        {1, 180, 90, 0, 0, 0, 150, 390, 0x9d1de82df6dde10dull, kLarge},
        {0, 0, 0, 0, 0, 0, 9, 6, 0x0fea78cdb04091ffull},
        {0, 90, 90, 0, 0, 0, 6, 7, 0x1b3b55ae0eac2297ull},
        {0, 180, 0, 270, 0, 0, 11, 4, 0x35d259cabfbb6e2bull},
        {0, 270, 180, 90, 0, 0, 4, 11, 0xd49c7f28d997fc67ull},
        {1, 0, 0, 0, 0, 0, 5, 9, 0x738f5bed6aa872ddull},
        {1, 90, 270, 0, 0, 0, 11, 4, 0x0dd136e6220ccf47ull},
        {1, 180, 0, 90, 0, 0, 6, 7, 0x3525a4feb1719dc7ull},
        {1, 270, 90, 180, 0, 0, 11, 4, 0x5433e2f9d88f1247ull},
        {1, 0, 0, 0, 1, 0, 5, 9, 0xc9a7e81000292f9dull},
        {0, 90, 0, 90, 0, 1, 4, 11, 0x7938cf013ae08f67ull},
        {1, 0, 90, 0, 0, 1, 4, 11, 0x9be5f026d3eb269full},
    };
    for (const Case& c : cases) {
        Side frontSide(c.sides.frontWidth, c.sides.frontHeight, 1), rearSide(c.sides.rearWidth, c.sides.rearHeight, 2);
        const CDCSImage front = frontSide.slot(), rear = rearSide.slot();
        SCOPED_TRACE(testing::Message() << "vertical " << c.vertical << " orientation " << c.orientation
                                        << " rotations " << c.frontRotate << "/" << c.rearRotate << " no flip "
                                        << c.noFlip << " inverted " << c.inverted);
        CDCSSettings settings = rgbSettings(c.orientation);
        settings.nFrontRotateAngle = c.frontRotate, settings.nRearRotateAngle = c.rearRotate;
        settings.nFrontVerticalNoFlip = c.noFlip;
        settings.CSRecognition.IsCSInvert = c.inverted;
        // When inverted, the rear is handed over first, yet each rotation stays with its own side.
        // In the inverted row with orientation 90 the rear turns to 6 x 4 and the front stays 5 x
        // 3, giving 11 x 4 and then 4 x 11. Rotations tied to the position would give another
        // size.
        const CDCSImage& first = c.inverted ? rear : front;
        const CDCSImage& second = c.inverted ? front : rear;
        CDCSImageOut out;
        ASSERT_EQ(cdcsGetCSSize(&settings, &first, &second, &out, c.vertical), kCdcsLayoutMade);
        ASSERT_EQ(out.nWidth, c.width);
        ASSERT_EQ(out.nHeight, c.height);
        // The page starts as 0x55 throughout, so pixels or fill that the merge fails to write
        // disturb the checksum.
        std::vector<uint8_t> page(size_t(out.nWidth) * out.nHeight * 3, 0x55);
        ASSERT_EQ(cdcsGetCSMergeImage(page.data(), 3, 1, out.nWidth * 3, &settings, &first, &second, &out), 1);
        EXPECT_EQ(fnv1a(page), c.checksum);
    }
}

// One pixel per side, side by side: the four-byte page carries a four-byte source's pad
// byte, and writes 0 where the source pixel has only three bytes.
TEST(CarrierMergeCompose, FourthByteComesOnlyFromFourBytePixels)
{
    struct Case {
        int sourceChannels, sourceSeq;
        std::vector<uint8_t> pixel;  // exactly one pixel: a read past it trips the sanitizer
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {4, 2, {1, 2, 3, 4}, {3, 2, 1, 4}},  // RGBX into BGRX
        {3, 2, {1, 2, 3}, {3, 2, 1, 0}},
        {3, 4, {1, 2, 3}, {1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceChannels << " channels, sequence " << c.sourceSeq);
        CDCSSettings settings = rgbSettings(0);
        settings.nChannels = c.sourceChannels, settings.nChannelSeq = c.sourceSeq;
        std::vector<uint8_t> frontPixel = c.pixel, rearPixel = c.pixel;
        CDCSImage front = sizedSlot(1, 1), rear = sizedSlot(1, 1);
        front.pData = frontPixel.data(), rear.pData = rearPixel.data();
        // sizedSlot assumes three bytes per pixel, so the pitch is set again to match the one
        // pixel that each buffer holds.
        front.nBytesPerLine = rear.nBytesPerLine = c.sourceChannels;
        CDCSImageOut out;
        ASSERT_EQ(cdcsGetCSSize(&settings, &front, &rear, &out, 0), kCdcsLayoutMade);
        std::vector<uint8_t> page(8, 0x55);
        ASSERT_EQ(cdcsGetCSMergeImage(page.data(), 4, 4, 8, &settings, &front, &rear, &out), 1);
        // Both sides hold the same pixel, so the two-pixel page must be the expected four bytes
        // twice over.
        std::vector<uint8_t> twice = c.expected;
        twice.insert(twice.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(page, twice);
    }
}

TEST(CarrierMergeCompose, FillsFromEachSidesOwnBackgroundAndZeroesTheFourthByte)
{
    CDCSSettings settings = rgbSettings(0);
    settings.nChannels = 4, settings.nChannelSeq = 2;
    settings.nDoSetPaddedColor = 0;
    // The background index goes by side and not by position: 1 is the rear even though the rear is
    // the first image here. The front needs no background of its own, since at two lines it fills
    // its region completely.
    settings.DoGetBackground[1] = 1, settings.backgroundVal[1] = 33;  // rear only
    settings.CSRecognition.IsCSInvert = 1;                            // rear is the first image
    std::vector<uint8_t> flat(4, 9), tall(8, 7);
    CDCSImage rear = sizedSlot(1, 1), front = sizedSlot(1, 2);
    rear.pData = flat.data(), front.pData = tall.data();
    rear.nBytesPerLine = front.nBytesPerLine = 4;
    CDCSImageOut out;
    ASSERT_EQ(cdcsGetCSSize(&settings, &rear, &front, &out, 0), kCdcsLayoutMade);
    // Two pixels of four bytes on two lines make 16 bytes. The rear has only one line, so the
    // first four bytes of the second line are fill.
    std::vector<uint8_t> page(16, 0x55);
    ASSERT_EQ(cdcsGetCSMergeImage(page.data(), 4, 2, 8, &settings, &rear, &front, &out), 1);
    // Line 1: the rear's fill from the rear's background, then the front's pixel.
    EXPECT_EQ(std::vector<uint8_t>(page.begin() + 8, page.end()), (std::vector<uint8_t>{33, 33, 33, 0, 7, 7, 7, 7}));
}

TEST(CarrierMergeCompose, RefusesBadRequests)
{
    struct Case {
        const char* what;
        int sourceChannels, channels, seq, bytesPerLine, result;
    };
    // Each row passes the layout step, so the refusal comes from the composition. The page is two
    // pixels wide, so an RGB line needs 6 bytes and 5 is one too few. A sequence given for a gray
    // page has its own result, -4.
    const Case cases[] = {
        {"two channels", 3, 2, 0, 64, -2},
        {"line shorter than the page", 3, 3, 1, 5, -2},
        {"sequence on a gray page", 1, 1, 1, 64, -4},
        {"sequence above 5", 3, 3, 6, 64, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDCSSettings settings = rgbSettings(0);
        settings.nChannels = c.sourceChannels, settings.nChannelSeq = 0;
        std::vector<uint8_t> pixels(16, 1), page(256, 0);
        CDCSImage a = sizedSlot(1, 1), b = sizedSlot(1, 1);
        a.pData = b.pData = pixels.data();
        CDCSImageOut out;
        ASSERT_EQ(cdcsGetCSSize(&settings, &a, &b, &out, 0), kCdcsLayoutMade);
        EXPECT_EQ(cdcsGetCSMergeImage(page.data(), c.channels, c.seq, c.bytesPerLine, &settings, &a, &b, &out),
                  c.result);
    }
}

// Side by side, the shorter image grows downwards only into the margin it keeps; a
// pass-through copy keeps none, even in a slot that held a cropped side before.
TEST(CarrierMergeMargin, GrowsOnlyIntoTheMarginASlotHolds)
{
    std::vector<uint8_t> source(10 * 3 * 20, 1);
    CDCSImage passThrough;
    passThrough.nMarginX = passThrough.nMarginY = 600;  // left from an earlier cropped side
    ASSERT_EQ(cdcsSetCSImage(&passThrough, source.data(), 3, 10, 20, 30), 1);
    CDCSImage cropped = sizedSlot(10, 100);
    cropped.nMarginY = 30;
    // The first image is 80 lines shorter than the second, but cdcsSetCSImage has cleared the old
    // margin of 600, so it stays at 20. Growing it would claim lines that the 20-line copy does
    // not have.
    cdcsMatchIntoMargin(&passThrough, &cropped, 0, 3);
    EXPECT_EQ(passThrough.nHeight, 20);

    CDCSImage tallerPassThrough = passThrough;
    tallerPassThrough.nHeight = 140;
    // The cropped side lacks 40 lines and its margin holds 30, so it stops at 130 and does not
    // reach 140.
    cdcsMatchIntoMargin(&cropped, &tallerPassThrough, 0, 3);
    EXPECT_EQ(cropped.nHeight, 130);
    cdcsResetCSImage(&passThrough);

    // One above the other: a narrower first image grows to the left within its margin.
    CDCSImage first = sizedSlot(10, 5), second = sizedSlot(16, 5);
    std::vector<uint8_t> block(64 * 3 * 5);
    // The image starts 40 pixels into its block, leaving room on its left. It lacks 6 columns but
    // may take only 4, so the width becomes 14 and the data pointer moves back by 4 pixels, or 12
    // bytes, to pixel 36.
    first.pData = block.data() + 40 * 3;
    first.nMarginX = 4;
    cdcsMatchIntoMargin(&first, &second, 1, 3);
    EXPECT_EQ(first.nWidth, 14);
    EXPECT_EQ(first.pData, block.data() + 36 * 3);
}

}  // namespace
