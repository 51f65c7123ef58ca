// The encoder's MCU stages one by one: the AC coding of a block against the bits its
// rule gives, the sampling of an MCU against the top-left-of-group rule at every kernel
// level, and MCUs coded with jpgEncodeMCU decoded by djpeg.
#include "imagelib/jpeg/jpg_encoder.h"
#include "imagelib/jpeg/jpg_encoder_huff.h"
#include "imagelib/jpeg/jpg_encoder_sampling.h"
#include "imagelib/jpeg/jpg_jobs.h"
#include "imagelib/jpeg/jpg_kernel_level.h"
#include "tests/imagelib/jpeg/jpeg_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace jpegtest;

namespace {

// The bits a writer holds: its bytes without the 00 behind each FF, then its pending bits.
std::string bitsOf(JpgBitWriter w)
{
    w.wholeBytes();
    std::string bits;
    for (uint32_t i = 0; i < w.pos; ++i) {
        for (int b = 7; b >= 0; --b) bits += char('0' + ((w.data[i] >> b) & 1));
        if (w.data[i] == 0xFF) ++i;
    }
    for (int b = int(w.n) - 1; b >= 0; --b) bits += char('0' + ((w.acc >> b) & 1));
    return bits;
}

TEST(EncoderMcu, AcCodingGivesTheBitsOfItsRule)
{
    // Symbol s coded as its own eight bits, so the bits show each entry.
    JpgSymbolCodes codes;
    for (uint32_t s = 0; s < 256; ++s) codes.code[s] = s, codes.length[s] = 8;
    const std::string eob = "00000000", zrl = "11110000";
    const struct {
        const char* name;
        std::vector<std::pair<int, int32_t>> values;  // zig-zag position, quotient
        std::string bits;
    } cases[] = {
        {"no AC term: end of block alone", {}, eob},
        {"the DC is not the AC coder's", {{0, 37}}, eob},
        {"1: size 1, bit 1", {{1, 1}}, "00000001" "1" + eob},
        {"-1 is coded as -2: size 2, bits 01", {{1, -1}}, "00000010" "01" + eob},
        {"-3 is coded as -4: size 3, bits 011", {{1, -3}}, "00000011" "011" + eob},
        {"sixteen zeros, then 5", {{17, 5}}, zrl + "00000011" "101" + eob},
        {"seventeen zeros, then 5", {{18, 5}}, zrl + "00010011" "101" + eob},
        {"runs between terms", {{2, 2}, {5, -7}}, "00010010" "10" "00100100" "0111" + eob},
        {"a term at 63 takes no end of block", {{63, 1}}, zrl + zrl + zrl + "11100001" "1"},
    };
    for (const auto& c : cases) {
        alignas(32) int32_t natural[64] = {};
        for (const auto& v : c.values) natural[pZz2Org[v.first]] = v.second;
        JpgLanes block[8];
        std::memcpy(block, natural, sizeof(block));
        uint8_t out[64] = {};
        JpgBitWriter w{out, 0, 0, 0};
        jpgEncodingHuff(w, block, codes);
        EXPECT_EQ(bitsOf(w), c.bits) << c.name;
    }
}

// An encoding job of the codec; its MCU layout and tables serve the stages below.
struct McuJob {
    int32_t id = 0;
    JPGJob* job = nullptr;
    McuJob(int32_t sampling, int32_t bits, int32_t seq, int32_t width, int32_t height)
    {
        if (KZJPGJpegEncoder(&id, 0, sampling, 95, bits, seq, width, height, 300, 300) == 1) job = jpgJobOf(id);
    }
    ~McuJob() { KZJPGResetJpeg(&id); }
};

struct LayoutCase {
    const char* name;
    int32_t sampling, bits, seq;
};
const LayoutCase kLayouts[] = {
    {"gray", 0, 8, 0},
    {"colour 4:4:4", 0, 24, 1},
    {"colour 4:2:2", 32, 24, 1},
    {"colour 4:4:0", 16, 24, 3},
    {"colour 4:2:0", 48, 24, 1},
    {"colour 4:2:0, 4-byte pixels", 48, 32, 4},
    {"colour 4:2:0, 4-byte pixels, colour bytes last", 48, 32, 5},
    {"untransformed RGB 4:2:0", 48, 24, 0},
};

// A job of the layout `mcus` MCUs wide and one high, the colour tables, and the
// sampler the encoder picks for it.
struct McuSetup {
    int32_t width, height;
    McuJob encoding;
    int32_t tables[3][3][256];
    int32_t pos[4] = {};
    McuSetup(const LayoutCase& c, int mcus)
        : width(mcus * (c.bits > 8 && (c.sampling & 0x20) ? 16 : 8)),
          height(c.bits > 8 && (c.sampling & 0x10) ? 16 : 8),
          encoding(c.sampling, c.bits, c.seq, width, height)
    {
        jpgCreateRGBToYCbCr(tables, 12);
        if (encoding.job) jpgGetRGBChannelSequence(encoding.job->bytesPerPixel, encoding.job->channelSeq, pos);
    }
    // Samples the MCU at x of tight rows of `width` pixels.
    void sample(const Bytes& pixels, int32_t x, JpgBlockStore& store) const
    {
        const JPGJob& job = *encoding.job;
        const int32_t bpp = job.bytesPerPixel;
        JpgSampling* sampler = job.nf == 1 ? jpgSampling_C1 : jpgSampling_C3;
        sampler(job.adobe, &pixels[size_t(x) * bpp], store, bpp, pos, int64_t(width) * bpp, job.nf, job.mcuWidth,
                job.mcuHeight, tables, 12, job.hUp, job.vUp, width - x);
    }
};

// Each block holds the top-left pixel of each group: the bytes themselves for gray and
// untransformed RGB, else the table sums. Two MCUs side by side in a buffer of exactly
// their bytes, so the second one's blocks have no pixels behind them to read ahead.
TEST(EncoderMcu, SamplingTakesTheTopLeftPixelOfEachGroup)
{
    for (const LayoutCase& c : kLayouts) {
        const McuSetup setup(c, 2);
        ASSERT_NE(setup.encoding.job, nullptr) << c.name;
        const JPGJob& job = *setup.encoding.job;
        const int32_t bpp = job.bytesPerPixel, width = setup.width;
        ASSERT_EQ(width, 2 * job.mcuWidth) << c.name;
        ASSERT_EQ(setup.height, job.mcuHeight) << c.name;
        const int64_t stride = int64_t(width) * bpp;
        const int32_t* pos = setup.pos;
        const auto& tables = setup.tables;
        Bytes pixels(size_t(stride) * job.mcuHeight);
        uint32_t salt = 7;
        for (uint8_t& p : pixels) p = uint8_t((salt = salt * 1664525u + 1013904223u) >> 24);
        auto expected = [&](int comp, int x, int y) {
            const uint8_t* p = &pixels[size_t(y * stride + int64_t(x) * bpp)];
            if (job.nf == 1) return p[0];
            if (job.adobe) return p[pos[comp]];
            return uint8_t((tables[0][comp][p[pos[0]]] + tables[1][comp][p[pos[1]]] + tables[2][comp][p[pos[2]]]) >> 12);
        };
        const JpgKernelLevel available = jpgKernelLevelAvailable();
        for (int level = 0; level <= int(available); ++level) {
            jpgSetKernelLevel(JpgKernelLevel(level));
            for (int32_t x0 = 0; x0 < width; x0 += job.mcuWidth) {
                JpgBlockStore store{};
                setup.sample(pixels, x0, store);
                for (int comp = 0; comp < job.nf; ++comp) {
                    const int h = job.hUp[comp], v = job.vUp[comp], across = job.mcuWidth / (8 * h);
                    for (int b = 0; b < job.h[comp] * job.v[comp]; ++b)
                        for (int i = 0; i < 64; ++i) {
                            const int x = x0 + 8 * h * (b % across) + h * (i % 8), y = 8 * v * (b / across) + v * (i / 8);
                            ASSERT_EQ(store.samples[comp][b][i], expected(comp, x, y))
                                << c.name << ", level " << level << ", MCU at " << x0 << ", component " << comp
                                << ", block " << b << ", sample " << i;
                        }
                }
            }
        }
        jpgSetKernelLevel(available);
    }
}

// A row of MCUs sampled and coded with jpgEncodeMCU behind the job's own header decodes
// with djpeg, without warnings, to the picture it was made from: a flat colour per
// 8 x 8 area, so that a block coded in the wrong place or with a wrong DC shows.
TEST(EncoderMcu, CodedMcusDecodeToTheirPixels)
{
    for (const LayoutCase& c : kLayouts) {
        McuSetup setup(c, 3);
        ASSERT_NE(setup.encoding.job, nullptr) << c.name;
        JPGJob& job = *setup.encoding.job;
        const int32_t bpp = job.bytesPerPixel, width = setup.width, height = setup.height;
        const int32_t* pos = setup.pos;
        Image picture{width, height, job.nf, Bytes(size_t(width) * height * job.nf)};
        Bytes pixels(size_t(width) * height * bpp, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < job.nf; ++k) {
                    const int region = (y / 8) * 8 + x / 8;  // one flat colour per 8 x 8 area
                    const uint8_t value = uint8_t(40 + (region * 37 + k * 71) % 170);
                    picture.pixels[size_t(y * width + x) * job.nf + k] = value;
                    pixels[size_t(y * width + x) * bpp + (job.nf == 1 ? 0 : pos[k])] = value;
                }

        JpgSymbolCodes dcCodes[2], acCodes[2];
        JpgComponentCoder coders[4];
        JpgBlockStore store{};
        for (int k = 0; k < 4; ++k) store.blockCount[k] = k < job.nf ? job.h[k] * job.v[k] : 0;
        for (int k = 0; k < job.nf; ++k) {
            dcCodes[job.dcSlot[k]].set(*job.dc[job.dcSlot[k]]);
            acCodes[job.acSlot[k]].set(*job.ac[job.acSlot[k]]);
            coders[k] = JpgComponentCoder{&dcCodes[job.dcSlot[k]], &acCodes[job.acSlot[k]], {}};
            coders[k].reciprocals.set(job.quant[job.quantSlot[k]]->scaled);
        }
        Bytes scan(4096, 0);
        JpgBitWriter w{scan.data(), 0, 0, 0};
        int32_t predictors[4] = {};
        for (int32_t x = 0; x < width; x += job.mcuWidth) {
            setup.sample(pixels, x, store);
            jpgEncodeMCU(w, coders, store, predictors);
        }
        JPGECS seg{};
        seg.data = scan.data();
        w.save(seg);

        job.restartInterval = 0;  // one segment, as the strips leave it
        uint32_t headerLength = 0;
        ASSERT_EQ(jpgWriteJFIFHeader(&job, nullptr, &headerLength), 1) << c.name;
        Bytes stream(headerLength);
        ASSERT_EQ(jpgWriteJFIFHeader(&job, stream.data(), &headerLength), 1) << c.name;
        stream.insert(stream.end(), scan.begin(), scan.begin() + seg.position + (seg.bitOffset ? 1 : 0));
        stream.push_back(0xFF);
        stream.push_back(0xD9);

        std::string warnings;
        const Image decoded = djpeg(stream, &warnings);
        EXPECT_EQ(warnings, "") << c.name;
        ASSERT_EQ(decoded.pixels.size(), picture.pixels.size()) << c.name;
        // Subsampled chroma blurs the edges between areas a little; a block out of place
        // or off by a DC step misses by tens over a whole block.
        double total = 0;
        for (size_t i = 0; i < picture.pixels.size(); ++i) total += std::abs(decoded.pixels[i] - picture.pixels[i]);
        EXPECT_LE(total / double(picture.pixels.size()), 5.0) << c.name;
        EXPECT_LE(maxDifference(decoded.pixels.data(), picture.pixels.data(), picture.pixels.size()), 16) << c.name;
    }
}

}  // namespace
