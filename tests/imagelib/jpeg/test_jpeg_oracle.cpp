// Outside checks: streams written by libjpeg-turbo's cjpeg and jpegtran decode to
// djpeg's pixels, and every stream the encoder writes decodes with djpeg without
// warnings. djpeg runs with the fast integer IDCT (the same AAN method) and box
// up-sampling; its colour conversion rounds where ours truncates, so colour pixels may
// differ by a few levels.
#include "imagelib/jpeg/jpg_interface.h"
#include "tests/imagelib/jpeg/jpeg_test_support.h"

#include <gtest/gtest.h>

using namespace jpegtest;

namespace {

// Compares the codec with libjpeg's tools in both directions. CjpegStreams makes a stream with
// cjpeg, optionally recodes it with jpegtran, and holds decodeWhole's pixels against djpeg's.
// EncoderStreams lays a picture out in one of the raster orders, encodes it, and has djpeg and
// then decodeWhole read the result. A third test checks that unsupported coding processes are
// refused without pixels. The steps run through files and outside programs, so the tools must be
// present.
struct Decoded {
    int64_t msg = 0, status = 0, bits = 0, width = 0, height = 0, bpl = 0;
    Bytes pixels;
};

// Decodes in one call, copies the raster and frees it. If no raster came back the pixels stay
// empty, which the refusal test relies on. Since the call covers every line, the job must already
// be closed on return.
Decoded decodeWhole(const Bytes& stream, int64_t seq = 1)
{
    Decoded d;
    uint8_t id = 0;
    uint8_t* raster = nullptr;
    int64_t xres, yres;
    d.msg = jpgDecoder(&id, stream.data(), &raster, stream.size(), 0, 0, seq, &d.bits, &d.width, &d.height,
                       &d.bpl, &xres, &yres, &d.status);
    LibraryBuffer owner(raster);
    if (raster) d.pixels.assign(raster, raster + d.bpl * d.height);
    EXPECT_EQ(id, 0) << "a whole-image decode releases its job";
    return d;
}

struct OracleCase {
    const char* name;
    // outChannels is what the decoder must report, and differs from channels where jpegtran drops
    // the colour.
    int width, height, channels, outChannels;
    const char* cjpegOptions;
    const char* jpegtranOptions;  // applied to the cjpeg output when not empty
    int tolerance;
};

class CjpegStreams : public ::testing::TestWithParam<OracleCase> {};

TEST_P(CjpegStreams, DecodeToDjpegPixels)
{
    const OracleCase& c = GetParam();
    Image img = makePicture(c.width, c.height, c.channels);
    Bytes stream = cjpeg(img, c.cjpegOptions);
    ASSERT_FALSE(stream.empty());
    // jpegtran works on the coefficients without requantising them, so it adds Huffman tables and
    // restart layouts that cjpeg did not write itself.
    if (*c.jpegtranOptions) {
        writeFile(tempDir() + "/t_in.jpg", stream);
        ASSERT_EQ(run(std::string(PELVOX_PROGRAM_JPEGTRAN) + " " + c.jpegtranOptions + " -outfile " + tempDir() + "/t_out.jpg " +
                      tempDir() + "/t_in.jpg"), 0);
        stream = readFile(tempDir() + "/t_out.jpg");
    }
    Image reference = djpeg(stream);
    ASSERT_EQ(reference.width, c.width);

    Decoded d = decodeWhole(stream);
    ASSERT_EQ(d.msg, 0);
    ASSERT_EQ(d.status, 0);
    ASSERT_EQ(d.width, c.width);
    ASSERT_EQ(d.height, c.height);
    ASSERT_EQ(d.bits, 8 * c.outChannels);
    // Must hold before the comparison, which reads this many bytes from both buffers.
    ASSERT_EQ(d.pixels.size(), reference.pixels.size());
    EXPECT_LE(maxDifference(d.pixels.data(), reference.pixels.data(), d.pixels.size()), c.tolerance);
}

// Odd sizes leave partial MCUs: 35 x 39 with 2x2 sampling takes 3 by 3 MCUs, the last ones showing
// 3 columns and 7 lines. RestartOddInterval has 5 MCUs a row but a marker every 3, so markers fall
// inside rows. Gray output may differ by 1 level, colour by 3.
INSTANTIATE_TEST_SUITE_P(
    Libjpeg, CjpegStreams,
    ::testing::Values(
        OracleCase{"Gray", 64, 48, 1, 1, "-grayscale -quality 85", "", 1},
        OracleCase{"GrayOdd", 35, 39, 1, 1, "-grayscale -quality 90", "", 1},
        OracleCase{"Colour444", 48, 40, 3, 3, "-sample 1x1 -quality 90", "", 3},
        OracleCase{"Colour422", 64, 32, 3, 3, "-sample 2x1", "", 3},
        OracleCase{"Colour440", 40, 64, 3, 3, "-sample 1x2", "", 3},
        OracleCase{"Colour420Odd", 35, 39, 3, 3, "-sample 2x2", "", 3},
        OracleCase{"Colour420Odd2", 41, 35, 3, 3, "-sample 2x2 -quality 95", "", 3},
        OracleCase{"RestartEveryMcu", 39, 41, 3, 3, "-sample 2x2 -restart 1B", "", 3},
        OracleCase{"RestartRows", 100, 70, 1, 1, "-grayscale -restart 1", "", 1},
        OracleCase{"RestartOddInterval", 70, 50, 3, 3, "-sample 2x1 -restart 3B", "", 3},
        OracleCase{"Optimised", 64, 64, 3, 3, "-optimize -quality 97", "", 3},
        OracleCase{"JpegtranOptimisedRestarts", 57, 33, 3, 3, "-sample 2x2", "-optimize -restart 2B", 3},
        OracleCase{"JpegtranGray", 50, 50, 3, 1, "-quality 80", "-grayscale", 1},
        OracleCase{"Tiny", 1, 1, 3, 3, "", "", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CjpegStreamsRefused, ProgressiveAndArithmeticAreNotSupported)
{
    Image img = makePicture(32, 32, 3);
    for (const char* options : {"-progressive", "-arithmetic"}) {
        Bytes stream = cjpeg(img, options);
        ASSERT_FALSE(stream.empty());
        Decoded d = decodeWhole(stream);
        // The message for an unsupported format, not the one for a damaged stream.
        EXPECT_EQ(d.msg, -4002) << options;
        EXPECT_EQ(d.status, -1007) << options;
        EXPECT_TRUE(d.pixels.empty()) << options;
    }
}

struct EncodeCase {
    const char* name;
    int width, height, bits;
    int64_t quality;  // quality step in bits 0-3, sampling in bits 4-6
    // Channel order: 1 and 2 begin with red, 3 and 4 with blue, 5 with the pad byte. 0 is red
    // first too, but with 24 bits the colours are stored untransformed.
    int64_t seq;
    int64_t compact;
};

class EncoderStreams : public ::testing::TestWithParam<EncodeCase> {};

// The RGB (or gray) picture laid out in the raster order of the case.
Bytes rasterOf(const Image& img, const EncodeCase& c)
{
    if (c.bits == 8) return img.pixels;
    const size_t n = size_t(c.bits / 8);
    // Byte position of red, green and blue within a pixel, by channel order. With order 3 and
    // 3-byte pixels, the red of pixel 1 goes to byte 3 * 1 + 2 = 5.
    static const int kPos[6][3] = {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {2, 1, 0}, {2, 1, 0}, {1, 2, 3}};
    // The fill stays behind only in the fourth byte of 32-bit pixels. It is not zero, so an
    // encoder that took it for a colour would shift the picture visibly.
    Bytes raster(img.pixels.size() / 3 * n, 0x5A);
    for (size_t p = 0; p < img.pixels.size() / 3; ++p)
        for (int k = 0; k < 3; ++k) raster[n * p + size_t(kPos[c.seq][k])] = img.pixels[3 * p + size_t(k)];
    return raster;
}

TEST_P(EncoderStreams, DecodeWithDjpegWithoutWarnings)
{
    const EncodeCase& c = GetParam();
    const int n = c.bits / 8;
    Image img = makePicture(c.width, c.height, n == 1 ? 1 : 3, 7);
    Bytes raster = rasterOf(img, c);
    uint8_t* stream = nullptr;
    uint64_t size = 0;
    int64_t status = -1;
    ASSERT_EQ(jpgEncoder(raster.data(), &stream, c.compact, c.quality, c.bits, c.seq, c.width, c.height,
                         int64_t(c.width) * n, 300, 200, &size, &status), 0);
    LibraryBuffer owner(stream);
    EXPECT_EQ(status, 0);
    Bytes jpeg(stream, stream + size);

    std::string warnings;
    Image decoded = djpeg(jpeg, &warnings);
    // djpeg can recover from a faulty stream and still give a picture, so the warnings are checked
    // apart from the pixels.
    EXPECT_EQ(warnings, "");
    ASSERT_EQ(decoded.width, c.width);
    ASSERT_EQ(decoded.height, c.height);
    // A loose bound: the picture's noise is coded at the case's quality (cjpeg's own
    // error on this picture with 2x1 chroma at quality 92 is about 6 levels).
    double sum = 0;
    // Mean absolute error per sample against the source picture, not the largest one, because
    // single noisy samples may be far off.
    for (size_t i = 0; i < img.pixels.size(); ++i) sum += std::abs(int(img.pixels[i]) - int(decoded.pixels[i]));
    const int step = int(c.quality & 15);
    // The bound follows the step alone, without the sampling bits: 0x2F is step 15 and must stay
    // below 8 levels, 0x1C is step 12 and gets 12, and step 0 gets 40.
    EXPECT_LT(sum / double(img.pixels.size()), step == 0 ? 40.0 : step >= 14 ? 8.0 : 12.0);

    // And our own decoder reads it back as djpeg does.
    Decoded own = decodeWhole(jpeg);
    ASSERT_EQ(own.msg, 0);
    // Both decoders read the same stream, so the coding loss cancels out and the tight tolerances
    // of the cjpeg cases apply.
    EXPECT_LE(maxDifference(own.pixels.data(), decoded.pixels.data(), decoded.pixels.size()), c.bits == 8 ? 1 : 3);
}

// Between them the cases use both ends of the quality steps, all four sampling codes, 8, 24 and
// 32-bit pixels and sizes that do not fill their MCUs.
INSTANTIATE_TEST_SUITE_P(
    Encoder, EncoderStreams,
    ::testing::Values(EncodeCase{"Gray1000", 1000, 1000, 8, 0x0A, 0, 0},
                      EncodeCase{"GrayOddCompact", 35, 39, 8, 0x05, 0, 1},
                      EncodeCase{"Rgb422", 64, 48, 24, 0x0E, 1, 0},
                      EncodeCase{"Bgr440Odd", 41, 35, 24, 0x1C, 3, 0},
                      EncodeCase{"RgbPad420Odd", 39, 41, 32, 0x2F, 2, 0},
                      EncodeCase{"PadRgb422", 17, 20, 32, 0x3A, 5, 0},
                      EncodeCase{"AdobeUntransformed", 40, 24, 24, 0x0C, 0, 0},
                      EncodeCase{"QualityZero", 33, 17, 24, 0x00, 1, 0},
                      EncodeCase{"TopQualityNoise", 64, 64, 8, 0x0F, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
