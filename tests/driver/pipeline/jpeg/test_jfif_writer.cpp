// JFIF writer: quantisation tables and restart intervals by their rules, and every
// stream it finishes decoding with djpeg without a word, to the pixels of the scanner's
// own complete stream.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/pipeline/jpeg/jfif_writer.h"
#include "tests/driver/pipeline/jpeg/device_jpeg_fixture.h"
#include "tests/driver/pipeline/jpeg/djpeg_oracle.h"

namespace {

using devjpeg::Bytes;
using devjpeg::JpegStyle;

// pLumaTable and pChromaTable point into the object's own arrays, so a WriterRecord must stay
// where it was built. A copy would point at the first object's tables, and both destructors would
// pass the same pJFIF to QVJFIFFree.
struct WriterRecord {
    _JFIF r{};
    unsigned char luma[64];
    unsigned char chroma[64];
    WriterRecord(int bits, int width, int height, int sampling = 1)
    {
        std::memcpy(luma, kStdLumaQuant, 64);
        std::memcpy(chroma, kStdChromaQuant, 64);
        r.nBitPerPixel = bits;
        r.nWidth = width;
        r.nHeight = height;
        r.nResolutionX = r.nResolutionY = 300;
        r.nSampling = sampling;
        r.pLumaTable = luma;
        r.pChromaTable = chroma;
    }
    ~WriterRecord() { QVJFIFFree(&r); }
    // Takes nJFIFSize, the bytes written, and not nJFIFMemSize, the buffer's capacity. The header
    // is complete only after the final call, so call this after that.
    Bytes Stream() const { return Bytes(r.pJFIF, r.pJFIF + r.nJFIFSize); }
};

// Writes the pieces, then a final call without data.
int WritePieces(_JFIF* r, const Bytes& data, std::vector<size_t> cuts)
{
    // Cuts are byte offsets in ascending order. The data's size is added as the last one, so an
    // empty list sends everything in one piece. For 1000 bytes and cuts {100, 900} the pieces are
    // 100, 800 and 100 bytes.
    cuts.push_back(data.size());
    size_t from = 0;
    for (size_t to : cuts) {
        int rc = QVJFIFWrite(r, const_cast<uint8_t*>(data.data()) + from, int(to - from), 0);
        // Success is exactly 1. The first refused piece ends the run without the final call, and
        // its code reaches the caller.
        if (rc != 1) return rc;
        from = to;
    }
    return QVJFIFWrite(r, nullptr, 0, 1);
}

// Only the writer's stream has to decode without a message; the reference just has to decode.
// Pixels are compared inside EXPECT_TRUE so that a mismatch does not print the whole page. A
// failed ASSERT here leaves only this helper, and the calling test goes on.
void ExpectSameDecode(const Bytes& wrapped, const Bytes& reference)
{
    const jpegoracle::Decoded got = jpegoracle::Djpeg(wrapped);
    const jpegoracle::Decoded want = jpegoracle::Djpeg(reference);
    ASSERT_TRUE(got.ok) << got.messages;
    EXPECT_EQ(got.messages, "");
    ASSERT_TRUE(want.ok);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_TRUE(got.pixels == want.pixels);
}

// Marker sequence of a stream up to its SOS, with each segment's length.
std::vector<std::pair<int, int>> Segments(const Bytes& s)
{
    // SOI carries no length field, so it is entered by hand with 0. The stream must hold at least
    // two bytes.
    std::vector<std::pair<int, int>> out{{s[1], 0}};
    size_t i = 2;
    while (i + 4 <= s.size() && s[i] == 0xFF) {
        // The big-endian length counts its own two bytes but not the marker's two, hence the step
        // of 2 + len. An APP0 of length 16 at offset 2 puts the next marker at 20.
        int len = (s[i + 2] << 8) | s[i + 3];
        out.push_back({s[i + 1], len});
        // Entropy-coded data follow the SOS segment and have no length to step over, so the walk
        // must end here.
        if (s[i + 1] == 0xDA) break;
        i += 2 + len;
    }
    return out;
}

TEST(JfifQuantTables, FollowTheScaleRule)
{
    unsigned char luma[64], chroma[64];
    // The arguments after the size are channels, sampling, width and height. Refused in turn are
    // sampling code 4 with three channels, a channel count of 2, and a missing luminance table.
    EXPECT_EQ(QVJFIFGetQuantTb(2, 3, 4, 100, 100, luma, chroma), -1);
    EXPECT_EQ(QVJFIFGetQuantTb(2, 2, 0, 100, 100, luma, chroma), -1);
    EXPECT_EQ(QVJFIFGetQuantTb(2, 1, 0, 100, 100, nullptr, chroma), -1);
    // One channel: the sampling code is not looked at.
    EXPECT_EQ(QVJFIFGetQuantTb(2, 1, 9, 100, 100, luma, chroma), 1);

    // 4000 x 6000: s = 1215000 / 375000 * 2 / 6 = 1.08, d = 0.
    ASSERT_EQ(QVJFIFGetQuantTb(2, 1, 0, 4000, 6000, luma, chroma), 1);
    // Upper limits for the first row of the luminance table, which is in row order. At this scale
    // the row stays below them: its first entry is 16 / 1.08 = 14 against 48.
    const unsigned char kCeiling0[8] = {48, 50, 54, 60, 68, 76, 84, 96};
    for (int i = 0; i < 64; ++i) {
        // The quotient is cut to a whole number, not rounded, and never goes below 4. The division
        // is done in float, so that an entry near a whole number falls to the same side as a float
        // calculation in the writer.
        int e = std::max(4, int(float(kStdLumaQuant[i]) / 1.08f));
        EXPECT_EQ(chroma[i], std::max(4, int(float(kStdChromaQuant[i]) / 1.08f))) << i;
        if (i < 8) e = std::min<int>(e, kCeiling0[i]);
        if (i < 8) {
            EXPECT_EQ(luma[i], e) << i;
        } else {
            // The ceilings of the later rows are not listed here, so these entries are only held
            // to the scaled value from above.
            EXPECT_LE(luma[i], e) << i;
        }
    }
    EXPECT_EQ(luma[7], 56);  // 61 / 1.08, under its ceiling 96
    EXPECT_EQ(luma[62], 95);  // 103 / 1.08 = 95.4 under ceiling 128

    // Small page, size 10, sampling 3: s = 151.875, d = 150, every entry 4.
    ASSERT_EQ(QVJFIFGetQuantTb(10, 3, 3, 800, 600, luma, chroma), 1);
    // Even the largest Annex K entry, 121, gives 121 / 151.875 = 0 after truncation, and the floor
    // of 4 takes over.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(luma[i], 4);
        EXPECT_EQ(chroma[i], 4);
    }
}

// The interval is MCUs across, rounded up, times MCU rows in the strip. Width 1000 with 2x2
// sampling has 16-pixel MCUs: 63 across, one row in 16 lines. A strip of 8 lines is half such an
// MCU and is refused. Gray ignores sampling code 7: 1001 pixels make 126 blocks, times 3 rows for
// 24 lines. The last case gives 1000 * 75 = 75000, too large for the 16-bit DRI field, so it
// returns -8 but still stores the count.
TEST(JfifRestartInterval, MCUsOfOneStrip)
{
    struct Case {
        int sampling, bits, width, strip, result, dri;
    };
    const Case cases[] = {
        {3, 24, 1000, 16, 1, 63},     {3, 24, 1000, 8, -1, 0},   {0, 24, 1000, 8, 1, 125},
        {1, 24, 1000, 8, 1, 63},      {2, 24, 1000, 16, 1, 125}, {7, 8, 1001, 24, 1, 3 * 126},
        {0, 1, 1000, 16, -3, 0},      {0, 16, 1000, 16, -1, 0},  {4, 24, 1000, 16, -1, 0},
        {0, 8, 0, 16, -1, 0},         {0, 8, 8000, 600, -8, 75000},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, which shows that the function writes the output on
        // refusals too.
        int dri = -7;
        EXPECT_EQ(QVJFIFGetDRI(c.sampling, c.bits, c.width, c.strip, &dri), c.result) << c.width << " " << c.strip;
        EXPECT_EQ(dri, c.dri) << c.width << " " << c.strip;
    }
    EXPECT_EQ(QVJFIFGetDRI(0, 8, 100, 16, nullptr), -1);
}

TEST(JfifWriter, BareGrayPageGetsTheWholeHeader)
{
    const Bytes page = devjpeg::Page(203, 77, 1);
    const Bytes bare = devjpeg::Encode(page, 203, 77, 1, JpegStyle::kBare);
    WriterRecord w(8, 203, 77);
    ASSERT_EQ(WritePieces(&w.r, bare, {}), 1);
    const Bytes s = w.Stream();
    // The lengths follow from one component: DQT 2 + 1 + 64 = 67, SOF0 8 + 3 = 11, SOS 6 + 2 = 8.
    // The two DHT segments are the DC and AC tables, and there is no DRI because no interval was
    // asked for.
    const std::vector<std::pair<int, int>> want = {{0xD8, 0},  {0xE0, 16},  {0xFE, 0x44}, {0xDB, 0x43},
                                                   {0xC0, 11}, {0xC4, 31},  {0xC4, 181},  {0xDA, 8}};
    EXPECT_EQ(Segments(s), want);
    EXPECT_EQ(s[s.size() - 2], 0xFF);
    EXPECT_EQ(s[s.size() - 1], 0xD9);
    ExpectSameDecode(s, devjpeg::Encode(page, 203, 77, 1, JpegStyle::kJfif));
}

// Bare data cut anywhere: the end marker between pieces goes, the data run on.
struct BareCase {
    const char* name;
    int channels;
    int sampling;
    uint32_t width, height;
    // Percentages of the encoded size, turned into byte offsets once the size is known.
    std::vector<size_t> cuts;
};

class JfifBarePieces : public testing::TestWithParam<BareCase> {};

TEST_P(JfifBarePieces, DecodeLikeTheScannersStream)
{
    const BareCase& c = GetParam();
    const Bytes page = devjpeg::Page(c.width, c.height, c.channels);
    const Bytes bare = devjpeg::Encode(page, c.width, c.height, c.channels, JpegStyle::kBare, c.sampling);
    std::vector<size_t> cuts;
    for (size_t cut : c.cuts) cuts.push_back(cut * bare.size() / 100);
    // The size and sampling given here must match those given to the encoder, because the header
    // for a bare stream is built from this record.
    WriterRecord w(c.channels * 8, int(c.width), int(c.height), c.sampling);
    ASSERT_EQ(WritePieces(&w.r, bare, cuts), 1);
    ExpectSameDecode(w.Stream(), devjpeg::Encode(page, c.width, c.height, c.channels, JpegStyle::kJfif, c.sampling));
}

// Most sizes are not whole MCUs, so the last column and row are partial: 35 x 39 at 2x1 has MCUs
// of 16 x 8. Cuts at 20 and 21 percent make one very small piece between larger ones.
INSTANTIATE_TEST_SUITE_P(Shapes, JfifBarePieces,
                         testing::Values(BareCase{"gray_two_pieces", 1, 0, 160, 96, {37}},
                                         BareCase{"colour_2x1_three", 3, 1, 35, 39, {10, 90}},
                                         BareCase{"colour_1x1", 3, 0, 41, 35, {50}},
                                         BareCase{"colour_1x2", 3, 2, 39, 41, {1}},
                                         BareCase{"colour_2x2_many", 3, 3, 300, 130, {5, 20, 21, 60, 99}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JfifWriter, ScannerHeaderKeepsItsTablesBehindTheWritersFront)
{
    const Bytes page = devjpeg::Page(120, 64, 3);
    const Bytes full = devjpeg::Encode(page, 120, 64, 3, JpegStyle::kHeader);
    ASSERT_EQ(full[2], 0xFF);
    ASSERT_EQ(full[3], 0xE0);  // the scanner's APP0 comes first
    // Everything is zero and the tables are null: depth, size and sampling have to come from the
    // scanner's header, as the checks further down confirm.
    WriterRecord w(0, 0, 0, 0);
    w.r.pLumaTable = w.r.pChromaTable = nullptr;
    ASSERT_EQ(WritePieces(&w.r, full, {200, full.size() / 2}), 1);
    const Bytes s = w.Stream();
    // Writer's SOI, APP0, COM, then the scanner's stream without SOI and APP0.
    const size_t front = 2 + 18 + 70;
    // The stored length plus the two marker bytes, since the length does not count the marker.
    const size_t scannerApp0 = 2 + ((full[4] << 8) | full[5]);
    ASSERT_EQ(s.size(), front + full.size() - 2 - scannerApp0);
    EXPECT_TRUE(std::equal(s.begin() + front, s.end(), full.begin() + 2 + scannerApp0));
    EXPECT_EQ(w.r.nBitPerPixel, 24);
    EXPECT_EQ(w.r.nSampling, 1);
    EXPECT_EQ(w.r.nWidth, 120);
    ExpectSameDecode(s, full);
}

TEST(JfifWriter, ScannerHeaderHeightIsPatchedAndApplicationSegmentsGo)
{
    const Bytes page = devjpeg::Page(64, 48, 1);
    Bytes full = devjpeg::Encode(page, 64, 48, 1, JpegStyle::kHeader);
    // An APP14 and a COM behind the APP0: both go, the APP14 switches the front to Adobe.
    const uint8_t extra[] = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 0, 0, 0, 0, 0, 0,
                             0xFF, 0xFE, 0x00, 0x05, 'x', 'y', 'z'};
    // SOI and the APP0 marker take 4 bytes, and the length covers the rest, so this is the first
    // byte after APP0.
    const size_t app0End = 4 + ((full[4] << 8) | full[5]);
    full.insert(full.begin() + app0End, std::begin(extra), std::end(extra));
    WriterRecord w(0, 0, 0, 0);
    ASSERT_EQ(QVJFIFWrite(&w.r, full.data(), int(full.size()), 0), 1);
    EXPECT_EQ(w.r.nHeight, 48);
    // Must be set between the data and the final call: the data call filled in 48 from the header,
    // and the final call writes the record's height into the frame header.
    w.r.nHeight = 32;  // the page ended early
    ASSERT_EQ(QVJFIFWrite(&w.r, nullptr, 0, 1), 1);
    const Bytes s = w.Stream();
    const std::vector<std::pair<int, int>> want = {{0xD8, 0}, {0xEE, 14}, {0xFE, 0x44}, {0xDB, 0x43},
                                                   {0xC0, 11}, {0xC4, 31}, {0xC4, 181}, {0xDA, 8}};
    EXPECT_EQ(Segments(s), want);
    // SOI 2, APP14 2 + 14, COM 2 + 68 and DQT 2 + 67 put SOF0 at 157. Its height is at offset 5,
    // after marker, length and precision.
    const size_t sof = 2 + 16 + 70 + 69;
    EXPECT_EQ((s[sof + 5] << 8) | s[sof + 6], 32);
}

// Strips that each are one restart interval, bare or with the scanner's header: the
// writer joins them with RSTn markers and writes the interval.
TEST(JfifWriter, RestartIntervalStripsDecode)
{
    // Eleven strips need ten joints, more than the eight restart markers, so the numbering has to
    // wrap from RST7 to RST0.
    const uint32_t width = 64, strip = 16, strips = 11;
    const Bytes page = devjpeg::Page(width, strip * strips, 1);
    for (JpegStyle style : {JpegStyle::kBare, JpegStyle::kHeader}) {
        WriterRecord w(8, int(width), int(strip * strips), 0);
        w.r.nDRI = 1;  // asks for restart intervals; the count comes from the strip height
        w.r.nHeightStrip = int(strip);
        for (uint32_t k = 0; k < strips; ++k) {
            Bytes part(page.begin() + k * strip * width, page.begin() + (k + 1) * strip * width);
            Bytes piece = devjpeg::Encode(part, width, strip, 1, style);
            ASSERT_EQ(QVJFIFWrite(&w.r, piece.data(), int(piece.size()), 0), 1);
        }
        ASSERT_EQ(QVJFIFWrite(&w.r, nullptr, 0, 1), 1);
        // 64 / 8 = 8 blocks across times 16 / 8 = 2 rows replaces the 1 that was set as a request.
        EXPECT_EQ(w.r.nDRI, 16);
        // With the header style each piece declares a height of 16; the page height in the record
        // must survive that.
        EXPECT_EQ(w.r.nHeight, int(strip * strips));
        const jpegoracle::Decoded d = jpegoracle::Djpeg(w.Stream());
        ASSERT_TRUE(d.ok) << d.messages;
        EXPECT_EQ(d.messages, "");
        EXPECT_EQ(d.height, int(strip * strips));
        // Each strip decodes as the strip's own stream does.
        for (uint32_t k = 0; k < strips; ++k) {
            Bytes part(page.begin() + k * strip * width, page.begin() + (k + 1) * strip * width);
            const jpegoracle::Decoded one = jpegoracle::Djpeg(devjpeg::Encode(part, width, strip, 1, JpegStyle::kJfif));
            // DC prediction starts afresh at each restart marker, so a strip inside the joined
            // stream gives exactly the pixels it gives alone.
            ASSERT_TRUE(std::equal(one.pixels.begin(), one.pixels.end(), d.pixels.begin() + k * strip * width)) << k;
        }
    }
}

// The driver joins the scanner's pieces without restart intervals: a piece that brings
// a second stream cannot continue the first's scan, and the page ends as corrupt data.
TEST(JfifWriter, ASecondStreamInThePageIsRefused)
{
    const Bytes page = devjpeg::Page(64, 32, 1);
    const Bytes half(page.begin(), page.begin() + 64 * 16);
    const Bytes piece = devjpeg::Encode(half, 64, 16, 1, JpegStyle::kHeader);
    // nDRI stays 0 here, the one setting that separates this from the strips joined above.
    WriterRecord w(8, 64, 32, 0);
    ASSERT_EQ(QVJFIFWrite(&w.r, const_cast<uint8_t*>(piece.data()), int(piece.size()), 0), 1);
    const int result = QVJFIFWrite(&w.r, const_cast<uint8_t*>(piece.data()), int(piece.size()), 0);
    EXPECT_EQ(result, QVJFIF_OTHER_CODING);
    EXPECT_EQ(AnalyzeQVJFIFWriterErr(result), -2999);
}

TEST(JfifWriter, GrowsPastItsFirstBuffer)
{
    // A small first piece sizes the buffer at 4 MiB; the rest of a noisy page passes it.
    const uint32_t width = 4000, height = 3200;
    Bytes page(size_t(width) * height);
    uint32_t s = 7;
    // Takes the top byte because the low bits of such a generator repeat quickly. The fixed seed
    // gives the same noise on every run, and noise compresses badly, which keeps the stream large.
    for (uint8_t& b : page) b = uint8_t((s = s * 1664525u + 1013904223u) >> 24);
    const Bytes bare = devjpeg::Encode(page, width, height, 1, JpegStyle::kBare);
    // 9 << 19 is 4.5 MiB, enough to be sure the stream outgrows a 4 MiB buffer.
    ASSERT_GT(bare.size(), 9u << 19);
    WriterRecord w(8, int(width), int(height));
    ASSERT_EQ(WritePieces(&w.r, bare, {16, bare.size() / 3, 2 * bare.size() / 3}), 1);
    EXPECT_GT(w.r.nJFIFMemSize, 4 << 20);
    ExpectSameDecode(w.Stream(), devjpeg::Encode(page, width, height, 1, JpegStyle::kJfif));
}

TEST(JfifWriter, OneBitPagesGetTheJbigHeader)
{
    const uint8_t data[] = {0x12, 0x34, 0x56};
    WriterRecord w(1, 1728, 2200);
    ASSERT_EQ(WritePieces(&w.r, Bytes(std::begin(data), std::end(data)), {}), 1);
    // Width and height are big-endian from bytes 4 and 8: 1728 is 0x06C0 and 2200 is 0x0898. The
    // data follow unchanged, 20 + 3 = 23 bytes, with nothing added behind them.
    const uint8_t head[20] = {0, 0, 1, 0, 0, 0, 0x06, 0xC0, 0, 0, 0x08, 0x98, 0, 0, 0, 0x80, 0x10, 0, 0, 0x40};
    ASSERT_EQ(w.r.nJFIFSize, 23);
    EXPECT_EQ(std::memcmp(w.r.pJFIF, head, 20), 0);
    EXPECT_EQ(std::memcmp(w.r.pJFIF + 20, data, 3), 0);
}

TEST(JfifWriter, RefusesWhatItCannotWrite)
{
    uint8_t data[300] = {1, 2, 3};
    struct Case {
        const char* name;
        int bits, width, height, dri;
        bool withData;
        bool dropLuma;
        int firstResult, finalResult;
    };
    // A bad height or interval is refused as soon as data come; nothing is kept, so the final call
    // then finds no data and returns -4. A missing table, an unsupported depth or an interval on a
    // one-bit page shows only in the final call, when the header is built. Where no data are sent,
    // firstResult is not looked at.
    const Case cases[] = {
        {"height_over_16_bits", 8, 100, 70000, 0, true, false, -1, -4},
        {"negative_height", 8, 100, -1, 0, true, false, -1, -4},
        {"interval_too_large", 8, 100, 100, 65536, true, false, -8, -4},
        {"final_call_before_data", 8, 100, 100, 0, false, false, 1, -4},
        {"one_bit_with_interval", 1, 100, 100, 8, true, false, 1, -3},
        {"no_luminance_table", 8, 100, 100, 0, true, true, 1, -1},
        {"depth_16", 16, 100, 100, 0, true, false, 1, -1},
    };
    for (const Case& c : cases) {
        WriterRecord w(c.bits, c.width, c.height, 0);
        w.r.nDRI = c.dri;
        if (c.dropLuma) w.r.pLumaTable = nullptr;
        if (c.withData) {
            EXPECT_EQ(QVJFIFWrite(&w.r, data, sizeof data, 0), c.firstResult) << c.name;
        }
        EXPECT_EQ(QVJFIFWrite(&w.r, nullptr, 0, 1), c.finalResult) << c.name;
    }
    {
        // Checked on every call: a height that grew past 16 bits after the data came.
        WriterRecord w(8, 100, 100, 0);
        ASSERT_EQ(QVJFIFWrite(&w.r, data, sizeof data, 0), 1);
        w.r.nHeight = 70000;
        EXPECT_EQ(QVJFIFWrite(&w.r, nullptr, 0, 1), -1);
    }
    EXPECT_EQ(QVJFIFWrite(nullptr, data, 3, 0), -1);
    _JFIF r{};
    EXPECT_EQ(QVJFIFWrite(&r, nullptr, 5, 0), -1);  // a size without data
    EXPECT_EQ(QVJFIFWrite(&r, data, 3, -1), -1);
    // Freeing must also work on a record whose calls were all refused, and on a null pointer.
    QVJFIFFree(&r);
    QVJFIFFree(nullptr);
}

TEST(JfifWriter, WriterErrorsMapToDriverStatus)
{
    // Several writer codes share one driver status. A code without a mapping, such as -9, gives 0
    // just as success does, so a new writer error needs its own entry or the driver will not see
    // it.
    const std::pair<int, long> cases[] = {{-8, -2005}, {-3, -2005}, {-1, -2005}, {-7, -2999}, {-4, -2999},
                                          {-2, -2999}, {-6, -2006}, {-5, -2006}, {1, 0},      {-9, 0}};
    for (auto [error, status] : cases) EXPECT_EQ(AnalyzeQVJFIFWriterErr(error), status) << error;
}

}  // namespace
