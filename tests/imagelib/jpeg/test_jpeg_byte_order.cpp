// The named byte-order helpers and the word slots against the codec's fixed-order
// readers and the decoder's 64-bit bit reader, over a table of positions and bit
// offsets; and Exif blocks of either order read alike through the slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imagelib/jpeg/jpg_byte_order.h"
#include "imagelib/jpeg/jpg_decoder_huffman.h"
#include "imagelib/jpeg/jpg_jobs.h"
#include "imagelib/jpeg/jpg_stream.h"
#include "imagelib/services/logger.h"
#include "tests/imagelib/jpeg/jpeg_test_support.h"

namespace {

// Sixteen data bytes and eight zeros. The FF 00 pair at 12 and 13 is ordinary data here: the plain
// readers must return both bytes and drop neither.
const uint8_t kBytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0F, 0xF1, 0x80, 0x01,
                          0xFF, 0x00, 0x7E, 0xC3, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint32_t kData = 16;  // bytes before the zero tail the bit reader may look into

// The codec's probe of a stored word and the library's host test give one answer.
TEST(JpegByteOrder, HostTest)
{
    EXPECT_EQ(jpgIsBigEndian(), __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 1 : 0);
    EXPECT_EQ(IsBigEndianHost(), jpgIsBigEndian());
}

// The suffix of a helper's name is not the order of the bytes it reads: the _LittleEndian helpers
// are held to the MM readers, which take the first byte as the high one, and the _BigEndian
// helpers to the II readers.
TEST(JpegByteOrder, ReadersMatchTheFixedOrderReaders)
{
    using Reader = uint32_t (*)(const uint8_t*, uint32_t*);
    const struct {
        const char* name;
        Reader named, fixed;
        uint32_t step;
    } cases[] = {
        {"word, first byte high", jpgGetWord_LittleEndian, jpgGetWordMM, 2},
        {"dword, first byte high", jpgGetDWord_LittleEndian, jpgGetDWordMM, 4},
        {"word, first byte low", jpgGetWord_BigEndian, jpgGetWordII, 2},
        {"dword, first byte low", jpgGetDWord_BigEndian, jpgGetDWordII, 4},
    };
    // Word reads start at 0 to 14 and dword reads at 0 to 12, odd positions included, so a helper
    // that needs aligned data would show.
    for (const auto& c : cases)
        for (uint32_t at = 0; at + c.step <= kData; ++at) {
            uint32_t a = at, b = at;
            EXPECT_EQ(c.named(kBytes, &a), c.fixed(kBytes, &b)) << c.name << " at " << at;
            EXPECT_EQ(a, at + c.step) << c.name;
            EXPECT_EQ(a, b) << c.name;
        }
    // Literal values fix the order itself; the comparisons above would still pass if both readers
    // of a pair were wrong in the same way.
    uint32_t at = 0;
    EXPECT_EQ(jpgGetDWord_LittleEndian(kBytes, &at), 0x12345678u);
    at = 0;
    EXPECT_EQ(jpgGetDWord_BigEndian(kBytes, &at), 0x78563412u);
}

TEST(JpegByteOrder, WritersPutWhatTheReadersTake)
{
    using Writer = void (*)(uint32_t, uint8_t*, uint32_t*);
    using Reader = uint32_t (*)(const uint8_t*, uint32_t*);
    const struct {
        const char* name;
        Writer put;
        Reader get;
        uint32_t step;
        // The word writers take the low half of the value, 0xC3D4, so their first byte is C3 or
        // D4; the dword writers start with A1 or D4.
        uint8_t first;  // first byte written for 0xA1B2C3D4
    } cases[] = {
        {"word, first byte high", jpgPutWord_LittleEndian, jpgGetWordMM, 2, 0xC3},
        {"dword, first byte high", jpgPutDWord_LittleEndian, jpgGetDWordMM, 4, 0xA1},
        {"word, first byte low", jpgPutWord_BigEndian, jpgGetWordII, 2, 0xD4},
        {"dword, first byte low", jpgPutDWord_BigEndian, jpgGetDWordII, 4, 0xD4},
    };
    const uint32_t value = 0xA1B2C3D4;
    for (const auto& c : cases) {
        uint8_t buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        // Starting at 1 leaves a guard byte in front and makes the write unaligned. The byte
        // behind the field, index 3 for a word and 5 for a dword, must also keep its 0xEE.
        uint32_t at = 1;
        c.put(value, buffer, &at);
        EXPECT_EQ(at, 1 + c.step) << c.name;
        EXPECT_EQ(buffer[0], 0xEE) << c.name;
        EXPECT_EQ(buffer[1], c.first) << c.name;
        EXPECT_EQ(buffer[1 + c.step], 0xEE) << c.name;
        uint32_t back = 1;
        EXPECT_EQ(c.get(buffer, &back), c.step == 2 ? value & 0xFFFF : value) << c.name;
    }
    uint8_t two[3] = {0, 0, 0xEE};
    // This writer takes no cursor: the low half of the value goes to the first two bytes, high
    // byte first, and 0x1234 is dropped.
    jpgPutWordBuffer(0x1234ABCD, two);
    EXPECT_EQ(two[0], 0xAB);
    EXPECT_EQ(two[1], 0xCD);
    EXPECT_EQ(two[2], 0xEE);
}

// The look-ahead is the top half of the bit reader's window at the same cursor.
TEST(JpegByteOrder, StreamLookAheadMatchesTheBitReader)
{
    // Thirty-two bits that start up to 7 bits into a byte reach over 39 bits, hence five bytes per
    // position. At the last position, 11, the 64-bit window runs on into the zero tail.
    for (uint32_t at = 0; at + 5 <= kData; ++at)
        for (uint32_t bit = 0; bit < 8; ++bit) {
            const JpgBitReader reader(kBytes, at, bit);
            const uint32_t expected = uint32_t(reader.window >> 32);
            EXPECT_EQ(jpgGetStreamDWord_LittleEndian(kBytes + at, bit), expected) << at << "/" << bit;
            // The same 32 bits with their bytes reversed: at byte 0, bit 4, 0x23456789 becomes
            // 0x89674523.
            EXPECT_EQ(jpgGetStreamDWord_BigEndian(kBytes + at, bit), __builtin_bswap32(expected)) << at << "/" << bit;
        }
    // Bit offset 4 skips the high digit of 0x12 and ends with the high digit of 0x9A.
    EXPECT_EQ(jpgGetStreamDWord_LittleEndian(kBytes, 4), 0x23456789u);
}

// Each slot set reads, writes and looks ahead as the fixed helpers of its order do.
TEST(JpegByteOrder, SlotsTakeTheHelpersOfTheDataOrder)
{
    using Reader = uint32_t (*)(const uint8_t*, uint32_t*);
    using LookAhead = uint32_t (*)(const uint8_t*, uint32_t);
    const struct {
        const char* name;
        bool leastSignificantFirst;
        Reader word, dword;
        LookAhead lookAhead;
    } cases[] = {
        {"most significant first", false, jpgGetWordMM, jpgGetDWordMM, jpgGetStreamDWord_LittleEndian},
        {"least significant first", true, jpgGetWordII, jpgGetDWordII, jpgGetStreamDWord_BigEndian},
    };
    for (const auto& c : cases) {
        const JpgWordSlots slots = jpgWordSlots(c.leastSignificantFirst);
        for (uint32_t at = 0; at + 5 <= kData; ++at) {
            uint32_t a = at, b = at;
            EXPECT_EQ(slots.jpgGetWord(kBytes, &a), c.word(kBytes, &b)) << c.name << " at " << at;
            EXPECT_EQ(a, at + 2) << c.name;
            for (uint32_t bit = 0; bit < 8; ++bit)
                EXPECT_EQ(slots.jpgGetStreamDWord(kBytes + at, bit), c.lookAhead(kBytes + at, bit)) << c.name;
        }
        uint8_t buffer[8] = {};
        // The word fills bytes 1 and 2 and the dword 3 to 6, so the shared cursor ends at 7. The
        // reads below share a cursor too, so the word has to be read first to bring it to 3.
        uint32_t at = 1;
        slots.jpgPutWord(0xBEEF, buffer, &at);
        slots.jpgPutDWord(0xA1B2C3D4, buffer, &at);
        EXPECT_EQ(at, 7u) << c.name;
        uint32_t back = 1;
        EXPECT_EQ(c.word(buffer, &back), 0xBEEFu) << c.name;
        EXPECT_EQ(c.dword(buffer, &back), 0xA1B2C3D4u) << c.name;
    }
}

// The same Exif block in "MM" and in "II" order gives the parser the same densities and
// the Exif reader the same text.
TEST(JpegByteOrder, ExifBlocksOfEitherOrderReadAlike)
{
    const jpegtest::Image img = jpegtest::makePicture(16, 16, 1);
    int32_t id = 0;
    uint32_t size = 0;
    ASSERT_EQ(KZJPGJpegEncoderImage(&id, img.pixels.data(), 0, 0, 80, 8, 0, 16, 16, 16, 300, 300, &size), 1);
    // The bytes are copied out before the job is reset, so the stream no longer depends on the
    // job's output.
    const std::vector<uint8_t> plain(jpgJobOf(id)->output, jpgJobOf(id)->output + size);
    KZJPGResetJpeg(&id);
    // SOI takes bytes 0 and 1 and the APP0 marker 2 and 3. The length at 4 counts its own two
    // bytes, so a length of 16 would end the segment at 20.
    const uint32_t app0End = 4 + ((uint32_t(plain[4]) << 8) | plain[5]);

    for (bool ii : {false, true}) {
        // IFD0 at 8: XResolution 200/1, YResolution 150/1, Software "Scanner7".
        std::vector<uint8_t> t(75, 0);
        // Writes a number in the block's own order: 42 in two bytes becomes 2A 00 for "II" and 00
        // 2A for "MM".
        auto put = [&](uint32_t at, uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) t[at + i] = uint8_t(value >> (8 * (ii ? i : bytes - 1 - i)));
        };
        t[0] = t[1] = ii ? 'I' : 'M';
        put(2, 42, 2);
        put(4, 8, 4);
        put(8, 3, 2);
        // Each entry is tag, type, count and offset from the start of the block, since none of the
        // values fits the four-byte field. Three entries end at 46, the zero link to a next IFD at
        // 50, the two rationals at 66 and the text at 75; its count of 9 includes the closing
        // zero.
        const uint32_t entries[3][4] = {{282, 5, 1, 50}, {283, 5, 1, 58}, {305, 2, 9, 66}};
        for (int e = 0; e < 3; ++e) {
            put(10 + 12 * e, entries[e][0], 2);
            put(12 + 12 * e, entries[e][1], 2);
            put(14 + 12 * e, entries[e][2], 4);
            put(18 + 12 * e, entries[e][3], 4);
        }
        put(50, 200, 4), put(54, 1, 4), put(58, 150, 4), put(62, 1, 4);
        std::memcpy(&t[66], "Scanner7", 9);
        // The segment length stays high byte first in both orders. It is 2 + 6 + 75 = 83; the high
        // byte is fixed at 0, so the block may grow to 247 bytes at most.
        std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, uint8_t(2 + 6 + t.size()), 'E', 'x', 'i', 'f', 0, 0};
        app1.insert(app1.end(), t.begin(), t.end());
        std::vector<uint8_t> s = plain;
        s.insert(s.begin() + app0End, app1.begin(), app1.end());

        int64_t bits = 0, width = 0, height = 0, x = 0, y = 0;
        JpgHeaderFacts facts{&bits, &width, &height, &x, &y, nullptr, nullptr, nullptr, nullptr, nullptr};
        int32_t reader = 0;
        ASSERT_EQ(KZJPGWriteJFIF(&reader, s.data(), uint32_t(s.size()), 1, facts), 1) << ii;
        // 200 and 150 differ from each other and from the 300s given to the encoder, so swapped
        // axes or a density taken from elsewhere would show.
        EXPECT_EQ(x, 200) << ii;
        EXPECT_EQ(y, 150) << ii;
        EXIFInfo info{};
        ASSERT_EQ(KZJPGReadEXIFImageInfo(&info, s.data(), uint32_t(s.size())), 1) << ii;
        EXPECT_STREQ(info.Software, "Scanner7") << ii;
    }
}

TEST(JpegByteOrder, StreamWordsPackMostSignificantFirstWithoutStuffing)
{
    // The widths add up to 48 bits. The 20-bit code starts in the middle of byte 3 and ends with
    // byte 5, and the last code has no bits, so its value 7 must leave no trace.
    const struct {
        uint32_t value;
        int32_t bits;
    } codes[] = {{0x5, 3}, {0xFF, 8}, {0x0, 5}, {0x3FF, 10}, {0x3, 2}, {0xABCDE, 20}, {0x7, 0}};
    uint8_t data[12];
    std::memset(data, 0xEE, sizeof(data));
    // The caller clears the first byte; the zero expected at index 6, over the 0xEE fill, shows
    // that the writer clears the byte it moves on to.
    data[0] = 0;
    uint32_t pos = 0, bit = 0;
    for (const auto& c : codes) jpgPutStreamWord(c.value, c.bits, data, &pos, &bit);
    // 101 11111111 00000 1111111111 11 10101011110011011110: 48 bits, then a cleared byte
    const uint8_t expected[] = {0xBF, 0xE0, 0xFF, 0xFA, 0xBC, 0xDE, 0x00};
    EXPECT_EQ(pos, 6u);
    EXPECT_EQ(bit, 0u);
    for (size_t i = 0; i < sizeof(expected); ++i) EXPECT_EQ(data[i], expected[i]) << i;
    EXPECT_EQ(data[7], 0xEE);  // nothing past the next byte
}

}  // namespace
