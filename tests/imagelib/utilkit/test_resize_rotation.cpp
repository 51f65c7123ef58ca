// Resizers and quarter turns of the kit.
#include <gtest/gtest.h>

#include "imagelib/services/rotation.h"
#include "imagelib/utilkit/kit_geometry_ops.h"
#include "imagelib/utilkit/kit_pixels.h"
#include "kit_buffers.h"

namespace {

TEST(KitResize, BilinearClampsTheLastColumn)
{
    // Output columns sit at source positions 0, 0.5, 1 and 1.5. The second is 127.5 cut to 127;
    // the last would need a column 2, so it repeats column 1.
    const Bytes src = {0, 255};
    uint8_t* out = nullptr;
    ASSERT_EQ(ikResizeBilinear(src.data(), 2, 1, kKitGray, 4, 1, kKitGray, &out), 0);
    EXPECT_EQ(TakeBlock(out, 4), (Bytes{0, 127, 255, 255}));
}

// Each output pixel takes the source pixel under the middle of its span; a middle on a
// pixel boundary goes towards the nearer end.
TEST(KitResize, NearestTakesTheMiddleOfEachSpan)
{
    const Bytes src = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint8_t* out = nullptr;
    // Spans of 10 / 3 have their middles at 1.67, 5 and 8.33. The centre one falls exactly between
    // pixels 4 and 5 and takes 5.
    ASSERT_EQ(ikResizeNearest(src.data(), 10, 1, kKitGray, 3, 1, kKitGray, &out), 0);
    EXPECT_EQ(TakeBlock(out, 3), (Bytes{1, 5, 8}));
    out = nullptr;
    // The middles are 1.25, 3.75, 6.25 and 8.75, so no tie arises.
    ASSERT_EQ(ikResizeNearest(src.data(), 10, 1, kKitGray, 4, 1, kKitGray, &out), 0);  // spans of 2.5
    EXPECT_EQ(TakeBlock(out, 4), (Bytes{1, 3, 6, 8}));
    out = nullptr;
    // The middles are 1, 3, 5, 7 and 9. The first two go down to pixels 0 and 2, the centre and
    // the last two stay at 5, 7 and 9.
    ASSERT_EQ(ikResizeNearest(src.data(), 10, 1, kKitGray, 5, 1, kKitGray, &out), 0);  // every middle a tie
    EXPECT_EQ(TakeBlock(out, 5), (Bytes{0, 2, 5, 7, 9}));
}

// A mirrored source, along the rows or down the columns, gives the mirrored output: the
// first and the last output pixels sit alike on the source at every scale. The one
// exception is the middle pixel of an odd count over an even size, whose middle is the
// source's own.
TEST(KitResize, NearestOfAMirrorIsTheMirror)
{
    // The pairs mix odd and even sizes, shrinking, growing and an unchanged size, since a tie
    // depends on parity as well as on scale.
    const struct {
        int size, newSize;
    } scales[] = {{1200, 800}, {1201, 800}, {1600, 800}, {1800, 600}, {2000, 833}, {10, 5}, {9, 4}, {4, 9}, {5, 5}};
    for (const auto& c : scales)
        for (bool rows : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.size << " to " << c.newSize << (rows ? " rows" : " columns"));
            Bytes src(size_t(c.size)), mirrored(src.size());
            // The remainder by 251 keeps neighbouring pixels different, so a sample that is off by
            // one pixel changes the output.
            for (int k = 0; k < c.size; ++k) src[k] = uint8_t(k % 251), mirrored[c.size - 1 - k] = src[k];
            const int w = rows ? 1 : c.size, h = rows ? c.size : 1, nw = rows ? 1 : c.newSize, nh = rows ? c.newSize : 1;
            uint8_t* out = nullptr;
            ASSERT_EQ(ikResizeNearest(src.data(), w, h, kKitGray, nw, nh, kKitGray, &out), 0);
            const Bytes plain = TakeBlock(out, size_t(c.newSize));
            out = nullptr;
            ASSERT_EQ(ikResizeNearest(mirrored.data(), w, h, kKitGray, nw, nh, kKitGray, &out), 0);
            const Bytes turned = TakeBlock(out, size_t(c.newSize));
            for (int i = 0; i < c.newSize; ++i) {
                // From 2000 to 833, output pixel 416 has its middle at 1000, between source pixels
                // 999 and 1000. Mirroring swaps those two, but the tie still goes the same way, so
                // the values may differ.
                if (c.newSize % 2 && c.size % 2 == 0 && 2 * i + 1 == c.newSize) continue;
                ASSERT_EQ(turned[c.newSize - 1 - i], plain[i]) << "output pixel " << i;
            }
        }
}

// Straight to gray equals sampling first and converting each pixel after.
TEST(KitResize, NearestToGrayEqualsSamplingThenConverting)
{
    const int w = 7, h = 5, nw = 4, nh = 3;
    for (int mode : {kKitGray, kKitRGB, kKitRGBX, kKitXRGB}) {
        SCOPED_TRACE(mode);
        const int bpp = ikBytesPerPixel(mode);
        Bytes src(size_t(w) * h * bpp);
        // An odd step visits all 256 byte values before it repeats, and the largest source here
        // has 140 bytes. Every byte is therefore distinct, and a wrong pixel or channel cannot
        // pass for the right one by having equal bytes.
        for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + 11);
        uint8_t* sampled = nullptr;
        ASSERT_EQ(ikResizeNearest(src.data(), w, h, mode, nw, nh, mode, &sampled), 0);
        Bytes want(size_t(nw) * nh);
        // The reference samples in the source's own layout and converts afterwards; the direct
        // call below has to pick the same pixels and round gray the same way.
        for (size_t i = 0; i < want.size(); ++i) ikConvertPixel(sampled + i * bpp, mode, &want[i], kKitGray, false);
        FreeMemory(sampled);
        uint8_t* gray = nullptr;
        ASSERT_EQ(ikResizeNearest(src.data(), w, h, mode, nw, nh, kKitGray, &gray), 0);
        EXPECT_EQ(TakeBlock(gray, want.size()), want);
    }
}

TEST(KitResize, SameSizeKeepsValuesAndACallersPad)
{
    const Bytes rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3};
    for (auto resize : {ikResizeBilinear, ikResizeNearest}) {
        // At equal sizes both resizers come down to a change of layout. The 0xFF bytes at offsets
        // 0, 4, 8 and 12 must remain, because the pad of a caller's buffer is not written.
        Bytes given(16, 0xFF);
        uint8_t* out = given.data();
        ASSERT_EQ(resize(rgb.data(), 2, 2, kKitRGB, 2, 2, kKitXRGB, &out), 0);
        EXPECT_EQ(given, (Bytes{0xFF, 10, 20, 30, 0xFF, 40, 50, 60, 0xFF, 70, 80, 90, 0xFF, 1, 2, 3}));
    }
}

TEST(KitResize, RefusalsAndGrayToColour)
{
    const Bytes gray = {1, 2, 3, 4};
    uint8_t* out = nullptr;
    // The resizers have no in-place form, so a missing output address is refused, unlike in the
    // conversions and rotations.
    EXPECT_EQ(ikResizeNearest(gray.data(), 2, 2, kKitGray, 1, 1, kKitGray, nullptr), kKitBadMode);
    EXPECT_EQ(ikResizeBilinear(gray.data(), 2, 2, 3, 1, 1, kKitGray, &out), kKitBadMode);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(ikResizeNearest(gray.data(), 2, 2, kKitGray, 2, 2, kKitRGB, &out), 0);
    EXPECT_EQ(TakeBlock(out, 12), Bytes(12, 0));  // nothing written into the zeroed block
}

// Above about 7,090 px the column position i * width * 128 leaves 32 bits.
TEST(KitResize, BilinearPositionsOfAWideRow)
{
    const int width = 20000;
    Bytes src(width);
    for (int i = 0; i < width; ++i) src[i] = uint8_t(i * 256 / width);
    uint8_t* out = nullptr;
    // The last column works with 1999 * 20000 * 128 = 5117440000, beyond even an unsigned 32-bit
    // value.
    ASSERT_EQ(ikResizeBilinear(src.data(), width, 1, kKitGray, 2000, 1, kKitGray, &out), 0);
    const Bytes row = TakeBlock(out, 2000);
    // The scale is exactly 10, so each position falls on a whole source column and nothing is
    // blended.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(row[i], src[i * 10]) << i;
}

TEST(KitRotation, TurnsOfASmallGrayImage)
{
    // The rows are abc and def. A left turn puts the last column on top, giving cf, be, ad; a
    // right turn starts with the first column read upwards, giving da, eb, fc.
    Bytes src = {'a', 'b', 'c', 'd', 'e', 'f'};  // 3 × 2
    struct {
        int (*turn)(uint8_t*, int, int, int, int, uint8_t**);
        const char* want;
    } cases[] = {{ikRotate90Left, "cfbead"}, {ikRotate90Right, "daebfc"}, {ikRotate180, "fedcba"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        uint8_t* out = nullptr;
        ASSERT_EQ(c.turn(src.data(), 3, 2, kKitGray, kKitGray, &out), 0);
        EXPECT_EQ(TakeBlock(out, 6), Bytes(c.want, c.want + 6));
        Bytes inPlace = src;
        ASSERT_EQ(c.turn(inPlace.data(), 3, 2, kKitGray, kKitGray, nullptr), 0);
        EXPECT_EQ(inPlace, Bytes(c.want, c.want + 6));
    }
}

TEST(KitRotation, MatchesTheLibraryRotationOnRGB)
{
    const int w = 5, h = 3;
    Bytes src(w * h * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7);
    struct {
        int (*turn)(uint8_t*, int, int, int, int, uint8_t**);
        // The angles are 90, 180 and 270 times 128 and run anticlockwise, which is why the right
        // turn pairs with the largest.
        int64_t angle;
    } cases[] = {{ikRotate90Left, 11520}, {ikRotate180, 23040}, {ikRotate90Right, 34560}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        uint8_t* ours = nullptr;
        ASSERT_EQ(c.turn(src.data(), w, h, kKitRGB, kKitRGB, &ours), 0);
        uint8_t* theirs = nullptr;
        int64_t bpl = 0, ow = 0, ol = 0;
        ASSERT_EQ(RotateImage(src.data(), &theirs, 24, w, h, w * 3, &bpl, &ow, &ol, c.angle), 0);
        // Both blocks are compared as rows without padding; after a quarter turn a row is 3
        // pixels, or 9 bytes.
        EXPECT_EQ(TakeBlock(ours, src.size()), TakeBlock(theirs, src.size()));
    }
}

TEST(KitRotation, PadBytesFollowTheSource)
{
    // A single pixel stays where it is under any turn, so only the change of layout shows: the pad
    // 9 moves from the end to the front.
    Bytes rgbx = {1, 2, 3, 9};
    uint8_t* out = nullptr;
    ASSERT_EQ(ikRotate180(rgbx.data(), 1, 1, kKitRGBX, kKitXRGB, &out), 0);
    EXPECT_EQ(TakeBlock(out, 4), (Bytes{9, 1, 2, 3}));
    Bytes rgb = {1, 2, 3};
    // A rotation writes the pad even in a caller's buffer: 0xAA becomes 0 when the source has
    // none. The resizers above leave it as it was.
    Bytes given(4, 0xAA);
    out = given.data();
    ASSERT_EQ(ikRotate180(rgb.data(), 1, 1, kKitRGB, kKitRGBX, &out), 0);
    EXPECT_EQ(given, (Bytes{1, 2, 3, 0}));
    // In place between different modes is refused before anything is touched.
    EXPECT_EQ(ikRotate90Left(rgb.data(), 1, 1, kKitRGB, kKitGray, nullptr), kKitBadMode);
    EXPECT_EQ(rgb, (Bytes{1, 2, 3}));
}

}  // namespace
