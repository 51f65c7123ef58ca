// Tables, stream layout, jobs and the exports: known answers from the standard and from
// libjpeg's own copies of the Annex K tables, and the contracts of the job layer.
#include "veltro/jpeg_exports.h"
#include "imagelib/jpeg/jpg_interface.h"
#include "imagelib/jpeg/jpg_jobs.h"
#include "tests/imagelib/jpeg/jpeg_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <jpeglib.h>

using namespace jpegtest;

namespace {

// Checks the codec's layers one at a time against small known answers: the quantisation and
// Huffman tables first, then the segments of finished streams, the job numbers and message codes,
// strip decoding, and last the exported calls that work through a record. Streams come from encode
// or from cjpeg, and markers reduces one to a list of marker and length pairs that can be compared
// whole. A non-zero id, or InternalUse in a record, carries an open job from one strip to the
// next, so the order of strip calls matters. Buffers the library hands out go back through
// FreeMemory or a LibraryBuffer.
TEST(Tables, AnnexKMatchLibjpeg)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 50, TRUE);  // scale 100: the base tables themselves
    // libjpeg keeps quantval in natural row order, not zigzag, so equality here pins the order of
    // our tables as well as their values.
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(kStdLumaQuant[k], c.quant_tbl_ptrs[0]->quantval[k]);
        EXPECT_EQ(kStdChromaQuant[k], c.quant_tbl_ptrs[1]->quantval[k]);
    }
    JPGHuffTable dc0{}, dc1{}, ac0{}, ac1{};
    JPGHuffTable* dc[2] = {&dc0, &dc1};
    JPGHuffTable* ac[2] = {&ac0, &ac1};
    ASSERT_EQ(jpgInitBaselineDCTHuffmanTb(dc, ac), 1);
    const JHUFF_TBL* theirs[4] = {c.dc_huff_tbl_ptrs[0], c.dc_huff_tbl_ptrs[1], c.ac_huff_tbl_ptrs[0], c.ac_huff_tbl_ptrs[1]};
    const JPGHuffTable* ours[4] = {&dc0, &dc1, &ac0, &ac1};
    for (int t = 0; t < 4; ++t) {
        // In libjpeg bits[0] is unused and bits[1] to bits[16] hold the number of codes of each
        // length, hence the + 1 against our counts, which start at length 1.
        EXPECT_EQ(0, std::memcmp(ours[t]->counts, theirs[t]->bits + 1, 16)) << t;
        EXPECT_EQ(0, std::memcmp(ours[t]->values, theirs[t]->huffval, size_t(ours[t]->count))) << t;
    }
    jpeg_destroy_compress(&c);
    for (int r = 0; r < 8; ++r)
        for (int col = 0; col < 8; ++col) {
            auto s = [](int n) { return n == 0 ? 1.0 : std::sqrt(2.0) * std::cos(n * M_PI / 16); };
            // The AAN scale factors in 14-bit fixed point: entry (0, 1) is 16384 * 1.38704 =
            // 22725.3, stored as 22725. They are the same for rows and columns, so the table is
            // symmetric.
            EXPECT_EQ(kAanScales[8 * r + col], std::lround(16384 * s(r) * s(col)));
        }
}

TEST(Tables, QualityCurveKnownRows)
{
    struct Case { int32_t quality; uint8_t row[8]; };
    // The curve is not monotonic: between 49 and 50 the first entry jumps from 5 up to 14, so both
    // sides of that step are pinned. The eight numbers are the first row of the luminance table
    // only.
    for (const Case& c : {Case{20, {32, 22, 21, 35, 50, 79, 101, 128}}, Case{49, {5, 4, 4, 6, 9, 14, 18, 23}},
                          Case{50, {14, 9, 9, 15, 21, 33, 43, 54}}, Case{75, {5, 3, 3, 5, 7, 11, 14, 17}},
                          Case{92, {1, 1, 1, 1, 1, 1, 1, 2}}, Case{98, {1, 1, 1, 1, 1, 1, 1, 1}}}) {
        JPGQuantTable luma{}, chroma{};
        JPGQuantTable* t[2] = {&luma, &chroma};
        jpgInitBaselineDCTQuantTb(t, c.quality);
        EXPECT_EQ(0, std::memcmp(luma.values, c.row, 8)) << c.quality;
    }
    // Quality 100 (b = 110.64) leaves 2 where K.1 holds 112 or more, so it is not here.
    for (int32_t q : {0, 127, 300, -5}) {
        JPGQuantTable luma{}, chroma{};
        JPGQuantTable* t[2] = {&luma, &chroma};
        jpgInitBaselineDCTQuantTb(t, q);
        // Quality 0 saturates at 255, the largest value a byte entry holds. Values above the range
        // end at 1, and so does -5: a negative quality is not treated as 0.
        uint8_t expected = q == 0 ? 255 : 1;
        for (int k = 0; k < 64; ++k) {
            ASSERT_EQ(luma.values[k], expected) << q << " at " << k;
            ASSERT_EQ(chroma.values[k], expected) << q << " at " << k;
        }
    }
}

TEST(Tables, DcLuminanceCodesAndLookup)
{
    JPGHuffTable dc0{}, dc1{}, ac0{}, ac1{};
    JPGHuffTable* dc[2] = {&dc0, &dc1};
    JPGHuffTable* ac[2] = {&ac0, &ac1};
    jpgInitBaselineDCTHuffmanTb(dc, ac);
    // Codes and lookup are derived from the counts and values, so the standard tables must be
    // filled in before this call.
    ASSERT_EQ(jpgBuildHuffTb(&dc0), 1);
    // Codes of one length count upwards; going to the next length adds one and shifts left. After
    // 00 comes (0 + 1) << 1 = 010, and after 110 comes 111 << 1 = 1110.
    const uint16_t codes[] = {0b00, 0b010, 0b011, 0b100, 0b101, 0b110, 0b1110, 0b11110};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dc0.codes[i], codes[i]);
    // Of the 12 DC luminance codes, one has 9 bits; the other 11 fit in 8.
    EXPECT_EQ(dc0.shortCount, 11);
    // The lookup is indexed by the next eight bits: code 00 followed by any six bits covers
    // indexes 0 to 63, and all of them must lead to size 0.
    for (int v = 0; v < 64; ++v) EXPECT_EQ(dc0.lookup[v], 0);
    uint8_t zero[256];
    // Each entry gives the position of the first 0 bit counted from the top: 0x80 has it at
    // position 1, 0xFE at 7. 0xFF has none and holds the marker value 0xFF.
    jpgBuildZeroPositionTable(0, zero);
    EXPECT_EQ(zero[0x7F], 0);
    EXPECT_EQ(zero[0x80], 1);
    EXPECT_EQ(zero[0xFE], 7);
    EXPECT_EQ(zero[0xFF], 0xFF);
}

// Marker sequence of a stream, with the length of each segment.
std::vector<std::pair<int, int>> markers(const Bytes& s)
{
    std::vector<std::pair<int, int>> out;
    // SOI has no length field, so it is skipped by hand and recorded with length 0.
    size_t p = 2;
    out.push_back({0xD8, 0});
    // Stops at SOS, because entropy-coded data follows it and can no longer be walked by lengths.
    while (p + 4 <= s.size() && s[p] == 0xFF && s[p + 1] != 0xDA) {
        int len = (s[p + 2] << 8) | s[p + 3];
        out.push_back({s[p + 1], len});
        // A segment's length counts its own two bytes but not the two of the marker.
        p += 2 + size_t(len);
    }
    if (p + 1 < s.size()) out.push_back({s[p + 1], (s[p + 2] << 8) | s[p + 3]});
    return out;
}

// Encodes at 300 x 300 dpi and returns a copy, so callers own nothing of the library's. The
// quality packs the step into bits 0 to 3 and the sampling above it: 0x2A is step 10 with 2x2
// luminance.
Bytes encode(const Image& img, int64_t quality, int64_t seq = 1)
{
    uint8_t* stream = nullptr;
    uint64_t size = 0;
    int64_t status;
    // EXPECT and not ASSERT: gtest's fatal assertions return without a value and do not compile in
    // a function that returns Bytes.
    EXPECT_EQ(jpgEncoder(img.pixels.data(), &stream, 0, quality, 8 * img.channels, seq, img.width, img.height,
                         img.width * img.channels, 300, 300, &size, &status), 0);
    Bytes out(stream, stream + size);
    FreeMemory(stream);
    return out;
}

TEST(StreamLayout, GrayAndColourSegments)
{
    Bytes gray = encode(makePicture(24, 16, 1), 0x0A);
    using M = std::vector<std::pair<int, int>>;
    // Gray needs one table of each kind. DQT is 2 + 1 + 64 = 67, SOF 8 + 3 = 11, the DC table 2 +
    // 1 + 16 + 12 = 31, the AC table 2 + 1 + 16 + 162 = 181 and SOS 6 + 2 = 8.
    EXPECT_EQ(markers(gray), (M{{0xD8, 0}, {0xE0, 16}, {0xFE, 59}, {0xDB, 67}, {0xC0, 11}, {0xC4, 31}, {0xC4, 181}, {0xDA, 8}}));
    EXPECT_EQ(gray[gray.size() - 2], 0xFF);
    EXPECT_EQ(gray.back(), 0xD9);

    Bytes colour = encode(makePicture(24, 16, 3), 0x2A);  // 2x2 luminance
    size_t sof = 0;
    while (!(colour[sof] == 0xFF && colour[sof + 1] == 0xC0)) ++sof;
    // Ten bytes precede the components: marker 2, length 2, precision 1, height 2, width 2, count
    // 1. Each component then takes three: id, sampling with horizontal in the high nibble, and
    // quantisation table. Both chroma components share table 1.
    EXPECT_EQ(Bytes(colour.begin() + long(sof) + 10, colour.begin() + long(sof) + 19),
              (Bytes{1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
    EXPECT_EQ(markers(colour).size(), 1u + 1 + 1 + 2 + 1 + 4 + 1);  // two DQT, four DHT

    // Channel sequence 0 with 3 bytes: R, G, B stored untransformed behind APP14.
    Bytes adobe = encode(makePicture(24, 16, 3), 0x0A, 0);
    EXPECT_EQ(markers(adobe)[1], (std::pair<int, int>{0xEE, 14}));
}

TEST(StreamLayout, ExifSegmentBytes)
{
    EXIFInfo info{};
    std::strcpy(info.Software, "abc");
    uint8_t buffer[64] = {};
    uint32_t pos = 0;
    ASSERT_EQ(jpgWriteEXIFAPP1(&info, buffer, &pos), 1);
    // Marker 2, length 2, Exif identifier 6, TIFF header 8, entry count 2, one entry 12, next-IFD
    // offset 4 and the text with its terminator 4 make 40. The length field leaves out the marker,
    // so it says 38.
    EXPECT_EQ(pos, 40u);
    const uint8_t expected[] = {0xFF, 0xE1, 0, 38, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8, 0, 1,
                                0x01, 0x31, 0, 2, 0, 0, 0, 4, 0, 0, 0, 0x1A, 0, 0, 0, 0, 'a', 'b', 'c', 0};
    EXPECT_EQ(0, std::memcmp(buffer, expected, sizeof(expected)));
}

TEST(StreamLayout, JfifDensityByItsUnits)
{
    // Our APP0 sits at byte 2: identifier at 6, units at 13, densities at 14 and 16.
    struct Case { const char* identifier; uint8_t units; uint16_t x, y; int64_t xr, yr; };
    // Units 2 are dots per centimetre and are converted with rounding: 28 * 2.54 = 71.1 gives 71,
    // and 118 * 2.54 = 299.7 gives 300. Units 0, unknown units and a foreign identifier all report
    // 0.
    for (Case c : {Case{"JFIF", 1, 300, 600, 300, 600}, Case{"JFIF", 2, 28, 118, 71, 300},
                   Case{"JFIF", 0, 1, 1, 0, 0}, Case{"JFIF", 3, 300, 300, 0, 0}, Case{"JFXX", 1, 300, 300, 0, 0}}) {
        Bytes s = encode(makePicture(16, 16, 1), 0x0A);
        std::memcpy(&s[6], c.identifier, 4);
        s[13] = c.units;
        s[14] = uint8_t(c.x >> 8), s[15] = uint8_t(c.x), s[16] = uint8_t(c.y >> 8), s[17] = uint8_t(c.y);
        // The resolutions start at -1 so that a reported 0 can be told from a value never written.
        int64_t bits, w, h, xr = -1, yr = -1, status;
        ASSERT_EQ(jpgGetJFIFImageInfo(s.data(), s.size(), &bits, &w, &h, &xr, &yr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, &status), 0);
        EXPECT_EQ(xr, c.xr) << c.identifier << " units " << int(c.units);
        EXPECT_EQ(yr, c.yr) << c.identifier << " units " << int(c.units);
    }
    // An APP0 of another kind behind APP14 leaves the untransformed colours alone.
    Image img = makePicture(16, 16, 3);
    // A decoder that took any APP0 for JFIF would assume YCbCr and convert colours that are stored
    // as plain RGB, and the two rasters would differ.
    Bytes adobe = encode(img, 0x0A, 0);
    const uint8_t other[] = {0xFF, 0xE0, 0, 8, 'J', 'F', 'X', 'X', 0, 0x10};
    Bytes both = adobe;
    both.insert(both.begin() + 2 + 16, other, other + sizeof(other));  // behind APP14 (length 14)
    Bytes rasters[2];
    for (int i = 0; i < 2; ++i) {
        const Bytes& s = i ? both : adobe;
        uint8_t id = 0;
        uint8_t* raster = nullptr;
        int64_t bits, w, h, bpl, xr, yr, status;
        ASSERT_EQ(jpgDecoder(&id, s.data(), &raster, s.size(), 0, 0, 1, &bits, &w, &h, &bpl, &xr, &yr, &status), 0);
        rasters[i].assign(raster, raster + bpl * h);
        FreeMemory(raster);
    }
    EXPECT_TRUE(rasters[0] == rasters[1]);
}

TEST(Jobs, IdsAreNotGivenAgainAfterAReset)
{
    // More jobs at once than strip sequences keep slots: a job begun and ended in one
    // call takes none.
    int32_t ids[kJpgMaxImageId + 1] = {};
    for (int32_t& id : ids) ASSERT_EQ(jpgAssignImageId(&id), 1);
    // An id of -1 resets every job at once.
    int32_t all = -1;
    KZJPGResetJpeg(&all);
    for (int32_t id : ids) EXPECT_EQ(jpgJobOf(id), nullptr);
    int32_t fresh = 0;
    ASSERT_EQ(jpgAssignImageId(&fresh), 1);
    // Numbers are not reused straight after a reset, so a caller still holding an old id cannot
    // reach a newer job with it.
    for (int32_t id : ids) EXPECT_NE(fresh, id);
    KZJPGResetJpeg(&fresh);
    int64_t status = 0;
    EXPECT_EQ(jpgGetKZMessage(-8, &status), -4000);
    EXPECT_EQ(status, -1007);
}

TEST(Jobs, MessageMapping)
{
    struct Case { int32_t result; int64_t msg, status; };
    // A result of -301, a scan that ends too early, keeps message 0 and shows only in the status.
    // -77 stands for a code outside the table, which falls back to -4000 and -1007.
    for (Case c : {Case{1, 0, 0}, Case{-2, -4003, -1007}, Case{-3, -4004, -1015}, Case{-4, -4002, -1007},
                   Case{-6, -4005, -1015}, Case{-9, -4001, -1012}, Case{-10, -4003, -1013}, Case{-301, 0, -1007},
                   Case{-302, -4005, -1007}, Case{-77, -4000, -1007}}) {
        // Starts at a value no case expects, so a status left unwritten fails, on success too.
        int64_t status = 99;
        EXPECT_EQ(jpgGetKZMessage(c.result, &status), c.msg) << c.result;
        EXPECT_EQ(status, c.status) << c.result;
    }
    EXPECT_EQ(jpgGetKZMessage(1, nullptr), -4003);
}

TEST(Jobs, EncoderArgumentChecks)
{
    struct Case { int32_t sampling, quality, bits, width, height; int32_t expected; int32_t seq = 1; };
    // Orders with a fourth byte (2, 4, 5) go with 32-bit pixels only.
    for (Case c : {Case{8, 50, 24, 10, 10, -2}, Case{0, 101, 24, 10, 10, -2}, Case{0, 50, 16, 10, 10, -4},
                   Case{0, 50, 24, 70000, 10, -4}, Case{0, 50, 24, 0, 10, -2}, Case{0, 50, 24, 10, 0, 1},
                   Case{0, 50, 24, 10, 10, -4, 5}, Case{0, 50, 24, 10, 10, -4, 2}, Case{0, 50, 32, 10, 10, 1, 5}}) {
        int32_t id = 0;
        EXPECT_EQ(KZJPGJpegEncoder(&id, 0, c.sampling, c.quality, c.bits, c.seq, c.width, c.height, 300, 300),
                  c.expected);
        if (c.expected == 1) {
            // Height 0 is accepted where width 0 is refused: the job then holds the largest height
            // that a 16-bit frame field can carry.
            EXPECT_EQ(jpgJobOf(id)->height, c.height == 0 ? 65535 : c.height);
        }
        KZJPGResetJpeg(&id);
    }
}

TEST(Strips, TopDownStripsEqualWholeDecode)
{
    // 32 lines are whole MCU rows in all three layouts: two rows of 16 with 2x2, four rows of 8
    // otherwise. The sides 37 and 100 leave partial MCUs at the right and bottom edges.
    for (const char* options : {"-sample 2x2", "-sample 2x1 -restart 2B", "-grayscale -restart 1"}) {
        Image img = makePicture(37, 100, 3);
        Bytes s = cjpeg(img, options);
        uint8_t id = 0;
        uint8_t* whole = nullptr;
        int64_t bits, w, h, bpl, xr, yr, status;
        ASSERT_EQ(jpgDecoder(&id, s.data(), &whole, s.size(), 0, 0, 3, &bits, &w, &h, &bpl, &xr, &yr, &status), 0);
        LibraryBuffer wholeOwner(whole);
        for (int64_t y = 0; y < h; y += 32) {
            uint8_t* strip = nullptr;
            ASSERT_EQ(jpgDecoder(&id, s.data(), &strip, s.size(), y, 32, 3, &bits, &w, &h, &bpl, &xr, &yr, &status), 0);
            LibraryBuffer stripOwner(strip);
            // 100 lines make three full strips and a last one of 4; only lines that exist in the
            // image are compared.
            int64_t lines = std::min<int64_t>(32, h - y);
            EXPECT_EQ(0, std::memcmp(strip, whole + y * bpl, size_t(lines * bpl))) << options << " at " << y;
            // The id stays non-zero while lines remain: after the strip at 64 there are still 4 to
            // come, after the one at 96 there are none and the job is gone.
            EXPECT_EQ(id != 0, y + 32 < h) << "the last strip releases the job";
        }
    }
}

TEST(Strips, StripAtRestartBoundaryNeedsNoEarlierStrips)
{
    Image img = makePicture(32, 64, 1);
    Bytes s = cjpeg(img, "-grayscale -restart 2B");  // 4 MCUs a row, 2 rows a... every half row
    uint8_t id = 0;
    uint8_t* whole = nullptr;
    int64_t bits, w, h, bpl, xr, yr, status;
    ASSERT_EQ(jpgDecoder(&id, s.data(), &whole, s.size(), 0, 0, 0, &bits, &w, &h, &bpl, &xr, &yr, &status), 0);
    LibraryBuffer wholeOwner(whole);
    int32_t core = 0;
    int64_t b, ww, hh;
    JpgHeaderFacts facts{&b, &ww, &hh, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    // Only parses the headers and opens a core job; no line has been decoded when the strip below
    // is asked for.
    ASSERT_EQ(KZJPGWriteJFIF(&core, s.data(), uint32_t(s.size()), 0, facts), 1);
    Bytes strip(32 * 32);
    ASSERT_EQ(KZJPGJpegDecoderStrip(&core, strip.data(), 8, 0, 32, 32, 32), 1);
    EXPECT_EQ(0, std::memcmp(strip.data(), whole + 32 * 32, strip.size()));
}

NIDATA record()
{
    NIDATA ni{};
    return ni;
}

TEST(Exports, DecoderCallsAndWriteBack)
{
    Image img = makePicture(40, 64, 3);
    Bytes s = cjpeg(img, "-sample 2x2");
    uint64_t size = s.size();
    int64_t status = 0;
    struct Case { uint16_t posY, lines; int64_t msg, status; };
    // A start line without a line count is refused, and so is a count that is no multiple of the
    // 16-line MCU row of 2x2 sampling.
    for (Case c : {Case{16, 0, -4003, -1007}, Case{0, 24, -4003, -1007}}) {
        NIDATA ni = record();
        ni.OutImage.Jpeg.JPEGDecodePosY = c.posY;
        ni.OutImage.Jpeg.JPEGDecodeLines = c.lines;
        void* out = nullptr;
        EXPECT_EQ(JpegDecoder(s.data(), &out, &ni, &size, &status), c.msg);
        EXPECT_EQ(status, c.status);
    }
    // Header only: InImage from the stream, nothing allocated.
    NIDATA ni = record();
    ni.InImage.ScanMode = 0x80;
    EXPECT_EQ(JpegDecoder(s.data(), nullptr, &ni, &size, &status), 0);
    EXPECT_EQ(uint32_t(ni.InImage.Pixel), 40u);
    EXPECT_EQ(uint32_t(ni.InImage.Line), 64u);
    EXPECT_EQ(uint32_t(ni.InImage.BitsPerPixel), 24u);
    // The 0x80 already in ScanMode survives; the colour mode 4 is added beneath it.
    EXPECT_EQ(uint32_t(ni.InImage.ScanMode), 0x84u);
    EXPECT_EQ(uint32_t(ni.OutImage.ImageHeight), 64u);
    // Strips of 32 lines through the record; the last releases the job.
    ni.OutImage.OutMode = kModeRGBPad;
    for (uint16_t y = 0; y < 64; y += 32) {
        ni.OutImage.Jpeg.JPEGDecodePosY = y;
        ni.OutImage.Jpeg.JPEGDecodeLines = 32;
        void* out = nullptr;
        ASSERT_EQ(JpegDecoder(s.data(), &out, &ni, &size, &status), 0);
        FreeMemory(out);
        // 40 pixels of 4 bytes: the line length follows the output mode, although InImage reports
        // 24 bits for the stream.
        EXPECT_EQ(uint32_t(ni.InImage.BytesPerLine), 160u);
        EXPECT_EQ(uint32_t(ni.OutImage.InternalUse) != 0, y == 0);
    }
    // A record without a stream is a valid call that leaves no job open; without a record as well
    // there is nothing to act on and the call is refused.
    EXPECT_EQ(JpegDecoder(nullptr, nullptr, &ni, nullptr, &status), 0);
    EXPECT_EQ(uint32_t(ni.OutImage.InternalUse), 0u);
    EXPECT_EQ(JpegDecoder(nullptr, nullptr, nullptr, nullptr, &status), -4003);
    EXPECT_EQ(status, -1013);
}

TEST(Exports, EncoderChecksAndExifInPlace)
{
    Image img = makePicture(48, 32, 3);
    struct Case { uint8_t mode, bits, compression; int64_t msg, status; };
    // Pad modes name 4-byte pixels: with 24 bits the order would read a byte past the pixel.
    for (Case c : {Case{4, 24, 0, -4003, -1006}, Case{4, 16, 2, -4002, -1014}, Case{1, 1, 2, -4003, -1006},
                   Case{kModePadRGB, 24, 2, -4002, -1006}, Case{kModeRGBPad, 24, 2, -4002, -1006}}) {
        NIDATA ni = record();
        ni.InImage.ScanMode = c.mode;
        ni.InImage.BitsPerPixel = c.bits;
        ni.InImage.Pixel = 48;
        ni.InImage.Line = 32;
        ni.OutImage.Color.Compression = c.compression;
        void* out = nullptr;
        uint64_t size = 0;
        int64_t status = 0;
        EXPECT_EQ(JpegEncoder(img.pixels.data(), &out, &ni, &size, &status), c.msg);
        EXPECT_EQ(status, c.status);
        // A refused call leaves the output pointer null, so there is nothing to free.
        EXPECT_EQ(out, nullptr);
    }
    NIDATA ni = record();
    ni.InImage.ScanMode = 4;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.Pixel = 48;
    ni.InImage.Line = 32;
    ni.InImage.BytesPerLine = 48 * 3;
    ni.OutImage.Color.Compression = 2;
    ni.OutImage.Color.JPEGQuality = 0x0C;
    EXIFInfo exif{};
    std::memset(exif.Software, 'S', sizeof(exif.Software));  // 256 characters, no terminator
    std::strcpy(exif.Artist, "Scan Desk 4");
    void* out = nullptr;
    uint64_t size = 0;
    int64_t status = -1;
    ASSERT_EQ(JpegEncoderEXIF(img.pixels.data(), &out, &ni, &exif, &size, &status), 0);
    LibraryBuffer owner(static_cast<uint8_t*>(out));
    EXPECT_EQ(uint32_t(ni.OutImage.OutMode), 0x84u);
    Bytes stream(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size);
    // The EXIF segment goes between APP0 and the comment, since JFIF wants its APP0 directly
    // behind SOI.
    auto m = markers(stream);
    ASSERT_GE(m.size(), 4u);
    EXPECT_EQ(m[1].first, 0xE0);
    EXPECT_EQ(m[2].first, 0xE1);
    EXPECT_EQ(m[3].first, 0xFE);

    EXIFInfo back{};
    ASSERT_EQ(jpgReadEXIFImageInfo(stream.data(), stream.size(), &back, &status), 0);
    // Built with an explicit length, because a text that fills the field has no terminator to stop
    // at.
    EXPECT_EQ(std::string(back.Software, 256), std::string(256, 'S'));
    EXPECT_STREQ(back.Artist, "Scan Desk 4");
    std::string warnings;
    EXPECT_EQ(djpeg(stream, &warnings).width, 48);
    EXPECT_EQ(warnings, "");

    // Re-inserting replaces the old APP1: the length grows by the difference only.
    EXIFInfo shorter{};
    std::strcpy(shorter.Software, "abc");
    uint8_t* again = nullptr;
    uint64_t againSize = 0;
    ASSERT_EQ(jpgWriteEXIFImageInfo(stream.data(), stream.size(), &again, &againSize, &shorter, &status), 0);
    LibraryBuffer againOwner(again);
    // The old APP1 takes its length plus two marker bytes; the new one is the 40 bytes worked out
    // in ExifSegmentBytes.
    EXPECT_EQ(againSize, stream.size() - uint64_t(m[2].second + 2) + 40);
    EXPECT_EQ(jpgReadEXIFImageInfo(again, againSize, &back, &status), 0);
    EXPECT_STREQ(back.Software, "abc");
    // back still holds the texts of the first read, so an empty Artist shows that reading clears
    // fields the segment lacks.
    EXPECT_STREQ(back.Artist, "");
}

}  // namespace
