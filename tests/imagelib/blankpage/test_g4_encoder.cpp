// Group 4 encoder and TIFF wrapper: code vectors worked out by hand from the T.4
// tables, the header, the size bytes, and a caller's image left alone on every failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "g4_test_pages.h"
#include "imagelib/blankpage/g4_encoder.h"
#include "imagelib/blankpage/g4_bit_sinks.h"
#include "imagelib/blankpage/g4_row_coder.h"
#include "imagelib/blankpage/t4_codes.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bits of a code as text, for comparing single codes.
std::string BitText(const Bytes& bytes, uint64_t bits)
{
    // Bits are read from the most significant end of each byte, and the count stops the text
    // before the bits that pad the last byte.
    std::string s;
    for (uint64_t i = 0; i < bits; ++i) s += (bytes[i / 8] & (0x80 >> (i % 8))) ? '1' : '0';
    return s;
}

// Codes of a run as text.
std::string RunText(T4Colour colour, uint32_t run)
{
    G4BitWriter w;
    PutRun(w, colour, run);
    // The bit count is taken before Flush, so the text ends with the run's own codes.
    const uint64_t bits = w.Bits();
    w.Flush();
    return BitText(w.Bytes(), bits);
}

TEST(G4Encoder, CodeVectors)
{
    // The white page is four V0 bits, 1111, then the two 000000000001 end codes. Those 28 bits and
    // four zero bits of padding make F0 01 00 10.
    struct Case {
        const char* name;
        BitPage page;
        Bytes code;
    } cases[] = {
        {"white 16x4: V0 per row", BitPage(16, 4), {0xF0, 0x01, 0x00, 0x10}},
        {"black 16x4: horizontal 0 + 16, then V0 V0", [] {
             // Row 0 is 001, white 0 as 00110101 and black 16 as 0000010111. The three rows below
             // repeat the row above, so each is V0 at pixel 0 and V0 at the row's end: 21 + 6 + 24
             // = 51 bits in 7 bytes.
             BitPage p(16, 4);
             for (uint32_t y = 0; y < 4; ++y) p.blackRun(y, 0, 16);
             return p;
         }(), {0x26, 0xA0, 0xBF, 0xE0, 0x02, 0x00, 0x20}},
        {"14 white, 1 black, 1 white: horizontal then V0", [] {
             // 001, white 14 as 110100, black 1 as 010, then V0 for the white pixel up to the
             // row's end. With the end codes that is 37 bits in 5 bytes.
             BitPage p(16, 1);
             p.blackRun(0, 14, 15);
             return p;
         }(), {0x3A, 0x28, 0x00, 0x80, 0x08}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeG4(c.page.bits.data(), c.page.width, c.page.height, c.page.stride), c.code) << c.name;
}

TEST(G4Encoder, FirstRowStaysHorizontalSecondRowUsesVerticalModes)
{
    // Pixel 13 black: on the first row 001 000011 010 1; under a white row VL3 VL2 V0.
    BitPage first(16, 1);
    // The imaginary white row above has its change at 16, three pixels from 13, which VL3 would
    // reach. The expected code pins that the first row uses horizontal mode all the same.
    first.blackRun(0, 13, 14);
    const Bytes a = EncodeG4(first.bits.data(), 16, 1, 2);
    EXPECT_EQ(BitText(a, 13), "0010000110101");

    BitPage second(16, 2);
    // Row 0 is white and costs one V0 bit. In row 1 both changes, at 13 and 14, are measured
    // against the row end at 16, giving VL3 and VL2, and V0 closes the row.
    second.blackRun(1, 13, 14);
    const Bytes b = EncodeG4(second.bits.data(), 16, 2, 2);
    EXPECT_EQ(BitText(b, 1 + 7 + 6 + 1), "1" "0000010" "000010" "1");
}

TEST(G4Encoder, LongRunsUseExtendedMakeUpCodes)
{
    EXPECT_EQ(RunText(T4Colour::White, 2560), "000000011111" "00110101");
    // 5200 = 2560 + 2560 + 64 + 16: the 2560 code repeats until the rest fits an ordinary make-up
    // code and a terminating code.
    EXPECT_EQ(RunText(T4Colour::White, 5200), "000000011111" "000000011111" "11011" "101010");
    EXPECT_EQ(RunText(T4Colour::Black, 1792 + 3), "00000001000" "10");
    struct Bits {
        uint32_t run, bits;
    } lengths[] = {{2623, 12 + 8}, {2624, 12 + 5 + 8}, {5183, 24 + 8}, {5184, 24 + 5 + 8}};
    // The lengths sit on both sides of a step: 2623 is 2560 + 63, while 2624 is 2560 + 64 + 0 and
    // still needs the 8-bit code for white 0.
    for (const Bits& b : lengths) EXPECT_EQ(T4RunBits(T4Colour::White, b.run), b.bits) << b.run;
}

// Form 1 asks for a whole TIFF and form 2 for the bare code; the tests below expect other values
// to be refused.
NIDATA G4Record(uint8_t form)
{
    NIDATA ni{};
    ni.OutImage.BW.Compression = form;
    return ni;
}

// The copy comes from the library's allocator because SaveBWToG4Tiff is given it as the caller's
// image, to be replaced by the result. The caller frees whatever block the pointer holds
// afterwards.
void* LibraryCopy(const BitPage& page)
{
    void* block = AllocateMemory(nullptr, page.bits.size(), 0);
    std::memcpy(block, page.bits.data(), page.bits.size());
    return block;
}

uint32_t SizeBytes(const NIDATA& ni)
{
    return uint32_t(ni.OutImage.BW.G4SizeHighByte) << 16 | uint32_t(ni.OutImage.BW.G4SizeMedianByte) << 8 |
           ni.OutImage.BW.G4SizeLowByte;
}

TEST(G4Encoder, TiffFormHeaderAndSizeBytes)
{
    const BitPage page(16, 4);
    const uint32_t w = 16, h = 4;
    NIDATA ni = G4Record(1);
    void* out = LibraryCopy(page);
    ASSERT_EQ(SaveBWToG4Tiff(static_cast<const uint8_t*>(out), &w, &h, 2, 300, 200, &ni, &out), 0);
    // 172 is 168 bytes ahead of the code plus 4 of code: 8 of header, 2 of entry count, 11 entries
    // of 12, 4 closing the directory, 16 of resolutions and 6 of sample depths.
    EXPECT_EQ(SizeBytes(ni), 172u);
    const uint8_t* t = static_cast<const uint8_t*>(out);
    const Bytes head(t, t + 10);
    EXPECT_EQ(head, (Bytes{0x49, 0x49, 0x2A, 0, 8, 0, 0, 0, 0x0B, 0}));
    // Checks directory entry i, 12 bytes long: tag, type, count, value. The value is compared as
    // four bytes, so a 16-bit value must have its upper half zero.
    auto entry = [&](int i, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        const uint8_t* e = t + 10 + 12 * i;
        uint32_t v;
        std::memcpy(&v, e + 8, 4);
        EXPECT_EQ(e[0] | e[1] << 8, tag);
        EXPECT_EQ(e[2] | e[3] << 8, type) << tag;
        EXPECT_EQ(uint32_t(e[4] | e[5] << 8 | e[6] << 16 | e[7] << 24), count) << tag;
        EXPECT_EQ(v, value) << tag;
    };
    entry(0, 254, 4, 1, 0);
    entry(1, 256, 4, 1, 16);
    entry(2, 257, 4, 1, 4);
    entry(3, 258, 3, 1, 1);
    entry(4, 259, 3, 1, 4);
    entry(5, 262, 3, 1, 0);
    entry(6, 273, 4, 1, 168);
    entry(7, 277, 3, 1, 1);
    entry(8, 279, 4, 1, 4);
    entry(9, 282, 5, 1, 146);
    entry(10, 283, 5, 1, 154);
    uint32_t res[4];
    std::memcpy(res, t + 146, 16);
    EXPECT_EQ(res[0], 300u);
    EXPECT_EQ(res[1], 1u);
    EXPECT_EQ(res[2], 200u);
    EXPECT_EQ(res[3], 1u);
    // These six bytes hold the three sample depths of a colour page; a 1-bit page leaves them
    // zero, so the code starts at 168 in both forms.
    EXPECT_EQ(Bytes(t + 162, t + 168), Bytes(6, 0));
    EXPECT_EQ(Bytes(t + 168, t + 172), (Bytes{0xF0, 0x01, 0x00, 0x10}));
    FreeMemory(out);

    ni = G4Record(2);
    out = nullptr;  // nothing to release
    ASSERT_EQ(SaveBWToG4Tiff(page.bits.data(), &w, &h, 2, 300, 300, &ni, &out), 0);
    EXPECT_EQ(SizeBytes(ni), 4u);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + 4), (Bytes{0xF0, 0x01, 0x00, 0x10}));
    FreeMemory(out);
}

TEST(G4Encoder, SizeBytesOfSeventyThousand)
{
    // A white page of h rows is h + 24 bits: 559976 rows make 70000 bytes.
    const BitPage page(8, 559976);
    const uint32_t w = 8, h = page.height;
    NIDATA ni = G4Record(2);
    void* out = nullptr;
    ASSERT_EQ(SaveBWToG4Tiff(page.bits.data(), &w, &h, 1, 300, 300, &ni, &out), 0);
    // 70000 = 1 x 65536 + 17 x 256 + 112.
    EXPECT_EQ(ni.OutImage.BW.G4SizeHighByte, 1);
    EXPECT_EQ(ni.OutImage.BW.G4SizeMedianByte, 17);
    EXPECT_EQ(ni.OutImage.BW.G4SizeLowByte, 112);
    FreeMemory(out);
}

TEST(WriteG4Tiff, WidthRuleColourFormAndRefusals)
{
    const uint8_t code[4] = {1, 2, 3, 4};
    uint8_t out[172];
    uint32_t width;
    // One byte a line holds only 8 one-bit pixels, so the width entry says 8, not the 16 passed
    // in; two bytes a line give 16.
    ASSERT_EQ(WriteG4Tiff(code, 16, 4, 1, 1, 1, 300, 300, out, 4), 0);
    std::memcpy(&width, out + 10 + 12 + 8, 4);
    EXPECT_EQ(width, 8u);
    ASSERT_EQ(WriteG4Tiff(code, 16, 4, 2, 1, 1, 300, 300, out, 4), 0);
    std::memcpy(&width, out + 10 + 12 + 8, 4);
    EXPECT_EQ(width, 16u);

    ASSERT_EQ(WriteG4Tiff(code, 16, 4, 48, 24, 3, 300, 300, out, 4), 0);
    // Entry 3 is tag 258 (2 + 1 x 256), type 3, count 3. Three 16-bit depths do not fit the
    // four-byte value field, so it holds their offset, 162.
    EXPECT_EQ(Bytes(out + 10 + 36, out + 10 + 48), (Bytes{2, 1, 3, 0, 3, 0, 0, 0, 162, 0, 0, 0}));
    EXPECT_EQ(Bytes(out + 162, out + 168), (Bytes{8, 0, 8, 0, 8, 0}));
    EXPECT_EQ(out[10 + 60 + 8], 2);  // RGB

    struct Refusal {
        int32_t width, height, bpl;
        uint16_t bits, samples;
        int32_t result;
    } refusals[] = {{16, 4, 2, 1, 2, SS_NOTSUPPORT}, {16, 4, 2, 4, 1, SS_NOTSUPPORT},
                    {0, 4, 2, 1, 1, SS_BITSUNSUPPORTED}, {16, 0, 2, 1, 1, SS_BITSUNSUPPORTED},
                    {16, 4, 0, 1, 1, SS_BITSUNSUPPORTED}};
    for (const Refusal& r : refusals) {
        // The fill value shows whether a refused call wrote to the start of the buffer.
        std::memset(out, 0xAB, sizeof out);
        EXPECT_EQ(WriteG4Tiff(code, r.width, r.height, r.bpl, r.bits, r.samples, 1, 1, out, 4), r.result);
        EXPECT_EQ(out[0], 0xAB);
    }
    EXPECT_EQ(WriteG4Tiff(nullptr, 16, 4, 2, 1, 1, 1, 1, out, 4), SS_BITSUNSUPPORTED);
}

// Failing calls leave the caller's image and the size bytes as they were.
int gAllowed = 0;
// Grants gAllowed blocks, then refuses; the count goes on below zero, so later requests are
// refused too.
void* LimitedAlloc(size_t size) { return gAllowed-- > 0 ? std::malloc(size) : nullptr; }
void* PlainRealloc(void* block, size_t size) { return std::realloc(block, size); }
size_t NoUsableSize(void*) { return 0; }

class G4Refusals : public ::testing::Test {
protected:
    // Runs even when a test stops early, so the limited allocator does not reach the tests that
    // follow.
    void TearDown() override { SetAllocFunctions(nullptr, nullptr, nullptr, nullptr); }
};

TEST_F(G4Refusals, ImageAndSizeBytesUntouched)
{
    const BitPage page(16, 4);
    const uint32_t w = 16, h = 4, zero = 0;
    struct Case {
        const char* name;
        uint8_t form;
        const uint32_t* width;
        int32_t result;
    } cases[] = {{"no compression", 0, &w, SS_NOTSUPPORT},
                 {"compression 3", 3, &w, SS_NOTSUPPORT},
                 {"width 0", 2, &zero, SS_BITSUNSUPPORTED}};
    for (const Case& c : cases) {
        NIDATA ni = G4Record(c.form);
        ni.OutImage.BW.G4SizeLowByte = 77;
        // This points into the vector's own storage, which the library must not free, so the cases
        // here have to be refused before the image is released.
        void* out = const_cast<uint8_t*>(page.bits.data());
        EXPECT_EQ(SaveBWToG4Tiff(page.bits.data(), c.width, &h, 2, 1, 1, &ni, &out), c.result) << c.name;
        EXPECT_EQ(out, page.bits.data()) << c.name;
        EXPECT_EQ(ni.OutImage.BW.G4SizeLowByte, 77) << c.name;
    }

    // The output block refused: the image stays where it was.
    gAllowed = 1;
    // The allocator is set before the copy is made, so the copy uses up the single allowed block
    // and the encoder's output block is the one refused.
    SetAllocFunctions(LimitedAlloc, std::free, PlainRealloc, NoUsableSize);
    void* mine = LibraryCopy(page);
    void* out = mine;
    NIDATA ni = G4Record(1);
    EXPECT_EQ(SaveBWToG4Tiff(static_cast<const uint8_t*>(mine), &w, &h, 2, 1, 1, &ni, &out), SS_LOWMEMORY);
    EXPECT_EQ(out, mine);
    EXPECT_EQ(SizeBytes(ni), 0u);
    // Freed by the test, since a failed call leaves the image with its caller, and before TearDown
    // changes the allocator.
    FreeMemory(mine);
}

TEST_F(G4Refusals, CodeTooLargeForTheSizeBytes)
{
    // A checkerboard costs three bits a pixel (VL1/VR1 on every change): 5.6 M pixels
    // make more than 2^24 bytes.
    const uint32_t w = 8192, h = 5600;
    BitPage page(w, h);
    // Alternate rows are inverted, so each change lies one pixel from its reference in the row
    // above. 8192 x 5600 is 45875200 pixels; at about three bits each that is some 17.2 million
    // bytes, over the 16777215 that three size bytes can hold.
    for (uint32_t y = 0; y < h; ++y)
        std::memset(page.bits.data() + size_t(y) * page.stride, y % 2 ? 0xAA : 0x55, page.stride);
    NIDATA ni = G4Record(2);
    void* out = nullptr;
    EXPECT_EQ(SaveBWToG4Tiff(page.bits.data(), &w, &h, uint16_t(page.stride), 1, 1, &ni, &out), SS_NOTSUPPORT);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(SizeBytes(ni), 0u);
}

}  // namespace
