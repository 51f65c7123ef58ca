// Kernels, convolution and the YCbCr round trip of the page filters.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "imagelib/cleanup/filter_settings.h"
#include "tests/imagelib/cleanup/cleanup_reference.h"

namespace {

// Checks the fixed-point kernels, the convolution that applies them and the RGB to YCbCr
// conversions. Kernel asks fGetFixedFilter for one kernel and keeps its weights, sizes and result
// code, starting the sizes at -1 so that a value the call leaves alone shows up; Total treats a
// negative count as an empty kernel. The kernel tests pin weights and totals, and the convolution
// tests feed those kernels, or hand-made ones, to fConvolveAtCenter_8u and compare with a plain
// reference. The colour tests convert forward and back, partly within one buffer.
struct Kernel {
    int32_t w[kFilterMaxTaps] = {};
    int32_t side = -1, height = -1, count = -1;
    int result = 0;
    Kernel(int type, int radius, int shift = 12)
    {
        result = fGetFixedFilter(w, &side, &height, &count, type, radius, shift);
    }
    int64_t Total() const { return std::accumulate(w, w + std::max(count, 0), int64_t(0)); }
};

TEST(FilterKernel, WeightsAndTotals)
{
    Kernel r1(kFilterWeighted, 1);
    ASSERT_EQ(r1.result, 1);
    EXPECT_EQ(r1.side, 3);
    EXPECT_EQ(r1.count, 9);
    // These are the weights 1 2 1, 2 4 2, 1 2 1 over their sum 16, scaled by 1 << 12: 4096 / 16 =
    // 256 for a corner and 1024 for the centre.
    EXPECT_EQ(std::vector<int32_t>(r1.w, r1.w + 9), (std::vector<int32_t>{256, 512, 256, 512, 1024, 512, 256, 512, 256}));

    Kernel box2(kFilterBox, 2);
    ASSERT_EQ(box2.count, 25);
    // 4096 / 25 = 163.84 is cut to 163, not rounded.
    for (int k = 0; k < 25; ++k) EXPECT_EQ(box2.w[k], 163);

    EXPECT_EQ(Kernel(kFilterWeighted, 1).Total(), 4096);
    // Each weight is truncated on its own, so totals fall short of 4096; the 3 x 3 box has 9 * 455
    // = 4095.
    EXPECT_EQ(Kernel(kFilterWeighted, 2).Total(), 4091);
    EXPECT_EQ(Kernel(kFilterWeighted, 7).Total(), 3992);
    EXPECT_EQ(Kernel(kFilterBox, 1).Total(), 4095);
}

// The grown kernels: middle rows as raw weights are checked through their normalised
// values, which must keep the raw row's shape and symmetry.
TEST(FilterKernel, GrownKernelsAreSymmetricBells)
{
    const int32_t raw3[7] = {19, 121, 364, 524, 364, 121, 19};
    Kernel r3(kFilterWeighted, 3);
    ASSERT_EQ(r3.side, 7);
    // Row 3 of the 7 x 7 kernel starts at index 21. Its centre is 524 * 4096 / 4580 = 468.6,
    // stored as 468.
    for (int j = 0; j < 7; ++j) EXPECT_EQ(r3.w[3 * 7 + j], int32_t((int64_t(raw3[j]) << 12) / 4580)) << j;
    for (int radius = 3; radius <= 7; ++radius) {
        Kernel k(kFilterWeighted, radius);
        const int n = 2 * radius + 1;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Equality across the diagonal and from top to bottom together imply equality from
                // left to right as well.
                EXPECT_EQ(k.w[i * n + j], k.w[j * n + i]);
                EXPECT_EQ(k.w[i * n + j], k.w[(n - 1 - i) * n + j]);
            }
        EXPECT_GT(k.w[radius * n + radius], k.w[radius * n + radius - 1]);
    }
    const int32_t middle7[15] = {1, 4, 21, 83, 233, 479, 732, 842, 732, 479, 233, 83, 21, 4, 1};
    Kernel r7(kFilterWeighted, 7);
    // The outermost raw weights 1 and 4 truncate to 0 here, while the centre 842 gives 184.
    for (int j = 0; j < 15; ++j) EXPECT_EQ(r7.w[7 * 15 + j], int32_t((int64_t(middle7[j]) << 12) / 18686)) << j;
}

TEST(FilterKernel, Refusals)
{
    // A bad radius or shift leaves side at 0, but an unknown type still reports 2 * 2 + 1 = 5. The
    // result code, not side, therefore tells whether a kernel is usable.
    struct Case { int type, radius, shift, result, side; } cases[] = {
        {kFilterWeighted, 8, 12, -2, 0}, {kFilterWeighted, 0, 12, -2, 0},
        {kFilterWeighted, 3, 13, -2, 0}, {3, 2, 12, -2, 5},
    };
    for (const auto& c : cases) {
        Kernel k(c.type, c.radius, c.shift);
        EXPECT_EQ(k.result, c.result) << c.type << "/" << c.radius << "/" << c.shift;
        EXPECT_EQ(k.side, c.side);
    }
    int32_t w[kFilterMaxTaps], side, count;
    // A null output pointer has its own code, -10, apart from the -2 for values out of range.
    EXPECT_EQ(fGetFixedFilter(w, &side, nullptr, &count, kFilterBox, 1, 12), -10);
}

TEST(Convolution, FlatImageNeverBrightens)
{
    const int width = 23, height = 17;
    for (int type : {kFilterBox, kFilterWeighted})
        for (int radius = 1; radius <= 7; ++radius) {
            Kernel k(type, radius);
            for (int v : {0, 1, 128, 254, 255}) {
                std::vector<uint8_t> page(size_t(width) * height, uint8_t(v)), out(page.size());
                ASSERT_EQ(fConvolveAtCenter_8u(page.data(), out.data(), k.w, k.side, k.side, k.count, 8, 1, width,
                                               height, width, width, 12),
                          1);
                // Totals a little under 4096 can still be exact: 255 * 4091 / 4096 = 254.69 has to
                // come out as 255, which a truncating shift would miss.
                bool exact = k.Total() == 4096 || (type == kFilterBox && radius == 1) ||
                             (type == kFilterWeighted && radius == 2);
                for (uint8_t o : out) {
                    ASSERT_LE(o, v);
                    if (exact) {
                        ASSERT_EQ(o, v) << type << "/" << radius;
                    }
                    // The total 3992 sets this bound: 255 * 3992 / 4096 = 248.5, which rounds to
                    // 249, 6 below the input.
                    ASSERT_GE(o, v - 6);
                }
            }
        }
}

// Odd sizes, every radius and pixel steps 1, 3, 4 against the plain per-pixel sum with
// replicated edges; only the filtered channel may change.
TEST(Convolution, EqualsPlainReferenceWithReplicatedEdges)
{
    // The 1 x 1 and 2 x 3 images are smaller than their kernels, so most taps fall outside and use
    // replicated edge pixels.
    struct Case { int width, height, step, radius, type; } cases[] = {
        {1, 1, 1, 3, kFilterWeighted}, {37, 5, 1, 7, kFilterWeighted}, {9, 31, 3, 2, kFilterWeighted},
        {41, 13, 4, 4, kFilterBox},     {2, 3, 1, 5, kFilterWeighted},  {67, 11, 1, 1, kFilterWeighted},
    };
    uint32_t salt = 1;
    for (const auto& c : cases) {
        Kernel k(c.type, c.radius);
        // Three spare bytes end each row, so a row step confused with the pixel width shows up.
        const int rowStep = c.width * c.step + 3;
        auto page = RandomBytes(size_t(rowStep) * c.height, salt++);
        // Starting from a copy of the page lets every byte outside the filtered channel be checked
        // as unchanged.
        auto out = page;
        const int channel = c.step - 1;
        ASSERT_EQ(fConvolveAtCenter_8u(page.data() + channel, out.data() + channel, k.w, k.side, k.side, k.count, 8,
                                       c.step, c.width, c.height, rowStep, rowStep, 12),
                  1);
        auto expected = ReferenceConvolve(page.data() + channel, c.width, c.height, rowStep, c.step, k.w, k.side);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < rowStep; ++x) {
                size_t at = size_t(y) * rowStep + x;
                // The width test keeps row padding out: at width 9 and step 3, byte 29 has the
                // channel's remainder 2 but lies past the 27 pixel bytes. Byte 5 belongs to pixel
                // 5 / 3 = 1.
                bool filtered = x < c.width * c.step && x % c.step == channel;
                uint8_t want = filtered ? expected[size_t(y) * c.width + x / c.step] : page[at];
                ASSERT_EQ(out[at], want) << c.width << "x" << c.height << " at " << x << "," << y;
            }
    }
}

// Kernels the filters never make: signed weights at shifts below and above 9, weights
// too large for 32-bit sums, and a destination that is the source.
TEST(Convolution, OtherKernelsAndShiftsEqualReference)
{
    const int width = 29, height = 13;
    // The weights total 36, so shift 5 scales a flat area by 36 / 32 and shift 10 by 36 / 1024.
    // Negative weights can also take a sum below zero.
    const int32_t signedKernel[9] = {-3, 5, -1, 7, 20, 7, -1, 5, -3};
    const int32_t wideKernel[9] = {900000, 1, 0, 0, 3000000, 0, 0, 1, 900000};
    struct Case { const int32_t* kernel; int shift; } cases[] = {{signedKernel, 5}, {signedKernel, 0}, {signedKernel, 10},
                                                               {wideKernel, 12}, {wideKernel, 3}};
    auto page = RandomBytes(size_t(width) * height, 99);
    for (const auto& c : cases) {
        auto expected = ReferenceConvolve(page.data(), width, height, width, 1, c.kernel, 3, c.shift);
        std::vector<uint8_t> out(page.size());
        ASSERT_EQ(fConvolveAtCenter_8u(page.data(), out.data(), c.kernel, 3, 3, 9, 8, 1, width, height, width, width, c.shift), 1);
        EXPECT_EQ(out, expected) << "shift " << c.shift;
        auto inPlace = page;
        // Neighbours must be read at their original values even after earlier pixels have been
        // overwritten, or the result would drift from the reference.
        ASSERT_EQ(fConvolveAtCenter_8u(inPlace.data(), inPlace.data(), c.kernel, 3, 3, 9, 8, 1, width, height, width, width,
                                       c.shift),
                  1);
        EXPECT_EQ(inPlace, expected) << "in place, shift " << c.shift;
    }
}

TEST(Convolution, RefusesKernelsThatDoNotFit)
{
    Kernel k(kFilterWeighted, 2);
    uint8_t page[16] = {}, out[16];
    EXPECT_EQ(fConvolveAtCenter_8u(page, out, k.w, 5, 5, 9, 8, 1, 4, 4, 4, 4, 12), -2);  // count below 5 x 5
    EXPECT_EQ(fConvolveAtCenter_8u(page, out, k.w, 4, 4, 25, 8, 1, 4, 4, 4, 4, 12), -2);  // no centre pixel
    EXPECT_EQ(fConvolveAtCenter_8u(page, out, k.w, 5, 5, 25, 8, 1, 4, 4, 3, 4, 12), -2);  // short rows
    EXPECT_EQ(fConvolveAtCenter_8u(nullptr, out, k.w, 5, 5, 25, 8, 1, 4, 4, 4, 4, 12), -10);
}

TEST(YCbCr, GrayRoundTripIsExact)
{
    std::vector<uint8_t> page(256 * 3);
    // Equal R, G and B make the chroma weights cancel, so every gray level should survive both
    // conversions.
    for (int v = 0; v < 256; ++v) page[3 * v] = page[3 * v + 1] = page[3 * v + 2] = uint8_t(v);
    auto ycc = page;
    ASSERT_EQ(fConvertRGBToYCbCr_8u_C3(page.data(), ycc.data(), 1, 8, 3, 256, 1, 768, 768, 16), 1);
    // Source and destination are the same buffer here, so the way back is also tested in place.
    ASSERT_EQ(fConvertYCbCrToRGB_8u_C3(ycc.data(), ycc.data(), 1, 8, 3, 256, 1, 768, 768, 16), 1);
    EXPECT_EQ(ycc, page);
}

// The forward conversion within 1 of the JFIF formula in floating point.
TEST(YCbCr, ForwardMatchesJfifFormula)
{
    auto page = RandomBytes(3 * 4096, 7);
    auto ycc = page;
    ASSERT_EQ(fConvertRGBToYCbCr_8u_C3(page.data(), ycc.data(), 1, 8, 3, 4096, 1, 3 * 4096, 3 * 4096, 16), 1);
    for (int i = 0; i < 4096; ++i) {
        double R = page[3 * i], G = page[3 * i + 1], B = page[3 * i + 2];
        double want[3] = {0.299 * R + 0.587 * G + 0.114 * B, 128 - 0.168736 * R - 0.331264 * G + 0.5 * B,
                          128 + 0.5 * R - 0.418688 * G - 0.081312 * B};
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(ycc[3 * i + k], std::clamp(std::round(want[k]), 0.0, 255.0), 1.0) << i << "/" << k;
    }
}

TEST(YCbCr, PadBytePositionsAndOneChannelCopy)
{
    // Code 4 (B G R pad): the pad byte becomes 0. Code 5 (pad R G B): byte 0 becomes 0.
    uint8_t px4[4] = {10, 20, 30, 99}, ycc[4];
    ASSERT_EQ(fConvertRGBToYCbCr_8u_C3(px4, ycc, 4, 8, 4, 1, 1, 4, 4, 16), 1);
    // A non-zero pad byte proves that the backward conversion itself writes the 0.
    ycc[3] = 77;
    ASSERT_EQ(fConvertYCbCrToRGB_8u_C3(ycc, ycc, 4, 8, 4, 1, 1, 4, 4, 16), 1);
    EXPECT_EQ(ycc[3], 0);
    // Rounding in both directions can move a coloured pixel by a level, hence the tolerance of 1.
    EXPECT_NEAR(ycc[0], 10, 1);
    EXPECT_NEAR(ycc[2], 30, 1);

    uint8_t px5[4] = {99, 10, 20, 30}, out5[4];
    ASSERT_EQ(fConvertRGBToYCbCr_8u_C3(px5, out5, 5, 8, 4, 1, 1, 4, 4, 16), 1);
    ASSERT_EQ(fConvertYCbCrToRGB_8u_C3(out5, out5, 5, 8, 4, 1, 1, 4, 4, 16), 1);
    EXPECT_EQ(out5[0], 0);
    EXPECT_NEAR(out5[1], 10, 1);
    EXPECT_NEAR(out5[3], 30, 1);

    // Sequence 5 reads blue from a fourth byte: a three-byte pixel is refused.
    EXPECT_EQ(fConvertRGBToYCbCr_8u_C3(px5, out5, 5, 8, 3, 1, 1, 3, 3, 16), -2);

    uint8_t gray[3] = {1, 2, 3}, copy[3] = {};
    // With one byte per pixel there is nothing to convert, so the call succeeds and the bytes pass
    // through unchanged.
    EXPECT_EQ(fConvertRGBToYCbCr_8u_C3(gray, copy, 1, 8, 1, 3, 1, 3, 3, 16), 1);
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + 3), std::vector<uint8_t>(gray, gray + 3));
}

}  // namespace
