// Golden checksums of the codec's output: encoded streams and decoded rasters must stay
// bit for bit what they are, whatever the code underneath does to get there. Each case
// runs whole and in strips; both must give the one recorded checksum.
#include "imagelib/jpeg/jpg_interface.h"
#include "imagelib/jpeg/jpg_jobs.h"
#include "tests/imagelib/jpeg/jpeg_test_support.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstring>
#include <map>
#include <string>

using namespace jpegtest;

namespace {

uint64_t fnv1a(const uint8_t* data, size_t n)
{
    uint64_t h = 0x0ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
    return h;
}

std::string hex(uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof(text), "0x%016" PRIx64, v);
    return text;
}

// Pictures of the cases: the page-like one, and one of hard black and white pixels
// whose coefficients reach the largest values and the longest codes.
Image picture(const std::string& kind, int width, int height, int channels)
{
    if (kind == "page") return makePicture(width, height, channels, uint32_t(width * 31 + height));
    Image img{width, height, channels, Bytes(size_t(width) * height * channels)};
    uint32_t s = 99;
    for (uint8_t& b : img.pixels) {
        s = s * 1664525u + 1013904223u;
        b = (s >> 31) ? 255 : 0;
    }
    return img;
}

// Input bytes per pixel with the channel-sequence code: gray 1, codes 0, 1, 3 take 3
// bytes, codes 2, 4, 5 take 4 (the fourth byte carries noise the encoder must ignore).
Image withLayout(const Image& rgb, int bytesPerPixel)
{
    if (bytesPerPixel != 4) return rgb;
    Image out{rgb.width, rgb.height, 4, Bytes(size_t(rgb.width) * rgb.height * 4)};
    for (size_t p = 0; p < size_t(rgb.width) * rgb.height; ++p) {
        std::memcpy(&out.pixels[4 * p], &rgb.pixels[3 * p], 3);
        out.pixels[4 * p + 3] = uint8_t(p * 37);
    }
    return out;
}

struct EncodeCase {
    const char* name;
    const char* kind;
    int width, height, bytesPerPixel, seq;
    int64_t qualityByte;  // bits 0-3 quality step, 4-6 sampling
    int compact;
    uint64_t golden;
};

const EncodeCase kEncodeCases[] = {
    {"gray_35x39_q72", "page", 35, 39, 1, 0, 0x0A, 0, 0x12161552b8add540ull},
    {"gray_257x130_q98", "page", 257, 130, 1, 0, 0x0F, 1, 0x1e165eddc641fe90ull},
    {"gray_64x48_q20", "page", 64, 48, 1, 0, 0x00, 0, 0x76388b3269c7ceb5ull},
    {"gray_noise_203x61_q98", "noise", 203, 61, 1, 0, 0x0F, 0, 0x27702e6d3de92d49ull},
    {"rgb_41x35_2x1_q72", "page", 41, 35, 3, 1, 0x0A, 0, 0x23b76ae0365edc51ull},
    {"rgb_39x41_1x2_q51", "page", 39, 41, 3, 1, 0x15, 0, 0x51837276af466ddbull},
    {"rgb_100x67_2x2_q40", "page", 100, 67, 3, 1, 0x23, 1, 0x85a2ed6a34a71881ull},
    {"rgb_33x17_sampling3_q98", "page", 33, 17, 3, 1, 0x3F, 0, 0x6fcfdfb2978a1d3cull},
    {"bgr_57x23_2x1_q85", "page", 57, 23, 3, 3, 0x0C, 0, 0x6b08b85c8bcb18c0ull},
    {"adobe_rgb_41x35_q72", "page", 41, 35, 3, 0, 0x0A, 0, 0x54658292b709ef20ull},
    {"rgbx_45x20_2x2_q72", "page", 45, 20, 4, 2, 0x2A, 0, 0xc6f0a11110f1399dull},
    {"bgrx_31x33_2x1_q72", "page", 31, 33, 4, 4, 0x0A, 0, 0x10d2d439b82bccb1ull},
    {"xrgb_26x18_1x2_q93", "page", 26, 18, 4, 5, 0x1E, 0, 0xd8a733440d964b1full},
    {"rgb_noise_130x40_2x1_q98", "noise", 130, 40, 3, 1, 0x0F, 0, 0x6c4ec3cc41596c19ull},
};

Image encodeInput(const EncodeCase& c)
{
    return withLayout(picture(c.kind, c.width, c.height, c.bytesPerPixel == 1 ? 1 : 3), c.bytesPerPixel);
}

Bytes encodeWhole(const EncodeCase& c, const Image& img)
{
    uint8_t* stream = nullptr;
    uint64_t size = 0;
    int64_t status = 0;
    EXPECT_EQ(jpgEncoder(img.pixels.data(), &stream, c.compact, c.qualityByte, 8 * c.bytesPerPixel, c.seq, c.width,
                         c.height, int64_t(c.width) * c.bytesPerPixel, 300, 300, &size, &status), 0);
    Bytes out(stream, stream + size);
    FreeMemory(stream);
    return out;
}

// The same stream delivered through the job layer in calls of `lines` lines.
Bytes encodeInStrips(const EncodeCase& c, const Image& img, int lines)
{
    static const int32_t kSampling[4] = {0x20, 0x10, 0x30, 0x20};
    const int32_t quality = 20 + (78 * int32_t(c.qualityByte & 15)) / 15;
    const int32_t bpl = c.width * c.bytesPerPixel;
    int32_t id = 0;
    EXPECT_EQ(KZJPGJpegEncoder(&id, c.compact, kSampling[(c.qualityByte >> 4) & 3], quality, 8 * c.bytesPerPixel,
                               c.seq, c.width, c.height, 300, 300), 1);
    uint32_t size = 0;
    for (int y = 0; y < c.height; y += lines)
        EXPECT_EQ(KZJPGWriteStrip(&id, img.pixels.data() + size_t(y) * bpl, y, std::min(lines, c.height - y), bpl,
                                  &size), 1);
    Bytes out(size);
    EXPECT_EQ(KZJPGReadJFIF(&id, out.data(), out.size()), 1);
    return out;
}

class GoldenEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(GoldenEncode, StreamBitsUnchanged)
{
    const EncodeCase& c = GetParam();
    const Image img = encodeInput(c);
    const Bytes whole = encodeWhole(c, img);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(hex(fnv1a(whole.data(), whole.size())), hex(c.golden)) << c.name;
    for (int lines : {16, 48}) {
        const Bytes strips = encodeInStrips(c, img, lines);
        EXPECT_EQ(hex(fnv1a(strips.data(), strips.size())), hex(c.golden)) << c.name << " in strips of " << lines;
    }
}

INSTANTIATE_TEST_SUITE_P(Codec, GoldenEncode, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Streams to decode: the encoder's own (by case name) and cjpeg-made fixtures with
// restart intervals and optimised tables (by file name).
Bytes sourceStream(const std::string& source)
{
    if (source.find(".jpg") != std::string::npos) return readFile(std::string(VELTRO_JPEG_GOLDEN_DIR "/") + source);
    std::string name = source;
    size_t cut = 0;
    if (size_t at = source.find("@cut"); at != std::string::npos) {
        name = source.substr(0, at);
        cut = size_t(std::stoul(source.substr(at + 4)));
    }
    for (const EncodeCase& c : kEncodeCases)
        if (name == c.name) {
            Bytes s = encodeWhole(c, encodeInput(c));
            if (cut) s.resize(s.size() * cut / 100);  // a scan that ends early
            return s;
        }
    ADD_FAILURE() << "no source " << source;
    return {};
}

struct DecodeCase {
    const char* name;
    const char* source;
    int seq;
    uint64_t golden;
};

const DecodeCase kDecodeCases[] = {
    {"gray_odd", "gray_35x39_q72", 0, 0x5a240dfb43025659ull},
    {"gray_q98", "gray_257x130_q98", 0, 0xf5d670c1f4c1dbe8ull},
    {"gray_noise", "gray_noise_203x61_q98", 0, 0x5a3d2aab86bfe2eeull},
    {"rgb_2x1", "rgb_41x35_2x1_q72", 1, 0x9759d4c3d0ac3477ull},
    {"rgb_1x2", "rgb_39x41_1x2_q51", 1, 0x1d212a04ffb13009ull},
    {"rgb_2x2", "rgb_100x67_2x2_q40", 1, 0xd7ee09957d5a17c3ull},
    {"bgr_2x2", "rgb_100x67_2x2_q40", 3, 0x08424bdb7e0978a3ull},
    {"rgbx_2x2", "rgb_100x67_2x2_q40", 2, 0xabfd867ffd91060cull},
    {"bgrx_2x1", "rgb_41x35_2x1_q72", 4, 0xd8ebd42b74f1e5f6ull},
    {"xrgb_1x2", "rgb_39x41_1x2_q51", 5, 0x1dab5583ef25c470ull},
    {"adobe_rgb", "adobe_rgb_41x35_q72", 1, 0xaa5e28a9b3c1b726ull},
    {"adobe_bgrx", "adobe_rgb_41x35_q72", 4, 0xdcfdf42a013e60f9ull},
    {"rgb_noise", "rgb_noise_130x40_2x1_q98", 1, 0xd206a124a22f9675ull},
    {"rgb_truncated", "rgb_100x67_2x2_q40@cut60", 1, 0x94e019eef694db3bull},
    {"gray_truncated", "gray_257x130_q98@cut45", 0, 0x05db5eb85b3ab4c1ull},
    {"restart_rows_420", "restart_rows_420.jpg", 1, 0xb26c5bad63a4659dull},
    {"restart_blocks_444", "restart_blocks_444_optimised.jpg", 3, 0x9beefab451a55b6bull},
    {"restart_blocks_440", "restart_blocks_440.jpg", 2, 0xaab9c9f9201e08feull},
    {"restart_blocks_gray", "restart_blocks_gray_optimised.jpg", 0, 0xbdb7711c80465810ull},
};

struct Raster {
    Bytes pixels;
    int64_t bytesPerLine = 0;
    int64_t height = 0;
};

// Decodes into a raster first filled with 0xA5, so bytes the decoder leaves alone are
// part of the checksum too. lines 0: one whole-image call.
Raster decode(const Bytes& s, int seq, int lines)
{
    int64_t bits = 0, width = 0, height = 0, bpl = 0, xr = 0, yr = 0, status = 0;
    EXPECT_GE(jpgGetJFIFImageInfo(s.data(), s.size(), &bits, &width, &height, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, &status), 0);
    const int64_t outBits = bits == 8 ? 8 : (seq == 2 || seq == 4 || seq == 5) ? 32 : 24;
    Raster r;
    r.bytesPerLine = (outBits * width + 7) / 8;
    r.height = height;
    r.pixels.assign(size_t(r.bytesPerLine * height), 0xA5);
    uint8_t id = 0;
    const int64_t step = lines == 0 ? height : lines;
    for (int64_t y = 0; y < height; y += step) {
        uint8_t* out = r.pixels.data() + y * r.bytesPerLine;
        EXPECT_GE(jpgDecoder(&id, s.data(), &out, s.size(), y, lines, seq, &bits, &width, &height, &bpl, &xr, &yr,
                             &status), 0);
        EXPECT_EQ(bpl, r.bytesPerLine);
    }
    EXPECT_EQ(id, 0);  // the last strip releases the job
    return r;
}

class GoldenDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(GoldenDecode, RasterBitsUnchanged)
{
    const DecodeCase& c = GetParam();
    const Bytes s = sourceStream(c.source);
    ASSERT_FALSE(s.empty());
    // A damaged scan ends the job at its first strip, so it is decoded whole only.
    const bool damaged = std::string(c.source).find("@cut") != std::string::npos;
    for (int lines : {0, 16, 32}) {
        if (damaged && lines) break;
        const Raster r = decode(s, c.seq, lines);
        EXPECT_EQ(hex(fnv1a(r.pixels.data(), r.pixels.size())), hex(c.golden)) << c.name << " in strips of " << lines;
    }
}

INSTANTIATE_TEST_SUITE_P(Codec, GoldenDecode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
