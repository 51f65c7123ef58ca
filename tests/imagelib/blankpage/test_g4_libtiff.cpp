// libtiff as the outside check of the Group 4 code: it decodes the TIFF form, and bare
// code wrapped by fax2tiff -4, to the exact input bits; our code size stays within 1 %
// of libtiff's own Group 4 encoder.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "g4_test_pages.h"
#include "imagelib/blankpage/g4_encoder.h"
#include "imagelib/services/allocator.h"
#include "test_programs.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The process id in the name keeps test processes that run at the same time apart, but two objects
// in one process share the directory and the first destroyed removes it for both. So each test
// holds a single Scratch for its whole loop, and every sample overwrites the files of the one
// before.
class Scratch {
public:
    Scratch() : dir_(std::filesystem::temp_directory_path() / ("g4-oracle-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(dir_);
    }
    ~Scratch() { std::filesystem::remove_all(dir_); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a caller opens it again.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// The decoded rows as the library's convention (set bit white), or an empty page.
BitPage DecodeTiff(const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return BitPage(0, 0);
    uint32_t w = 0, h = 0;
    uint16_t photometric = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    BitPage page(w, h);
    Bytes line(TIFFScanlineSize(tif));
    for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif, line.data(), y) < 0) {
            TIFFClose(tif);
            // A width of 0 matches none of the samples, so SamePixels turns a failed read into a
            // plain test failure.
            return BitPage(0, 0);
        }
        for (uint32_t x = 0; x < w; ++x) {
            // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 with mask 0x20.
            const bool bit = line[x / 8] & (0x80 >> (x % 8));
            page.set(x, y, photometric == PHOTOMETRIC_MINISWHITE ? !bit : bit);
        }
    }
    TIFFClose(tif);
    return page;
}

// fax2tiff counts one row more than the code holds; rows beyond b's are not compared
// when extraRows allows them.
bool SamePixels(const BitPage& a, const BitPage& b, bool extraRows = false)
{
    if (a.width != b.width || a.height < b.height || (!extraRows && a.height != b.height)) return false;
    for (uint32_t y = 0; y < b.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x)
            if (a.white(x, y) != b.white(x, y)) return false;
    return true;
}

// Bytes of libtiff's own Group 4 strip of the page.
size_t LibtiffG4Size(const BitPage& page, const std::string& path)
{
    // The strip is written and the file reopened, because the code's length is taken from the
    // strip byte counts in the finished directory; header and tags stay out of the result.
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    // One strip holds the whole page, so the first byte count is the size of all the code.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.height);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    Bytes packed(page.bits);  // libtiff codes a clear bit as white
    for (uint8_t& b : packed) b = uint8_t(~b);
    TIFFWriteEncodedStrip(tif, 0, packed.data(), tmsize_t(packed.size()));
    TIFFClose(tif);
    tif = TIFFOpen(path.c_str(), "r");
    uint64_t* counts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    // The array belongs to the open TIFF handle, so it has to be read before TIFFClose.
    const size_t size = counts ? size_t(counts[0]) : 0;
    TIFFClose(tif);
    return size;
}

// The encoder's block for the page (Compression 1 TIFF, 2 bare) written to path; its
// size from the size bytes, 0 when the encoder failed.
size_t EncodeToFile(const BitPage& page, uint8_t form, const std::string& path)
{
    const uint32_t w = page.width, h = page.height;
    NIDATA ni{};
    ni.OutImage.BW.Compression = form;
    void* out = nullptr;
    // On failure nothing is written and an earlier sample's file may still be at path, so callers
    // check the size before they decode.
    if (SaveBWToG4Tiff(page.bits.data(), &w, &h, uint16_t(page.stride), 300, 300, &ni, &out) != 0) return 0;
    // High, median and low bytes 1, 2 and 3 give 65536 + 512 + 3 = 66051.
    const size_t size = size_t(ni.OutImage.BW.G4SizeHighByte) << 16 | ni.OutImage.BW.G4SizeMedianByte << 8 |
                        ni.OutImage.BW.G4SizeLowByte;
    WriteFile(path, static_cast<uint8_t*>(out), size);
    FreeMemory(out);
    return size;
}

struct Sample {
    std::string name;
    BitPage page;
};

std::vector<Sample> Samples()
{
    std::vector<Sample> s;
    s.push_back({"text", TextLikePage(1200, 400, 3)});
    s.push_back({"halftone 1-pixel dots", HalftonePage(301, 97, 1)});
    s.push_back({"halftone 4-pixel dots", HalftonePage(640, 120, 4)});
    // Each share has its own seed, for example 100 for 0.1.
    for (double share : {0.01, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99})
        s.push_back({"noise " + std::to_string(share), NoisePage(333, 61, share, uint32_t(share * 1000))});
    s.push_back({"1 x 1 white", BitPage(1, 1)});
    BitPage black(1, 1);
    black.set(0, 0, false);
    s.push_back({"1 x 1 black", black});
    BitPage wide(8200, 6);
    // The end column is exclusive. Group 4 make-up codes stop at 2560, so this run must repeat
    // one: 5200 = 2560 + 2560 + 64 + 16. The next rows try the borders: 2624 = 2560 + 64 needs a
    // terminating code of zero, and 2623 = 2560 + 63 uses the longest one.
    wide.blackRun(0, 100, 100 + 5200);
    wide.blackRun(1, 2624, 8200);
    wide.blackRun(2, 0, 2623);
    wide.blackRun(3, 3, 3 + 2560);
    wide.blackRun(4, 7, 8);
    wide.blackRun(5, 0, 8200);
    s.push_back({"8200 wide, long runs", wide});
    return s;
}

TEST(G4Libtiff, TiffFormDecodesToTheInputBits)
{
    Scratch scratch;
    for (const Sample& s : Samples()) {
        const size_t size = EncodeToFile(s.page, 1, scratch.file("ours.tif"));
        // This also keeps the unsigned subtraction of 168 below from wrapping when the encoder
        // returned 0.
        ASSERT_GT(size, 168u) << s.name;
        EXPECT_TRUE(SamePixels(DecodeTiff(scratch.file("ours.tif")), s.page)) << s.name;

        const size_t ours = size - 168;
        const size_t theirs = LibtiffG4Size(s.page, scratch.file("libtiff.tif"));
        // One percent of a short code is less than a byte or two, so up to 200 bytes a fixed
        // difference of 2 is allowed; the two limits meet at about 200.
        if (ours > 200)
            EXPECT_LE(std::abs(double(ours) - double(theirs)), 0.01 * double(theirs)) << s.name;
        else
            EXPECT_LE(std::abs(double(ours) - double(theirs)), 2.0) << s.name;
    }
}

TEST(G4Libtiff, BareCodeThroughFax2tiff)
{
    Scratch scratch;
    for (const Sample& s : Samples()) {
        ASSERT_GT(EncodeToFile(s.page, 2, scratch.file("bare.g4")), 0u) << s.name;
        // Bare code does not carry its width, so the page's own is passed with -X.
        const std::string cmd = std::string(PELVOX_PROGRAM_FAX2TIFF) + " -4 -M -u -X " + std::to_string(s.page.width) + " -o " +
                                scratch.file("wrapped.tif") +
                                " " + scratch.file("bare.g4") + " > /dev/null 2>&1";
        // Stopping here on a failed run keeps the next line from decoding the wrapped.tif of an
        // earlier sample.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << s.name;
        EXPECT_TRUE(SamePixels(DecodeTiff(scratch.file("wrapped.tif")), s.page, true)) << s.name;
    }
}

}  // namespace
