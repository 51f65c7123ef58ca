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
    uint64_t h = 0xcbf29ce484222325ull;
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
    {"gray_35x39_q72", "page", 35, 39, 1, 0, 0x0A, 0, 0xb5a051e221129b79ull},
    {"gray_257x130_q98", "page", 257, 130, 1, 0, 0x0F, 1, 0xeea1c2acc5775ba5ull},
    {"gray_64x48_q20", "page", 64, 48, 1, 0, 0x00, 0, 0x3f7f8980b43da558ull},
    {"gray_noise_203x61_q98", "noise", 203, 61, 1, 0, 0x0F, 0, 0xe0f66e7687a6a504ull},
    {"rgb_41x35_2x1_q72", "page", 41, 35, 3, 1, 0x0A, 0, 0xea97bafad74dee02ull},
    {"rgb_39x41_1x2_q51", "page", 39, 41, 3, 1, 0x15, 0, 0xbfa2a3f166110418ull},
    {"rgb_100x67_2x2_q40", "page", 100, 67, 3, 1, 0x23, 1, 0xbf5f76c0fa1fd4a4ull},
    {"rgb_33x17_sampling3_q98", "page", 33, 17, 3, 1, 0x3F, 0, 0x24a93fc6ab6b9c2dull},
    {"bgr_57x23_2x1_q85", "page", 57, 23, 3, 3, 0x0C, 0, 0xbf214b07cdb53ccfull},
    {"adobe_rgb_41x35_q72", "page", 41, 35, 3, 0, 0x0A, 0, 0x6c68911bbe88c741ull},
    {"rgbx_45x20_2x2_q72", "page", 45, 20, 4, 2, 0x2A, 0, 0xcb1bb37e8400065aull},
    {"bgrx_31x33_2x1_q72", "page", 31, 33, 4, 4, 0x0A, 0, 0x18abf805cfe5d878ull},
    {"xrgb_26x18_1x2_q93", "page", 26, 18, 4, 5, 0x1E, 0, 0x3046bee994769d0cull},
    {"rgb_noise_130x40_2x1_q98", "noise", 130, 40, 3, 1, 0x0F, 0, 0x06b74b994a8309f2ull},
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
// "name@cutN" keeps the first N per cent of the stream: a scan that ends early.
Bytes sourceStream(const std::string& source)
{
    std::string name = source;
    size_t cut = 0;
    if (size_t at = source.find("@cut"); at != std::string::npos) {
        name = source.substr(0, at);
        cut = size_t(std::stoul(source.substr(at + 4)));
    }
    Bytes s;
    if (name.find(".jpg") != std::string::npos) s = readFile(std::string(VELTRO_JPEG_GOLDEN_DIR "/") + name);
    for (const EncodeCase& c : kEncodeCases)
        if (name == c.name) s = encodeWhole(c, encodeInput(c));
    if (s.empty()) ADD_FAILURE() << "no source " << source;
    if (cut) s.resize(s.size() * cut / 100);
    return s;
}

struct DecodeCase {
    const char* name;
    const char* source;
    int seq;
    uint64_t golden;
};

const DecodeCase kDecodeCases[] = {
    {"gray_odd", "gray_35x39_q72", 0, 0xb9ef9832730485f2ull},
    {"gray_q98", "gray_257x130_q98", 0, 0xc73018f7d4128bcdull},
    {"gray_noise", "gray_noise_203x61_q98", 0, 0x2054528dcac5a459ull},
    {"rgb_2x1", "rgb_41x35_2x1_q72", 1, 0x6888fb4d2f8b98e8ull},
    {"rgb_1x2", "rgb_39x41_1x2_q51", 1, 0xa8ae03cb497d04aeull},
    {"rgb_2x2", "rgb_100x67_2x2_q40", 1, 0xb73f8112ace9aa92ull},
    {"bgr_2x2", "rgb_100x67_2x2_q40", 3, 0xb4e005272f7d9aeaull},
    {"rgbx_2x2", "rgb_100x67_2x2_q40", 2, 0xbb3b75b7e7ba4631ull},
    {"bgrx_2x1", "rgb_41x35_2x1_q72", 4, 0x4776bca2d1974487ull},
    {"xrgb_1x2", "rgb_39x41_1x2_q51", 5, 0xa8d5aba54a1f3881ull},
    {"adobe_rgb", "adobe_rgb_41x35_q72", 1, 0x98b13b05c9a7ef41ull},
    {"adobe_bgrx", "adobe_rgb_41x35_q72", 4, 0x554dd3b93cb6fbacull},
    {"rgb_noise", "rgb_noise_130x40_2x1_q98", 1, 0xa51b430785629da0ull},
    {"rgbx_truncated", "rgb_100x67_2x2_q40@cut60", 2, 0xa25b764fe30e48d6ull},
    {"restart_420_truncated", "restart_rows_420.jpg@cut70", 4, 0x041a45b7b9196f68ull},
    {"rgb_truncated", "rgb_100x67_2x2_q40@cut60", 1, 0xb7936eb98e6531aeull},
    {"gray_truncated", "gray_257x130_q98@cut45", 0, 0x6e342a1a4e714680ull},
    {"restart_rows_420", "restart_rows_420.jpg", 1, 0x4ae0c2fc7462ab82ull},
    {"restart_blocks_444", "restart_blocks_444_optimised.jpg", 3, 0x7a92a35d66a0d782ull},
    {"restart_blocks_440", "restart_blocks_440.jpg", 2, 0x1a5389e74dd338b7ull},
    {"restart_blocks_gray", "restart_blocks_gray_optimised.jpg", 0, 0x02cd2b42c3c05647ull},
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

// Strips from line 16 on, the first never asked for: segments that began above it are
// read from where they stand, whatever that gives, and must go on giving it.
TEST(GoldenDecodeFromTheMiddle, RasterBitsUnchanged)
{
    struct Case {
        const char* source;
        int bitsPerPixel, seq;
        uint64_t golden;
    };
    for (const Case& c : {Case{"restart_blocks_444_optimised.jpg", 32, 2, 0xce809beea59d8c4cull},
                          Case{"restart_rows_420.jpg", 24, 1, 0xb257d35a2ab8a1d2ull}, Case{"gray_257x130_q98", 8, 0, 0x03c48b9fa61e9d29ull}}) {
        const Bytes s = sourceStream(c.source);
        int64_t bits = 0, width = 0, height = 0;
        JpgHeaderFacts facts{&bits, &width, &height, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        int32_t id = 0;
        ASSERT_EQ(KZJPGWriteJFIF(&id, s.data(), uint32_t(s.size()), 0, facts), 1);
        const int32_t bpl = int32_t(width) * c.bitsPerPixel / 8;
        Bytes raster(size_t(bpl) * size_t(height), 0xA5);
        for (int32_t y = 16; y < height; y += 16)
            KZJPGJpegDecoderStrip(&id, raster.data() + size_t(y) * bpl, c.bitsPerPixel, c.seq, y,
                                  std::min<int32_t>(16, int32_t(height) - y), bpl);
        EXPECT_EQ(hex(fnv1a(raster.data(), raster.size())), hex(c.golden)) << c.source;
        KZJPGResetJpeg(&id);
    }
}

}  // namespace
