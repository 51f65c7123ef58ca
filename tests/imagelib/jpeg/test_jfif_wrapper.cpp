// The codec's JFIF wrapper: chunks joined with and without restart markers, the strip
// restart count, streams of several cjpeg strips that djpeg must decode as the strips
// decode one by one (or a refusal of a strip that would not), and records whose fields
// point outside the buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "imagelib/jpeg/jpg_jfif_wrapper.h"
#include "tests/imagelib/jpeg/jpeg_test_support.h"
#include "test_programs.h"

namespace {

using jpegtest::Bytes;

struct Wrapper {
    _JFIF state{};
    ~Wrapper() { jpgJFIFFree(&state); }
    Bytes Stream() const { return Bytes(state.pJFIF, state.pJFIF + state.nJFIFSize); }
};

unsigned char gLuma[64], gChroma[64];

void SetGray(_JFIF& s, int nWidth, int nHeight, int nRestart)
{
    for (int i = 0; i < 64; ++i) gLuma[i] = gChroma[i] = static_cast<unsigned char>(1 + i);
    s.nBitPerPixel = 8;
    s.nWidth = nWidth;
    s.nHeight = nHeight;
    s.nResolutionX = s.nResolutionY = 300;
    s.nDRI = nRestart;
    s.pLumaTable = gLuma;
    s.pChromaTable = gChroma;
}

// Entropy-coded bytes after the header's SOS segment (which ends 00 3F 00).
Bytes DataAfterHeader(const Bytes& stream)
{
    for (size_t i = 2; i + 1 < stream.size(); ++i)
        if (stream[i] == 0xFF && stream[i + 1] == 0xDA) {
            const size_t len = (stream[i + 2] << 8) | stream[i + 3];
            return Bytes(stream.begin() + static_cast<long>(i + 2 + len), stream.end());
        }
    return {};
}

TEST(JfifWrapper, HeaderlessChunksJoinWithOrWithoutRestartMarkers)
{
    const Bytes chunks[3] = {{0x11, 0x12}, {0x21, 0x22, 0x23}, {0x31}};
    struct Case {
        int nRestart;
        Bytes data;
    };
    const Case cases[] = {
        {1, {0x11, 0x12, 0xFF, 0xD0, 0x21, 0x22, 0x23, 0xFF, 0xD1, 0x31, 0xFF, 0xD9}},
        {0, {0x11, 0x12, 0x21, 0x22, 0x23, 0x31, 0xFF, 0xD9}},
        {-1, {0x11, 0x12, 0x21, 0x22, 0x23, 0x31, 0xFF, 0xD9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nRestart);
        Wrapper w;
        SetGray(w.state, 64, 48, c.nRestart);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(jpgJFIFWrite(&w.state, chunks[i].data(), static_cast<int32_t>(chunks[i].size()), i == 2), 1);
        const Bytes stream = w.Stream();
        ASSERT_GE(stream.size(), 4u);
        EXPECT_EQ(stream[0], 0xFF);
        EXPECT_EQ(stream[1], 0xD8);
        EXPECT_EQ(DataAfterHeader(stream), c.data);
        // The COM segment: 56 bytes of text behind its length 58.
        const Bytes com = {0xFF, 0xFE, 0x00, 58};
        EXPECT_NE(std::search(stream.begin(), stream.end(), com.begin(), com.end()), stream.end());
    }
}

TEST(JfifWrapper, StripRestartCount)
{
    struct Case {
        int32_t lSampling, lBits, lWidth, lStrip, lResult, lCount;
    };
    const Case cases[] = {
        {48, 24, 2480, 128, 1, 1240},  {0, 24, 2480, 128, 1, 310 * 16}, {16, 24, 2480, 16, 1, 155 * 2},
        {32, 24, 2480, 16, 1, 310},    {48, 8, 2480, 16, 1, 310 * 2},   {48, 24, 2480, 100, -2, 0},
        {1, 24, 2480, 16, -2, 0},      {48, 1, 2480, 16, -4, 0},        {48, 16, 2480, 16, -2, 0},
        {48, 24, 0, 16, -2, 0},        {0, 8, 65535, 128, -2, 8192 * 16},
    };
    for (const Case& c : cases) {
        int32_t lCount = -1;
        EXPECT_EQ(jpgJFIFGetDRI(c.lSampling, c.lBits, c.lWidth, c.lStrip, &lCount), c.lResult)
            << c.lSampling << " " << c.lBits << " " << c.lStrip;
        EXPECT_EQ(lCount, c.lCount) << c.lSampling << " " << c.lBits << " " << c.lStrip;
    }
    EXPECT_EQ(jpgJFIFGetDRI(48, 24, 2480, 128, nullptr), -2);
}

TEST(JfifWrapper, RefusesBadRecordsAndSequences)
{
    Wrapper w;
    Bytes chunk = {1, 2, 3};
    EXPECT_EQ(jpgJFIFWrite(nullptr, chunk.data(), 3, 0), -2);
    SetGray(w.state, 0, 48, 0);
    EXPECT_EQ(jpgJFIFWrite(&w.state, chunk.data(), 3, 0), -2);
    SetGray(w.state, 64, 70000, 0);
    EXPECT_EQ(jpgJFIFWrite(&w.state, chunk.data(), 3, 0), -2);
    SetGray(w.state, 64, 48, -2);
    EXPECT_EQ(jpgJFIFWrite(&w.state, chunk.data(), 3, 0), -2);
    SetGray(w.state, 64, 48, 0);
    EXPECT_EQ(jpgJFIFWrite(&w.state, chunk.data(), 3, -1), -2);
    EXPECT_EQ(jpgJFIFWrite(&w.state, nullptr, 3, 0), -2);
    EXPECT_EQ(jpgJFIFWrite(&w.state, nullptr, 0, 1), -6);  // nothing collected
    w.state.nBitPerPixel = 16;
    ASSERT_EQ(jpgJFIFWrite(&w.state, chunk.data(), 3, 0), 1);
    EXPECT_EQ(jpgJFIFWrite(&w.state, nullptr, 0, 1), -2);
    w.state.nBitPerPixel = 8;
    ASSERT_EQ(jpgJFIFWrite(&w.state, nullptr, 0, 1), 1);
    // A finished stream takes no more chunks and no second header.
    EXPECT_EQ(jpgJFIFWrite(&w.state, chunk.data(), 3, 0), -6);
    EXPECT_EQ(jpgJFIFWrite(&w.state, nullptr, 0, 1), -6);
}

// Sizes and field places of the record that lie: the wrapper writes only inside its
// buffer, whatever they say (the sanitizer sees any stray write or read).
TEST(JfifWrapper, LyingRecordFieldsStayInsideTheBuffer)
{
    const Bytes strip = jpegtest::cjpeg(jpegtest::makePicture(64, 16, 1), "-baseline -quality 80");
    ASSERT_FALSE(strip.empty());
    Bytes chunk = {1, 2, 3};
    {
        Wrapper w;
        SetGray(w.state, 64, 48, 0);
        ASSERT_EQ(jpgJFIFWrite(&w.state, chunk.data(), 3, 0), 1);
        w.state.nJFIFSize = w.state.nJFIFMemSize + 100;
        EXPECT_EQ(jpgJFIFWrite(&w.state, chunk.data(), 3, 0), -6);
        EXPECT_EQ(jpgJFIFWrite(&w.state, nullptr, 0, 1), -6);
    }
    for (int nPlace : {-5000, 3, 1 << 28}) {
        SCOPED_TRACE(nPlace);
        Wrapper w;
        SetGray(w.state, 64, 48, 1);
        ASSERT_EQ(jpgJFIFWrite(&w.state, strip.data(), static_cast<int32_t>(strip.size()), 0), 1);
        ASSERT_EQ(jpgJFIFWrite(&w.state, strip.data(), static_cast<int32_t>(strip.size()), 0), 1);
        w.state.in.nHeightPos = nPlace;
        w.state.in.nDRINumPos = nPlace;
        EXPECT_EQ(jpgJFIFWrite(&w.state, nullptr, 0, 1), 1);
    }
}

// The entropy-coded data of a cjpeg stream: behind its SOS segment, up to its EOI.
Bytes ScanData(const Bytes& jpeg)
{
    Bytes data = DataAfterHeader(jpeg);
    if (data.size() >= 2) data.resize(data.size() - 2);
    return data;
}

// The zig-zag DQT table of slot `id` of a cjpeg stream.
void QuantTable(const Bytes& jpeg, int id, unsigned char* table)
{
    for (size_t i = 2; i + 4 < jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF || jpeg[i + 1] != 0xDB) continue;
        const size_t len = (jpeg[i + 2] << 8) | jpeg[i + 3];
        for (size_t at = i + 4; at + 65 <= i + 2 + len; at += 65)
            if (jpeg[at] == id) std::memcpy(table, &jpeg[at + 1], 64);
    }
}

// Strips of 16 lines compressed one by one: the wrapped stream decodes in djpeg exactly
// as the strips do, whether the first strip brings its header or all come bare.
TEST(JfifWrapper, StripsDecodeInDjpegAsOneStream)
{
    constexpr int kWidth = 200, kStrip = 16, kStrips = 5;
    for (int nChannels : {1, 3}) {
        for (bool blCarried : {true, false}) {
            SCOPED_TRACE(testing::Message() << nChannels << (blCarried ? " carried" : " bare"));
            const jpegtest::Image page = jpegtest::makePicture(kWidth, kStrip * kStrips, nChannels, 7);
            Wrapper w;
            unsigned char luma[64] = {}, chroma[64] = {};
            w.state.nBitPerPixel = 8 * nChannels;
            w.state.nWidth = kWidth;
            w.state.nHeight = kStrip * kStrips;
            w.state.nHeightStrip = blCarried ? 0 : kStrip;
            w.state.nResolutionX = w.state.nResolutionY = 200;
            w.state.nSampling = 48;
            w.state.nDRI = 1;
            w.state.nZigzagTables = 1;
            w.state.pLumaTable = luma;
            w.state.pChromaTable = chroma;
            Bytes expected;
            for (int s = 0; s < kStrips; ++s) {
                jpegtest::Image strip{kWidth, kStrip, nChannels, {}};
                const size_t stripBytes = static_cast<size_t>(kWidth) * kStrip * nChannels;
                strip.pixels.assign(page.pixels.begin() + static_cast<long>(s * stripBytes),
                                    page.pixels.begin() + static_cast<long>((s + 1) * stripBytes));
                const Bytes jpeg = jpegtest::cjpeg(strip, "-baseline -quality 75 -sample 2x2");
                ASSERT_FALSE(jpeg.empty());
                const jpegtest::Image decoded = jpegtest::djpeg(jpeg);
                expected.insert(expected.end(), decoded.pixels.begin(), decoded.pixels.end());
                QuantTable(jpeg, 0, luma);
                QuantTable(jpeg, 1, chroma);
                const Bytes chunk = blCarried ? jpeg : ScanData(jpeg);
                ASSERT_EQ(jpgJFIFWrite(&w.state, chunk.data(), static_cast<int32_t>(chunk.size()), s == kStrips - 1), 1);
            }
            std::string errors;
            const jpegtest::Image whole = jpegtest::djpeg(w.Stream(), &errors);
            EXPECT_EQ(errors, "");
            EXPECT_EQ(whole.width, kWidth);
            EXPECT_EQ(whole.height, kStrip * kStrips);
            EXPECT_EQ(whole.pixels, expected);
            const std::string path = jpegtest::tempDir() + "/wrapped.jpg";
            jpegtest::writeFile(path, w.Stream());
            EXPECT_TRUE(jpegtest::jpeginfoSaysOk(path));
        }
    }
}

// Strips with headers of their own, each one restart interval of the page. A strip that
// differs from the first in one thing its data decode by, or that breaks the page's
// whole strips of whole MCU rows, is refused when it comes; otherwise the page decodes
// in djpeg to each strip's own decode, in place.
TEST(JfifWrapper, LaterHeadersJoinOnlyThePagesCoding)
{
    constexpr int kWidth = 48, kStrips = 3;
    struct Shape {
        int width, lines, channels;
        const char* options;
    };
    const Shape colour = {kWidth, 16, 3, "-baseline -quality 75 -sample 2x2"};
    const Shape gray = {kWidth, 16, 1, "-baseline -quality 75"};
    struct Case {
        const char* name;
        Shape page;
        int oddAt;  // the strip made as `odd` instead, -1 for none
        Shape odd;
        int nRestart;
        int refusedAt;  // -1: the page joins
    };
    const Case cases[] = {
        {"same_colour", colour, -1, colour, 1, -1},
        {"same_gray", gray, -1, gray, 1, -1},
        {"quantisation", colour, 1, {kWidth, 16, 3, "-baseline -quality 40 -sample 2x2"}, 1, 1},
        {"huffman", colour, 2, {kWidth, 16, 3, "-baseline -quality 75 -sample 2x2 -optimize"}, 1, 2},
        {"sampling", colour, 1, {kWidth, 16, 3, "-baseline -quality 75 -sample 2x1"}, 1, 1},
        {"components", colour, 2, gray, 1, 2},
        {"restart_interval", gray, 1, {kWidth, 16, 1, "-baseline -quality 75 -restart 1"}, 1, 1},
        {"width", gray, 1, {kWidth - 16, 16, 1, "-baseline -quality 75"}, 1, 1},
        {"taller_strip", colour, 1, {kWidth, 32, 3, colour.options}, 1, 1},
        {"short_last_strip", colour, 2, {kWidth, 8, 3, colour.options}, 1, -1},
        {"short_middle_strip", colour, 1, {kWidth, 8, 3, colour.options}, 1, 2},
        {"strip_not_whole_mcu_rows", {kWidth, 24, 3, colour.options}, -1, colour, 1, 1},
        {"no_restart_interval", gray, -1, gray, 0, 1},
        {"restart_intervals_of_their_own", {kWidth, 16, 1, "-baseline -quality 75 -restart 1"}, -1, gray, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wrapper w;
        unsigned char tables[64] = {};
        w.state.nBitPerPixel = 8 * c.page.channels;
        w.state.nWidth = c.page.width;
        w.state.nResolutionX = w.state.nResolutionY = 200;
        w.state.nSampling = 48;
        w.state.nDRI = c.nRestart;
        w.state.pLumaTable = w.state.pChromaTable = tables;
        Bytes expected;
        int nLines = 0;
        for (int k = 0; k < kStrips; ++k) {
            const Shape& shape = k == c.oddAt ? c.odd : c.page;
            const Bytes jpeg = jpegtest::cjpeg(jpegtest::makePicture(shape.width, shape.lines, shape.channels, 3 + k),
                                               shape.options);
            ASSERT_FALSE(jpeg.empty());
            const int32_t lResult = jpgJFIFWrite(&w.state, jpeg.data(), static_cast<int32_t>(jpeg.size()), 0);
            if (k == c.refusedAt) {
                EXPECT_EQ(lResult, -2);
                break;
            }
            ASSERT_EQ(lResult, 1) << k;
            if (c.refusedAt >= 0) continue;
            const jpegtest::Image own = jpegtest::djpeg(jpeg);
            expected.insert(expected.end(), own.pixels.begin(), own.pixels.end());
            nLines += shape.lines;
        }
        if (c.refusedAt >= 0) continue;
        ASSERT_EQ(jpgJFIFWrite(&w.state, nullptr, 0, 1), 1);
        std::string errors;
        const jpegtest::Image whole = jpegtest::djpeg(w.Stream(), &errors);
        EXPECT_EQ(errors, "");
        EXPECT_EQ(whole.height, nLines);
        EXPECT_TRUE(whole.pixels == expected);
    }
}

}  // namespace
