// Conversions, 1-bit packing and range masks of the kit.
#include <gtest/gtest.h>

#include "imagelib/utilkit/kit_pixels.h"
#include "kit_buffers.h"

namespace {

using Converter = int (*)(uint8_t*, int, int, uint8_t**);

struct ConversionCase {
    const char* name;
    Converter convert;
    Bytes pixel;     // one source pixel
    Bytes expected;  // into an allocated output
};

TEST(KitConversions, EachConversionIntoAnAllocatedBuffer)
{
    // The pad byte never counts towards gray. It moves along between the two four-byte layouts, is
    // dropped on the way to RGB, and is 0 in an allocated output when the source has none.
    const ConversionCase cases[] = {
        {"RGBToGray", ikRGBToGray, {10, 20, 30}, {17}},
        {"RGBToXRGB", ikRGBToXRGB, {1, 2, 3}, {0, 1, 2, 3}},
        {"RGBToRGBX", ikRGBToRGBX, {1, 2, 3}, {1, 2, 3, 0}},
        {"XRGBToGray", ikXRGBToGray, {9, 255, 255, 255}, {255}},
        {"XRGBToRGB", ikXRGBToRGB, {9, 1, 2, 3}, {1, 2, 3}},
        {"XRGBToRGBX", ikXRGBToRGBX, {9, 1, 2, 3}, {1, 2, 3, 9}},
        {"RGBXToGray", ikRGBXToGray, {10, 20, 30, 99}, {17}},
        {"RGBXToRGB", ikRGBXToRGB, {1, 2, 3, 9}, {1, 2, 3}},
        {"RGBXToXRGB", ikRGBXToXRGB, {1, 2, 3, 9}, {9, 1, 2, 3}},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes src;
        // Three pixels in a row, so that a wrong step from pixel to pixel shows as well as a wrong
        // channel order.
        for (int i = 0; i < 3; ++i) src.insert(src.end(), c.pixel.begin(), c.pixel.end());
        uint8_t* out = nullptr;
        ASSERT_EQ(c.convert(src.data(), 3, 1, &out), 0);
        Bytes want;
        for (int i = 0; i < 3; ++i) want.insert(want.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(TakeBlock(out, want.size()), want);

        // In place (no output address) gives the same bytes at the start of the source.
        Bytes inPlace = src;
        // A widening conversion needs room for its result in the source buffer: three RGB pixels
        // take 9 bytes and grow to 12. After a narrowing one the tail holds leftovers, so only the
        // first want.size() bytes are compared.
        inPlace.resize(want.size() > src.size() ? want.size() : src.size(), 0x77);
        ASSERT_EQ(c.convert(inPlace.data(), 3, 1, nullptr), 0);
        EXPECT_EQ(Bytes(inPlace.begin(), inPlace.begin() + want.size()), want);
    }
}

TEST(KitConversions, PadIsZeroInPlaceAndKeptInACallersBuffer)
{
    Bytes rgb = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE};  // 4·w·h bytes, RGB in the first 3·w·h
    // The four bytes of pixel 0 reach over the first byte of pixel 1, at offset 3. Writing from
    // the front without saving that byte would turn the 4 into a 3.
    ASSERT_EQ(ikRGBToXRGB(rgb.data(), 2, 1, nullptr), 0);
    EXPECT_EQ(rgb, (Bytes{0, 1, 2, 3, 0, 4, 5, 6}));

    Bytes src = {1, 2, 3, 4, 5, 6};
    // The filler shows which bytes are written: 0xAA survives at offsets 3 and 7, where an
    // allocated output has 0.
    Bytes given(8, 0xAA);
    uint8_t* out = given.data();
    ASSERT_EQ(ikRGBToRGBX(src.data(), 2, 1, &out), 0);
    EXPECT_EQ(given, (Bytes{1, 2, 3, 0xAA, 4, 5, 6, 0xAA}));

    // The output pointer holding the source is in place too.
    Bytes same = {7, 8, 9, 0xEE};
    // This call must zero the pad, as with a null address; if it were treated as a caller's
    // separate buffer, the pad would be left alone.
    out = same.data();
    ASSERT_EQ(ikRGBToXRGB(same.data(), 1, 1, &out), 0);
    EXPECT_EQ(same, (Bytes{0, 7, 8, 9}));
}

TEST(KitConversions, FourByteRoundTripKeepsThePad)
{
    const Bytes start = {9, 1, 2, 3, 8, 4, 5, 6};
    Bytes work = start;
    // The pads 9 and 8 differ, so losing one or swapping the two between the calls would show in
    // the final comparison.
    ASSERT_EQ(ikXRGBToRGBX(work.data(), 2, 1, nullptr), 0);
    ASSERT_EQ(ikRGBXToXRGB(work.data(), 2, 1, nullptr), 0);
    EXPECT_EQ(work, start);
}

TEST(KitBits, PackAndUnpackWithAPartialByte)
{
    // Ten pixels fill one byte and two bits of the next, first pixel in the highest bit. Polarity
    // 1 sets a bit for 255, giving 10101010 and 11000000. Polarity 0 gives the complement of both
    // bytes, the six unused bits included, hence 0x3F.
    const Bytes row = {255, 0, 255, 0, 255, 0, 255, 0, 255, 255};
    struct {
        int polarity;
        Bytes packed;
    } cases[] = {{1, {0xAA, 0xC0}}, {0, {0x55, 0x3F}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.polarity);
        Bytes pixels = row;
        uint8_t* out = nullptr;
        ASSERT_EQ(ikPackBits(pixels.data(), 10, 1, c.polarity, &out), 0);
        Bytes packed = TakeBlock(out, 2);
        EXPECT_EQ(packed, c.packed);

        out = nullptr;
        ASSERT_EQ(ikUnpackBits(packed.data(), 10, 1, 2, c.polarity, &out), 0);
        EXPECT_EQ(TakeBlock(out, 10), row);

        // In place over two rows of stride 2: the first 4 bytes hold the packed rows.
        Bytes buffer(20, 0x5A);
        // Each packed row takes 2 bytes and unpacks to 10, so row 0 alone covers the packed bytes
        // of both rows. They have to be read before they are overwritten.
        for (int r = 0; r < 2; ++r) buffer[2 * r] = c.packed[0], buffer[2 * r + 1] = c.packed[1];
        ASSERT_EQ(ikUnpackBits(buffer.data(), 10, 2, 2, c.polarity, nullptr), 0);
        Bytes twoRows = row;
        twoRows.insert(twoRows.end(), row.begin(), row.end());
        EXPECT_EQ(buffer, twoRows);
    }
}

TEST(KitBits, WholeBytesWriteNothingPastTheRows)
{
    Bytes pixels(32, 255);
    // Two rows of 16 pixels pack into exactly 4 bytes. The fifth catches a packer that stores a
    // partial byte even when no pixels are left over.
    Bytes out(5, 0x11);
    uint8_t* p = out.data();
    ASSERT_EQ(ikPackBits(pixels.data(), 16, 2, 1, &p), 0);
    EXPECT_EQ(out, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x11}));
}

TEST(KitMasks, FlagsAccumulateOnTheSameMask)
{
    Bytes gray = {0, 50, 100, 200};
    uint8_t* mask = nullptr;
    // The first call allocates the mask and marks 50 and 100 with 1. The second gets the same mask
    // back and adds 2 for 100 and 200, so 100 ends at 3.
    ASSERT_EQ(ikGrayRangeMask(gray.data(), 4, 1, 40, 150, 1, &mask), 0);
    ASSERT_EQ(ikGrayRangeMask(gray.data(), 4, 1, 90, 255, 2, &mask), 0);
    EXPECT_EQ(TakeBlock(mask, 4), (Bytes{0, 1, 3, 2}));

    Bytes rgb = {10, 20, 30, 200, 20, 30};
    mask = nullptr;
    // All three channels must lie in their ranges: the second pixel fails on red alone, 200
    // against 0 to 100. The range 20 to 20 for green shows that both ends count.
    ASSERT_EQ(ikRGBRangeMask(rgb.data(), 2, 1, 0, 100, 20, 20, 0, 255, 4, &mask), 0);
    EXPECT_EQ(TakeBlock(mask, 2), (Bytes{4, 0}));
    mask = nullptr;
    // 17 is the gray of 10, 20, 30 in the conversion table above, so a range of that single value
    // has to accept it.
    ASSERT_EQ(ikRGBGrayRangeMask(rgb.data(), 2, 1, 17, 17, 8, &mask), 0);
    EXPECT_EQ(TakeBlock(mask, 2), (Bytes{8, 0}));
}

}  // namespace
