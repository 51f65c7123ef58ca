// The debug TIFF writer and the image dumps: header fields, tight rows, the dump
// conditions, and files that libtiff's tiffinfo reads back with the same pixels.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imagelib/services/result_codes.h"
#include "imagelib/services/tiff_header.h"
#include "imagelib/services/tiff_reader.h"
#include "tests/imagelib/exports/interface_test_support.h"
#include "test_programs.h"

namespace {

// Writes small images through WriteTiff and the dump macros, then checks the files byte by byte,
// through tiffinfo and through the library's own readers. Le32 and TagValue pick fields out of a
// file held as a string, and RunTiffinfo returns the tool's text for searching. The checks rest on
// one layout: a 168-byte header followed by rows without padding. Dumps also depend on shared
// logging state, so LogInto has to set the level and the image bit before a dump is expected.
uint32_t Le32(const std::string& f, size_t at)
{
    // Each char goes through uint8_t because a signed char of 0x80 or more would spread its sign
    // over the higher bytes. The top byte is widened to uint32_t so that the shift by 24 cannot
    // reach an int's sign bit.
    return uint8_t(f[at]) | uint8_t(f[at + 1]) << 8 | uint8_t(f[at + 2]) << 16 |
           uint32_t(uint8_t(f[at + 3])) << 24;
}

// Value of the directory entry with this tag (SHORT values in the low half).
uint32_t TagValue(const std::string& f, uint16_t tag)
{
    // Entries start at 10, after the 8-byte file header and the 2-byte entry count, and (142 - 10)
    // / 12 makes 11 of them. The string must hold at least 142 bytes, so check the size first.
    for (size_t e = 10; e < 142; e += 12)
        if ((uint8_t(f[e]) | uint8_t(f[e + 1]) << 8) == tag) {
            uint16_t type = uint8_t(f[e + 2]);
            return type == 3 && Le32(f, e + 4) == 1 ? (Le32(f, e + 8) & 0xFFFF) : Le32(f, e + 8);
        }
    // Stands for an absent tag and differs from the values the tests expect, so a missing entry
    // fails the comparison.
    return 0xFFFFFFFF;
}

// Standard error is merged in, so the tool's warnings reach the caller's searches, and a non-zero
// exit is marked by a prefix the test looks for. If popen fails the result is empty, and the
// searches for expected text then fail. The path sits in single quotes and must not contain one.
std::string RunTiffinfo(const std::string& path)
{
    std::string out;
    FILE* p = popen((std::string(PELVOX_PROGRAM_TIFFINFO) + " -d '" + path + "' 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    return pclose(p) == 0 ? out : "exit failure:\n" + out;
}

// width and bytesPerLine go in; tiffWidth and rowBytes are what the file must show. A row takes
// the bytes its pixels need but no more than the stride holds, and the width shrinks to match.
struct StrideCase {
    const char* name;
    int32_t width;
    int32_t bytesPerLine;
    uint32_t tiffWidth;
    uint32_t rowBytes;
};

// Takes WithParamInterface rather than TestWithParam, which would bring in a second testing::Test
// base beside the fixture's.
class TiffStrideTest : public LibraryStateTest, public ::testing::WithParamInterface<StrideCase> {};

TEST_P(TiffStrideTest, OneBitRowsAreWrittenTight)
{
    const StrideCase& c = GetParam();
    const int32_t lines = 3;
    std::vector<uint8_t> image(size_t(c.bytesPerLine) * lines);
    // The pattern tells rows and padding apart. With a stride of 128, row 1 starts with 128 * 7
    // mod 256 = 128, while the first padding byte of row 0 is 125 * 7 mod 256 = 107, so copied
    // padding shows.
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7);
    std::string path = folder.file("bw.tif");
    ASSERT_EQ(WriteTiff(image.data(), c.width, lines, c.bytesPerLine, 1, 1, 200, 300, path.c_str()), 0);
    std::string f = folder.read("bw.tif");
    ASSERT_EQ(f.size(), 168u + c.rowBytes * lines);
    // The length is given because the signature ends in a zero byte, which would cut off a plain
    // literal.
    EXPECT_EQ(f.substr(0, 4), std::string("II*\0", 4));
    EXPECT_EQ(TagValue(f, 256), c.tiffWidth);
    // The strip's byte count covers all the rows, so the image is a single strip.
    EXPECT_EQ(TagValue(f, 279), c.rowBytes * lines);
    EXPECT_EQ(TagValue(f, 262), 1u);
    // The numerators of the two resolutions; 200 and 300 differ so that swapped axes would be
    // noticed.
    EXPECT_EQ(Le32(f, 146), 200u);
    EXPECT_EQ(Le32(f, 154), 300u);
    for (int32_t y = 0; y < lines; ++y)
        EXPECT_EQ(0, std::memcmp(f.data() + 168 + y * c.rowBytes, image.data() + y * c.bytesPerLine,
                                 c.rowBytes));
}

// 1000 pixels need 125 bytes of the 128; a stride of 100 holds only 100 * 8 = 800 pixels; 35
// pixels need 5 bytes of the 8.
INSTANTIATE_TEST_SUITE_P(Cases, TiffStrideTest,
                         ::testing::Values(StrideCase{"PaddedStride", 1000, 128, 1000, 125},
                                           StrideCase{"NarrowStride", 1000, 100, 800, 100},
                                           StrideCase{"OddWidth", 35, 8, 35, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryStateTest, TiffWriterRejectsBadArgumentsAndSurvivesUnwritablePaths)
{
    uint8_t pixel[4] = {};
    EXPECT_EQ(WriteTiff(nullptr, 1, 1, 1, 8, 1, 1, 1, folder.file("a.tif").c_str()), SS_BITSUNSUPPORTED);
    EXPECT_EQ(WriteTiff(pixel, 0, 1, 1, 8, 1, 1, 1, folder.file("a.tif").c_str()), SS_BITSUNSUPPORTED);
    EXPECT_EQ(WriteTiff(pixel, 1, -1, 1, 8, 1, 1, 1, folder.file("a.tif").c_str()), SS_BITSUNSUPPORTED);
    EXPECT_EQ(WriteTiff(pixel, 1, 1, 4, 32, 1, 1, 1, folder.file("a.tif").c_str()), SS_NOTSUPPORT);
    EXPECT_EQ(WriteTiff(pixel, 1, 1, 4, 8, 4, 1, 1, folder.file("a.tif").c_str()), SS_NOTSUPPORT);
    // The refused calls above share this name, so none of them may have created the file.
    EXPECT_FALSE(folder.exists("a.tif"));
    LogInto(1);
    // A path that cannot be opened still returns 0, and the failure shows only in the log. A
    // caller cannot learn from the return value that the file exists.
    EXPECT_EQ(WriteTiff(pixel, 1, 1, 1, 8, 1, 1, 1, folder.file("no/such/dir.tif").c_str()), 0);
    EXPECT_NE(Log().find("Save tiff file \"" + folder.file("no/such/dir.tif") + "\" failed."),
              std::string::npos);
}

TEST_F(LibraryStateTest, ImageDumpsNeedTheImageBitAndTheLevel)
{
    uint8_t gray[4 * 2] = {0, 64, 128, 255, 1, 2, 3, 4};
    LogInto(1);
    MDBG_IMG(1, gray, 4, 2, 4, 2, 100, 100, "no_image_bit.tif");
    LogInto(kDebugImages | 1);
    MDBG_IMG(2, gray, 4, 2, 4, 2, 100, 100, "level_too_high.tif");
    MDBG_IMG(1, gray, 2, 1, 8, 8, 100, 100, "kind8.tif");
    MDBG_IMG(1, gray, 4, 2, 0, 2, 100, 100, "no_stride.tif");
    MDBG_IMG(1, gray, 4, 2, 4, 2, 100, 100, "");
    MDBG_IMG(1, gray, 4, 2, 4, 2, 100, 100, "gray.tif");
    for (const char* name : {"no_image_bit.tif", "level_too_high.tif", "kind8.tif", "no_stride.tif"})
        EXPECT_FALSE(folder.exists(name)) << name;
    // The good dump, 8 pixels after the header, shows that the settings do allow dumps and that
    // the missing files come from their own arguments.
    EXPECT_EQ(folder.read("gray.tif").size(), 168u + 8u);

    // Row pointers may come in any order: the second line is listed first and must be first in the
    // file.
    const uint8_t* rows[2] = {gray + 4, gray};
    MDBG_IMGRows(1, rows, 4, 2, 4, 2, 100, 100, "rows.tif");
    std::string f = folder.read("rows.tif");
    ASSERT_EQ(f.size(), 176u);
    EXPECT_EQ(f.substr(168), std::string("\1\2\3\4\0\x40\x80\xff", 8));

    // Three bytes are written as given, with no header or terminator.
    MDBG_RAWLv(1, "raw", 3, "raw.bin");
    EXPECT_EQ(folder.read("raw.bin"), "raw");
}

TEST_F(LibraryStateTest, TiffinfoReadsEveryDumpKindWithItsPixels)
{
    LogInto(kDebugImages | 1);
    const uint8_t bw[2 * 2] = {0xA5, 0x80, 0x3C, 0x00};           // 9 pixels a line
    // The zero after each three pixels is padding and must not appear in the tool's dump.
    const uint8_t gray[3 * 2 + 2] = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};  // stride 4
    uint8_t rgb[2 * 3 * 2];
    for (int i = 0; i < 12; ++i) rgb[i] = uint8_t(0xA0 + i);
    MDBG_IMG(1, bw, 9, 2, 2, 1, 200, 200, "bw.tif");
    MDBG_IMG(1, gray, 3, 2, 4, 2, 300, 150, "gray.tif");
    MDBG_IMG(1, rgb, 2, 2, 6, 4, 600, 600, "rgb.tif");

    struct Expect {
        const char* file;
        const char* geometry;
        const char* data;
    };
    for (const Expect& e : {Expect{"bw.tif", "Image Width: 9 Image Length: 2", "a5 80\n 3c 00"},
                            Expect{"gray.tif", "Image Width: 3 Image Length: 2", "10 20 30\n 40 50 60"},
                            Expect{"rgb.tif", "Image Width: 2 Image Length: 2",
                                   "a0 a1 a2 a3 a4 a5\n a6 a7 a8 a9 aa ab"}}) {
        std::string info = RunTiffinfo(folder.file(e.file));
        SCOPED_TRACE(info);
        EXPECT_EQ(info.find("exit failure"), std::string::npos);
        // Leaving off the first letter matches both "Error" and "error".
        EXPECT_EQ(info.find("rror"), std::string::npos);
        EXPECT_NE(info.find(e.geometry), std::string::npos);
        EXPECT_NE(info.find(e.data), std::string::npos);
    }
}

// What the writer writes, the reader reads back: the record and every row, at each depth
// and at odd widths whose rows end inside a byte.
TEST_F(LibraryStateTest, TiffReaderReadsBackWhatTheWriterWrote)
{
    struct Case {
        int32_t width, lines, bits, samples;
        uint8_t scanMode;
    } const cases[] = {{35, 39, 1, 1, 1}, {41, 35, 8, 1, 2}, {39, 41, 24, 3, 4}};
    for (const Case& c : cases) {
        // Rounds up to whole bytes: 35 bits give 5, 41 gray pixels 41, and 39 colour pixels 117.
        const int32_t bytesPerLine = (c.width * c.bits + 7) / 8;
        std::vector<uint8_t> image(size_t(bytesPerLine) * c.lines);
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 13 + 5);
        if (c.bits == 1)  // the writer leaves the padding bits of a row as they are
            for (int32_t y = 0; y < c.lines; ++y) image[size_t(y + 1) * bytesPerLine - 1] &= 0xE0;
        const std::string path = folder.file("round.tif");
        ASSERT_EQ(WriteTiff(image.data(), c.width, c.lines, bytesPerLine, c.bits, c.samples, 200, 300, path.c_str()), 0);
        NIDATA record{};
        uint8_t* raster = nullptr;
        for (auto read : {ReadTiff, ReadTiff2}) {
            ASSERT_EQ(read(path.c_str(), &record, &raster), 0) << c.bits;
            EXPECT_EQ(record.InImage.Pixel, uint32_t(c.width));
            EXPECT_EQ(record.InImage.Line, uint32_t(c.lines));
            EXPECT_EQ(record.InImage.BitsPerPixel, c.bits);
            EXPECT_EQ(record.InImage.SamplePerPixel, c.samples);
            EXPECT_EQ(record.InImage.ScanMode, c.scanMode);
            EXPECT_EQ(record.InImage.BytesPerLine, uint32_t(bytesPerLine));
            EXPECT_EQ(record.InImage.XRes, 200);
            EXPECT_EQ(record.InImage.YRes, 300);
            EXPECT_EQ(std::vector<uint8_t>(raster, raster + image.size()), image) << c.bits;
            // Each successful read hands over a block, so it is freed before the next reader
            // overwrites the pointer.
            FreeMemory(raster);
        }
    }
}

// Files the reader refuses: compressed, one pixel wide, not a TIFF, missing.
TEST_F(LibraryStateTest, TiffReaderRefusesWhatItCannotRead)
{
    // The 16 extra bytes are the pixels of a 4 by 4 gray image.
    uint8_t header[kTiffHeaderSize + 16] = {};
    const auto write = [&](const char* name, uint16_t compression, uint32_t width) {
        FillTiffHeader(header, {width, 4, 8, 1, compression, 1, 16, 100, 100});
        const std::string path = folder.file(name);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(header, 1, sizeof header, f);
        std::fclose(f);
        return path;
    };
    NIDATA record{};
    uint8_t* raster = nullptr;
    // Compression 4 is Group 4 coding; the next file is uncompressed (1) and differs in its width
    // of 1.
    EXPECT_EQ(ReadTiff(write("g4.tif", 4, 4).c_str(), &record, &raster), -1);
    EXPECT_EQ(ReadTiff(write("narrow.tif", 1, 1).c_str(), &record, &raster), -1);
    header[0] = 'X';
    const std::string path = folder.file("x.tif");
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(header, 1, sizeof header, f);
    std::fclose(f);
    EXPECT_EQ(ReadTiff(path.c_str(), &record, &raster), -1);
    EXPECT_EQ(ReadTiff(folder.file("missing.tif").c_str(), &record, &raster), -1);
    // The refused reads left the pointer null, so there is nothing to free.
    EXPECT_EQ(raster, nullptr);
}

}  // namespace
