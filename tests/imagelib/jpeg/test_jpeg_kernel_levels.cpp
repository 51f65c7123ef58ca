// Every SIMD level the processor has gives the bytes of the plain path: the line kernels
// on lengths around the vector widths, the inverse DCT's methods, the forward DCT's
// quotients and block coding, and whole encodes and decodes of odd sizes.
#include "imagelib/jpeg/jpg_decoder.h"
#include "imagelib/jpeg/jpg_decoder_idct.h"
#include "imagelib/jpeg/jpg_encoder_block.h"
#include "imagelib/jpeg/jpg_tables.h"
#include "imagelib/jpeg/jpg_interface.h"
#include "imagelib/jpeg/jpg_line_kernels.h"
#include "jpeg_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace jpegtest;

namespace {

// Runs `run` at the plain level and at every higher level available, restoring the
// processor's level afterwards.
void atEveryLevel(const std::function<void(int level)>& run)
{
    const JpgKernelLevel available = jpgKernelLevelAvailable();
    for (int level = int(JpgKernelLevel::Plain); level <= int(available); ++level) {
        jpgSetKernelLevel(JpgKernelLevel(level));
        run(level);
    }
    jpgSetKernelLevel(available);
}

// Expects the same bytes from `produce` at every level as at the plain one.
void expectSameAtEveryLevel(const std::function<Bytes()>& produce, const std::string& what)
{
    Bytes plain;
    atEveryLevel([&](int level) {
        if (level == int(JpgKernelLevel::Plain))
            plain = produce();
        else
            EXPECT_EQ(produce(), plain) << what << " at level " << level;
    });
}

Bytes noise(size_t n, uint32_t salt)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        salt = salt * 1664525u + 1013904223u;
        b[i] = uint8_t(salt >> 24);
    }
    return b;
}

// The fast integer inverse DCT written out plainly in 64 bits, as the published AAN flow
// graph with 8-bit constants has it: the samples every method of the decoder must give.
void referenceInverseDct(const int32_t* coef, const int32_t* q, uint8_t* out, int64_t stride)
{
    auto pass = [](int64_t* v, int step) {
        auto m = [](int64_t x, int64_t c) { return x * c >> 8; };
        int64_t x[8];
        for (int i = 0; i < 8; ++i) x[i] = v[i * step];
        const int64_t e0 = x[0] + x[4], e1 = x[0] - x[4], e3 = x[2] + x[6], e2 = m(x[2] - x[6], 362) - e3;
        const int64_t z13 = x[5] + x[3], z10 = x[5] - x[3], z11 = x[1] + x[7], z12 = x[1] - x[7];
        const int64_t z5 = m(z10 + z12, 473);
        const int64_t o7 = z11 + z13, o6 = m(z10, -669) + z5 - o7, o5 = m(z11 - z13, 362) - o6;
        const int64_t o4 = m(z12, 277) - z5 + o5;
        const int64_t a[8] = {e0 + e3 + o7, e1 + e2 + o6, e1 - e2 + o5, e0 - e3 - o4,
                              e0 - e3 + o4, e1 - e2 - o5, e1 + e2 - o6, e0 + e3 - o7};
        for (int i = 0; i < 8; ++i) v[i * step] = a[i];
    };
    int64_t w[64];
    for (int i = 0; i < 64; ++i) w[i] = int64_t(coef[i]) * q[i];
    for (int c = 0; c < 8; ++c) pass(w + c, 8);
    for (int r = 0; r < 8; ++r) pass(w + 8 * r, 1);
    for (int i = 0; i < 64; ++i) {
        const int64_t v = (w[i] >> 5) + 128;
        out[stride * (i / 8) + i % 8] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

// The block's samples, written with `stride` into a raster whose other bytes must stay,
// at every level equal the reference's; false (with a note) where they do not.
bool givesReferenceSamples(const int32_t* coef, const int32_t* q, const uint8_t* written, int count,
                           int64_t stride, const std::string& what)
{
    const size_t size = size_t(stride) * 8 + 3;
    Bytes expected(size, 0xAA);
    referenceInverseDct(coef, q, expected.data(), stride);
    bool same = true;
    atEveryLevel([&](int level) {
        Bytes out(size, 0xAA);
        jpgInverseDctBlock(coef, q, written, count, out.data(), stride);
        if (out != expected) {
            ADD_FAILURE() << what << " at level " << level;
            same = false;
        }
    });
    return same;
}

// Blocks of samples 0 and 255 following the signs of each cosine pair of the transform,
// either way round: each drives its coefficient to the largest magnitude, where the
// forward DCT's values are largest. Also flat blocks of either extreme and noise.
std::vector<Bytes> extremeBlocks()
{
    std::vector<Bytes> blocks;
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            for (bool flip : {false, true}) {
                Bytes b(64);
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        const double c = std::cos((2 * y + 1) * v * M_PI / 16) * std::cos((2 * x + 1) * u * M_PI / 16);
                        b[8 * y + x] = (c > 0) != flip ? 255 : 0;
                    }
                blocks.push_back(b);
            }
    for (uint32_t salt = 1; salt <= 16; ++salt) blocks.push_back(noise(64, salt));
    return blocks;
}

// Quantisation divisors, natural order: ones, powers of two up to the 16-bit lanes'
// limit, the range of the encoder's tables, odd values, and tables past the limit or
// with a step of 0 or below (taken as 1).
std::vector<std::vector<int32_t>> divisorTables()
{
    std::vector<std::vector<int32_t>> tables;
    auto table = [&](const std::function<int32_t(int)>& at) {
        std::vector<int32_t> t(64);
        for (int k = 0; k < 64; ++k) t[k] = at(k);
        tables.push_back(t);
    };
    table([](int) { return 1; });
    table([](int k) { return 1 << (k % 16); });
    table([](int k) { return k % 3 == 0 ? 32767 : k % 3 == 1 ? 32768 : 16383; });
    table([](int k) { return 1 + k * 61; });  // 1 .. 3844
    table([](int k) { return 3925 - k * 7; });
    table([](int k) { return (1 << (k % 14 + 1)) - 1 + 2 * (k & 1); });
    table([](int k) { return k == 5 ? 32769 : 3; });
    table([](int k) { return k == 7 ? 0 : k == 8 ? -4 : 2 + k; });
    return tables;
}

}  // namespace

#if defined(__SSE2__)
// The 16-bit lanes' quotients equal the 32-bit lanes' for every extreme block and table
// they take, compared before the coding clamps large values.
TEST(KernelLevels, ForwardDctQuotientsAtTheEdgesOfThe16BitLanes)
{
    const std::vector<Bytes> blocks = extremeBlocks();
    for (const std::vector<int32_t>& divisors : divisorTables()) {
        JpgReciprocals r;
        r.set(divisors.data());
        const bool past = divisors[5] > 32768;
        EXPECT_EQ(r.shortLanesExact, !past);
        if (past) continue;
        for (size_t b = 0; b < blocks.size(); ++b) {
            alignas(32) JpgLanes wide[8];
            JpgShortLanes narrow[8];
            jpgBlockQuotients(blocks[b].data(), 8, r, wide);
            jpgBlockQuotientsShort(blocks[b].data(), 8, r, narrow);
            int32_t a[64], c[64];
            std::memcpy(a, wide, sizeof(a));
            for (int k = 0; k < 64; ++k) c[k] = narrow[k / 8][k % 8];
            EXPECT_EQ(std::vector<int32_t>(a, a + 64), std::vector<int32_t>(c, c + 64))
                << "block " << b << ", divisors from " << divisors[0] << ", " << divisors[1];
        }
    }
}
#endif

// Blocks coded in turn into one segment from a raster with an odd stride: the same bytes
// at every level, for every table (those past the 16-bit lanes' limit included).
TEST(KernelLevels, BlockCodingMatchesPlain)
{
    JPGHuffTable dcTable, acTable, unused;
    JPGHuffTable* dc[2] = {&dcTable, &unused};
    JPGHuffTable* ac[2] = {&acTable, &unused};
    jpgInitBaselineDCTHuffmanTb(dc, ac);
    jpgBuildHuffTb(&dcTable);
    jpgBuildHuffTb(&acTable);
    JpgSymbolCodes dcCodes, acCodes;
    dcCodes.set(dcTable);
    acCodes.set(acTable);

    const std::vector<Bytes> blocks = extremeBlocks();
    constexpr int32_t stride = 13;
    Bytes raster(blocks.size() * 8 * stride);
    for (size_t b = 0; b < blocks.size(); ++b)
        for (int y = 0; y < 8; ++y) std::memcpy(&raster[(8 * b + size_t(y)) * stride + 3], &blocks[b][8 * y], 8);
    for (const std::vector<int32_t>& divisors : divisorTables()) {
        JpgComponentCoder coder{&dcCodes, &acCodes, {}};
        coder.reciprocals.set(divisors.data());
        expectSameAtEveryLevel(
            [&] {
                Bytes out(blocks.size() * 64 * 40 + 8, 0);
                JPGECS seg{};
                seg.data = out.data();
                JpgBitWriter w = JpgBitWriter::resume(seg);
                int32_t predictor = 0;
                for (size_t b = 0; b < blocks.size(); ++b)
                    jpgEncodeBlock(w, &raster[8 * b * stride + 3], stride, coder, predictor);
                w.save(seg);
                out.resize(seg.position + 1);
                return out;
            },
            "blocks with divisors from " + std::to_string(divisors[0]) + ", " + std::to_string(divisors[1]));
    }
}

// Blocks of small terms take the 16-bit or the 32-bit lanes, blocks with a larger term
// the 64-bit method, a lone DC term none; every kind gives the reference's samples at
// every level, also written with odd strides into a larger raster.
TEST(KernelLevels, InverseDctMethodsGiveTheReferenceSamples)
{
    struct Case {
        const char* name;
        int32_t limit;  // coefficients drawn from -limit..limit
        int terms;      // AC terms written, at positions spread over the block
        int32_t scale;  // every quantiser step
    };
    const Case cases[] = {
        {"DC only", 200, 0, 16},          {"few small terms", 40, 3, 8},
        {"dense small terms", 60, 63, 4}, {"dense terms about the 16-bit bound", 400, 63, 8},
        {"few terms about the 16-bit bound", 3000, 4, 4}, {"terms at the 32-bit lane bound", 1024, 63, 16},
        {"one term past it", 3000, 5, 16}, {"dense large terms", 2047, 63, 255},
    };
    for (const Case& c : cases)
        for (int64_t stride : {8, 9, 13, 31})
            for (uint32_t salt = uint32_t(c.limit * 131 + stride), block = 0; block < 8; ++block) {
                auto draw = [&] {
                    salt = salt * 1664525u + 1013904223u;
                    return int32_t(salt >> 8) % (2 * c.limit + 1) - c.limit;
                };
                int32_t coef[64] = {}, q[64];
                uint8_t written[63];
                for (int i = 0; i < 64; ++i) q[i] = c.scale;
                coef[0] = draw();
                for (int k = 0; k < c.terms; ++k) {
                    written[k] = uint8_t(1 + (k * 37 + int(block) * 11) % 63);
                    coef[written[k]] = draw();
                }
                givesReferenceSamples(coef, q, written, c.terms,
                                      stride, std::string(c.name) + ", stride " + std::to_string(stride));
            }
}

// A lone term at each position, of either sign, over magnitudes from well inside the
// 16-bit lanes' bound to past it: the largest values of the transform sit at these
// corners, so a bound too loose anywhere wraps a value there. Also terms whose
// coefficient or dequantised value leaves 16 bits.
TEST(KernelLevels, InverseDctAtTheEdgesOfThe16BitLanes)
{
    int32_t q[64];
    for (int32_t& step : q) step = 3;
    int failures = 0;
    for (int k = 0; k < 64 && failures < 5; ++k)
        for (int sign : {1, -1})
            for (double m = 100; m < 14000 && failures < 5; m *= 1.02) {
                int32_t coef[64] = {};
                coef[k] = sign * int32_t(m);
                const uint8_t written[1] = {uint8_t(k)};
                if (!givesReferenceSamples(coef, q, written, k == 0 ? 0 : 1, 8,
                                           "term " + std::to_string(coef[k]) + " at " + std::to_string(k)))
                    ++failures;
            }

    struct Block {
        const char* name;
        int32_t dc, dcStep, term, termStep;
    };
    for (const Block& b : {Block{"DC past 16 bits", 40000, 1, 5, 2}, Block{"DC just inside", 32767, 1, 1, 1},
                           Block{"DC's product past 16 bits", 20000, 2, 5, 2},
                           Block{"large DC with step 0", 70000, 0, 700, 3},
                           Block{"AC's product past 16 bits", 300, 8, 32767, 2},
                           Block{"AC at the 16-bit edge, step 1", -4, 8, -32767, 1}}) {
        int32_t coef[64] = {}, steps[64];
        for (int32_t& step : steps) step = 5;
        coef[0] = b.dc;
        steps[0] = b.dcStep;
        coef[9] = b.term;
        steps[9] = b.termStep;
        const uint8_t written[1] = {9};
        givesReferenceSamples(coef, steps, written, 1, 8, b.name);
    }
}

TEST(KernelLevels, LineKernelsMatchPlain)
{
    for (int32_t count : {0, 1, 2, 7, 15, 16, 17, 31, 32, 33, 34, 35, 47, 48, 49, 63, 64, 65, 100, 2481}) {
        const std::string at = " of " + std::to_string(count);
        const Bytes in = noise(size_t(count) * 3, uint32_t(count));
        expectSameAtEveryLevel(
            [&] {
                Bytes out(size_t(count) + 8, 0xAA);  // guard bytes behind the line stay
                jpgUpsampleLine2(in.data(), out.data(), count & ~1);
                return out;
            },
            "up-sampling" + at);
        for (bool inPlace : {true, false})
            expectSameAtEveryLevel(
                [&] {
                    Bytes planes = in, apart(in.size() + 8, 0xAA);
                    Bytes& out = inPlace ? planes : apart;
                    const uint8_t* const ycc[3] = {planes.data(), planes.data() + count, planes.data() + 2 * count};
                    uint8_t* const rgb[3] = {out.data(), out.data() + count, out.data() + 2 * count};
                    jpgYccLinesToRgb(ycc, rgb, count);
                    return out;
                },
                std::string(inPlace ? "YCbCr to RGB in place" : "YCbCr to RGB apart") + at);
        expectSameAtEveryLevel(
            [&] {
                Bytes out(size_t(count) * 3 + 8, 0xAA);
                jpgSplitPixels(in.data(), out.data(), out.data() + count, out.data() + 2 * count, count);
                return out;
            },
            "splitting" + at);
        // 3-byte pixels from lines in another order, and 4-byte pixels keeping each byte
        // in turn.
        for (int kept = -1; kept < 4; ++kept) {
            const uint8_t* lines[4] = {in.data() + 2 * count, in.data(), in.data() + count, nullptr};
            const int bpp = kept < 0 ? 3 : 4;
            if (kept >= 0) {
                lines[3] = in.data() + count / 2;
                lines[kept] = nullptr;
            }
            const Bytes before = noise(size_t(count) * bpp + 8, uint32_t(count + 7));
            expectSameAtEveryLevel(
                [&] {
                    Bytes out = before;
                    jpgPlacePixels(lines, bpp, out.data(), count);
                    return out;
                },
                "placing " + std::to_string(bpp) + "-byte pixels keeping byte " + std::to_string(kept) + at);
        }
        // Cb-like weights with the offset, on every pixel size and step.
        const JpgComponentWeights k{{-691, -1357, 2048, 17}, 128 * 4096};
        for (int bpp : {3, 4})
            for (int every : {1, 2}) {
                const Bytes pixels = noise(size_t(count) * bpp * every, uint32_t(count + bpp));
                expectSameAtEveryLevel(
                    [&] {
                        Bytes out(size_t(count) + 8, 0xAA);
                        jpgComponentLine(pixels.data(), bpp, every, k, out.data(), count);
                        return out;
                    },
                    "component of " + std::to_string(bpp) + "-byte pixels every " + std::to_string(every) + at);
            }
    }
}

// The conversion of the strip decoder's intermediate lines, in place and into another
// raster, for every channel order, over widths across its chunks: the same bytes at
// every level, and the same in place as into another raster.
TEST(KernelLevels, IntermediateConversionMatchesPlain)
{
    for (int32_t width : {1, 17, 35, 511, 513, 1100})
        for (int adobe : {0, 1})
            for (int seq = 0; seq <= 5; ++seq) {
                const int bpp = seq == 2 || seq == 4 || seq == 5 ? 4 : 3;
                const int32_t lines = 3, bpl = width * bpp + 5;
                const std::string what = "width " + std::to_string(width) + ", adobe " + std::to_string(adobe) +
                                         ", order " + std::to_string(seq);
                const Bytes source = noise(size_t(bpl) * lines, uint32_t(width + seq));
                auto converted = [&](bool inPlace) {
                    // Into a copy of the source, so bytes no colour goes to hold the same there.
                    Bytes out = source;
                    EXPECT_EQ(jpgConvertYCbCrToRGB(adobe, inPlace ? out.data() : source.data(), out.data(), 8, 3,
                                                   bpp, seq, width, lines, bpl, bpl),
                              1);
                    return out;
                };
                expectSameAtEveryLevel([&] { return converted(false); }, "into another raster, " + what);
                expectSameAtEveryLevel([&] { return converted(true); }, "in place, " + what);
                EXPECT_EQ(converted(true), converted(false)) << what;
            }
}

TEST(KernelLevels, CodecMatchesPlainOnOddSizes)
{
    struct Size {
        int width, height;
    };
    for (Size size : {Size{35, 39}, Size{1, 1}, Size{17, 9}, Size{67, 33}, Size{129, 17}, Size{64, 35}})
        for (int channels : {1, 3})
            for (int64_t quality : {0x0A, 0x2A}) {  // 2x1 and 2x2 sampling
                const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                                         std::to_string(channels) + " channel(s), quality byte " +
                                         std::to_string(quality);
                const Image img = makePicture(size.width, size.height, channels, uint32_t(size.width));
                auto encode = [&] {
                    uint8_t* stream = nullptr;
                    uint64_t bytes = 0;
                    int64_t status = 0;
                    EXPECT_EQ(jpgEncoder(img.pixels.data(), &stream, 0, quality, 8 * channels, channels == 3 ? 1 : 0,
                                         img.width, img.height, int64_t(img.width) * channels, 300, 300, &bytes,
                                         &status),
                              0);
                    LibraryBuffer owner(stream);
                    return Bytes(stream, stream + bytes);
                };
                expectSameAtEveryLevel(encode, "encoding " + what);
                const Bytes ours = encode();
                for (const Bytes& s : {ours, cjpeg(img, channels == 3 ? "-sample 1x1" : "-grayscale")})
                    expectSameAtEveryLevel(
                        [&] {
                            uint8_t id = 0, *raster = nullptr;
                            int64_t bits, w, h, bpl, xr, yr, status;
                            EXPECT_EQ(jpgDecoder(&id, s.data(), &raster, s.size(), 0, 0, 1, &bits, &w, &h, &bpl,
                                                 &xr, &yr, &status),
                                      0);
                            LibraryBuffer owner(raster);
                            return Bytes(raster, raster + h * bpl);
                        },
                        "decoding " + what);
            }
}
