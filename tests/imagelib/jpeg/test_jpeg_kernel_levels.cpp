// Every SIMD level the processor has gives the bytes of the plain path: the line kernels
// on lengths around the vector widths, and whole encodes and decodes of odd sizes.
#include "imagelib/jpeg/jpg_interface.h"
#include "imagelib/jpeg/jpg_line_kernels.h"
#include "jpeg_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace jpegtest;

namespace {

// Runs `produce` at the plain level and at every higher level available, restoring the
// processor's level afterwards, and expects the same bytes from each.
void expectSameAtEveryLevel(const std::function<Bytes()>& produce, const std::string& what)
{
    const JpgKernelLevel available = jpgKernelLevelAvailable();
    jpgSetKernelLevel(JpgKernelLevel::Plain);
    const Bytes plain = produce();
    for (int level = int(JpgKernelLevel::Plain) + 1; level <= int(available); ++level) {
        jpgSetKernelLevel(JpgKernelLevel(level));
        EXPECT_EQ(produce(), plain) << what << " at level " << level;
    }
    jpgSetKernelLevel(available);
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

}  // namespace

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
        expectSameAtEveryLevel(
            [&] {
                Bytes planes = in;
                jpgYccLinesToRgb(planes.data(), planes.data() + count, planes.data() + 2 * count, count);
                return planes;
            },
            "YCbCr to RGB" + at);
        expectSameAtEveryLevel(
            [&] {
                Bytes out(size_t(count) * 3 + 8, 0xAA);
                jpgInterleaveRgb(in.data(), in.data() + count, in.data() + 2 * count, out.data(), count);
                return out;
            },
            "interleaving" + at);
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

TEST(KernelLevels, CodecMatchesPlainOnOddSizes)
{
    struct Size {
        int width, height;
    };
    for (Size size : {Size{35, 39}, Size{1, 1}, Size{17, 9}, Size{67, 33}, Size{129, 17}})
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
