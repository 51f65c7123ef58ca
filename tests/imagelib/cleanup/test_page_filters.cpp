// Blur, sharpen and unsharp mask: workers against a plain per-pixel reference, the
// entries' strength and resolution rules, refusals and the destination rules.
#include <gtest/gtest.h>

#include <cstring>

#include "imagelib/cleanup/filter_entries.h"
#include "imagelib/cleanup/filter_settings.h"
#include "imagelib/cleanup/filter_workers.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"
#include "tests/imagelib/cleanup/cleanup_reference.h"

namespace {

// Takes an int so that a result below 0 or above 255 saturates here instead of wrapping when it is
// narrowed to a byte.
uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// The gray filters pixel by pixel: mix toward or push away from the blurred value.
enum class Rule { Blur, Sharpen, Unsharp, Unblur };
// Blurs the whole page first, then forms each output byte from the source and the blurred copy, so
// no result feeds into a later pixel. The threshold matters only to Unsharp and Unblur; callers
// pass 0 for the other two.
std::vector<uint8_t> ReferenceFilter(Rule rule, const std::vector<uint8_t>& page, int width, int height, int radius,
                                     int threshold, int amount)
{
    int32_t k[kFilterMaxTaps], side, h, count;
    fGetFixedFilter(k, &side, &h, &count, kFilterWeighted, radius, 12);
    auto blurred = ReferenceConvolve(page.data(), width, height, width, 1, k, side);
    // The percentage becomes a weight with 12 fraction bits, cut off rather than rounded: 100
    // gives 4096, 80 gives 3276 and 375 gives 15360.
    const int w = amount * 4096 / 100;
    std::vector<uint8_t> out(page.size());
    for (size_t i = 0; i < page.size(); ++i) {
        int s = page[i], b = blurred[i], d = s - b;
        // Adding 2048, half of 4096, rounds to nearest. At weight 4096 the source term vanishes
        // and the result is exactly b. Above 100 percent the source weight turns negative and the
        // pixel overshoots: amount 250 with s = 100 and b = 110 gives 125.
        int toward = (w * b + (4096 - w) * s + 2048) >> 12;
        // d may be negative, and the shift then rounds with the added half as well: amount 80 and
        // d = -10 give (-32760 + 2048) >> 12 = -8, so the pixel drops by 8.
        int away = s + ((w * d + 2048) >> 12);
        switch (rule) {
        case Rule::Blur: out[i] = Clamp(toward); break;
        case Rule::Sharpen: out[i] = Clamp(away); break;
        // A difference equal to the threshold counts as an edge here, while the unblur rule leaves
        // it alone. With threshold 15, a difference of 15 is sharpened and one of 14 keeps the
        // source byte.
        case Rule::Unsharp: out[i] = std::abs(d) >= threshold ? Clamp(away) : uint8_t(s); break;
        case Rule::Unblur: out[i] = std::abs(d) < threshold ? Clamp(toward) : uint8_t(s); break;
        }
    }
    return out;
}

// Runs the worker that matches the reference rule and returns its code, 1 meaning success. Both
// row steps equal the width, so pages must be packed without padding; src and dst may be the same
// buffer.
int RunGray(Rule rule, const uint8_t* src, uint8_t* dst, int width, int height, int radius, int threshold, int amount)
{
    switch (rule) {
    case Rule::Blur: return KZFBlur_8u_C1(src, dst, 0, 8, 1, width, height, width, width, kFilterWeighted, radius, amount);
    case Rule::Sharpen:
        return KZFSharpen_8u_C1(src, dst, 0, 8, 1, width, height, width, width, kFilterWeighted, radius, amount);
    case Rule::Unsharp:
        return KZFUnsharpMask_8u_C1(src, dst, 0, 8, 1, width, height, width, width, kFilterWeighted, radius, threshold,
                                    amount);
    case Rule::Unblur:
    default:
        return KZFUnblurMask_8u_C1(src, dst, 0, 8, 1, width, height, width, width, kFilterWeighted, radius, threshold,
                                   amount);
    }
}

// Every rule on odd sizes equals the reference, and in place equals a separate
// destination.
TEST(FilterWorkers, GrayEqualsReferenceAndInPlace)
{
    // Amounts above 100 drive pixels out of range, so clamping is compared too. The 3 by 1 page
    // has no row above or below its pixels, which leaves the result to the border handling.
    struct Case { Rule rule; int width, height, radius, threshold, amount; } cases[] = {
        {Rule::Blur, 31, 7, 3, 0, 100},    {Rule::Blur, 5, 9, 1, 0, 80},      {Rule::Sharpen, 17, 13, 4, 0, 375},
        {Rule::Unsharp, 29, 11, 5, 15, 80}, {Rule::Unsharp, 3, 1, 2, 0, 400}, {Rule::Unblur, 19, 19, 7, 40, 250},
    };
    uint32_t salt = 11;
    for (const auto& c : cases) {
        auto page = RandomBytes(size_t(c.width) * c.height, salt++);
        // The fill makes a pixel that the worker skipped stand out in the comparison with the
        // reference.
        std::vector<uint8_t> out(page.size(), 0xEE);
        ASSERT_EQ(RunGray(c.rule, page.data(), out.data(), c.width, c.height, c.radius, c.threshold, c.amount), 1);
        EXPECT_EQ(out, ReferenceFilter(c.rule, page, c.width, c.height, c.radius, c.threshold, c.amount))
            << int(c.rule) << " " << c.width << "x" << c.height;
        // The second run overwrites its own input. A worker that read neighbours it had already
        // replaced would differ from the separate-destination result, which has just been matched
        // to the reference.
        auto inPlace = page;
        ASSERT_EQ(RunGray(c.rule, inPlace.data(), inPlace.data(), c.width, c.height, c.radius, c.threshold, c.amount), 1);
        EXPECT_EQ(inPlace, out);
    }
}

TEST(FilterWorkers, FullBlurWritesTheBlurredValueAndZeroThresholdLimits)
{
    auto page = RandomBytes(15 * 9, 3);
    int32_t k[kFilterMaxTaps], side, h, count;
    fGetFixedFilter(k, &side, &h, &count, kFilterWeighted, 3, 12);
    std::vector<uint8_t> out(page.size());
    // Amount 100 is the full weight of 4096, so the source has no share left and the output can be
    // compared with the plain convolution.
    ASSERT_EQ(KZFBlur_8u_C1(page.data(), out.data(), 0, 8, 1, 15, 9, 15, 15, kFilterWeighted, 3, 100), 1);
    EXPECT_EQ(out, ReferenceConvolve(page.data(), 15, 9, 15, 1, k, side));
    // Threshold 0: the unblur mask changes nothing.
    ASSERT_EQ(KZFUnblurMask_8u_C1(page.data(), out.data(), 0, 8, 1, 15, 9, 15, 15, kFilterWeighted, 3, 0, 200), 1);
    // The buffer still held the blurred page from the first call, so equality also shows that
    // unchanged pixels are written to the destination and not merely skipped.
    EXPECT_EQ(out, page);
}

// All-channel mode (code 0) with four-byte pixels: three planes filtered, the fourth
// byte carried over from the source rather than left as the destination held it.
TEST(FilterWorkers, AllChannelModeCarriesTheFourthByte)
{
    const int width = 13, height = 6, step = width * 4;
    auto page = RandomBytes(size_t(step) * height, 21);
    // A fourth byte left untouched would still read 0xAA, which sets it apart from one carried
    // over from the source.
    std::vector<uint8_t> out(page.size(), 0xAA);
    ASSERT_EQ(KZFSharpen_8u_C3(page.data(), out.data(), 0, 8, 4, width, height, step, step, kFilterWeighted, 2, 200), 1);
    for (int k = 0; k < 3; ++k) {
        std::vector<uint8_t> plane(size_t(width) * height), got(plane.size());
        // Pulls one channel out of the four-byte pixels, from source and result alike, so that the
        // gray reference can judge each plane by itself.
        for (size_t i = 0; i < plane.size(); ++i) plane[i] = page[4 * i + k], got[i] = out[4 * i + k];
        EXPECT_EQ(got, ReferenceFilter(Rule::Sharpen, plane, width, height, 2, 0, 200)) << "plane " << k;
    }
    for (size_t i = 0; i < size_t(width) * height; ++i) ASSERT_EQ(out[4 * i + 3], page[4 * i + 3]) << i;
}

// Luminance mode: a 32-bit page gets 0 in its pad bytes; a 24-bit page keeps Cb and Cr
// but for rounding, where no channel of the sharpened pixel clipped (a clipped channel
// takes the chroma with it); in place equals a separate destination.
TEST(FilterWorkers, LuminanceModeKeepsChroma)
{
    const int width = 21, height = 8;
    auto page = RandomBytes(size_t(width) * height * 4, 5);
    // The fill is not zero, so a 0 in a pad byte can only have been written by the worker.
    std::vector<uint8_t> out(page.size(), 0x55);
    ASSERT_EQ(KZFUnsharpMask_8u_C3(page.data(), out.data(), 2, 8, 4, width, height, width * 4, width * 4,
                                   kFilterWeighted, 3, 3, 80),
              1);
    for (size_t i = 0; i < size_t(width) * height; ++i) ASSERT_EQ(out[4 * i + 3], 0);

    auto rgb = RandomBytes(size_t(width) * height * 3, 6, 60, 200);
    std::vector<uint8_t> sharp(rgb.size()), before(rgb.size()), after(rgb.size());
    ASSERT_EQ(KZFSharpen_8u_C3(rgb.data(), sharp.data(), 1, 8, 3, width, height, width * 3, width * 3, kFilterWeighted,
                               2, 100),
              1);
    // Source and result go through the same conversion, so whatever rounding it brings affects
    // both sides of the comparison.
    fConvertRGBToYCbCr_8u_C3(rgb.data(), before.data(), 1, 8, 3, width, height, width * 3, width * 3, 16);
    fConvertRGBToYCbCr_8u_C3(sharp.data(), after.data(), 1, 8, 3, width, height, width * 3, width * 3, 16);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        // A channel at exactly 0 or 255 may have been cut off or may have landed there; both are
        // skipped, since the byte alone cannot tell them apart.
        const auto clipped = [&](size_t k) { return sharp[3 * i + k] == 0 || sharp[3 * i + k] == 255; };
        if (clipped(0) || clipped(1) || clipped(2)) continue;
        // Only bytes 1 and 2 of each triple are compared. Byte 0 is the luminance, which
        // sharpening is meant to change.
        EXPECT_NEAR(after[3 * i + 1], before[3 * i + 1], 2) << i;
        EXPECT_NEAR(after[3 * i + 2], before[3 * i + 2], 2) << i;
    }
    auto inPlace = rgb;
    ASSERT_EQ(KZFSharpen_8u_C3(inPlace.data(), inPlace.data(), 1, 8, 3, width, height, width * 3, width * 3,
                               kFilterWeighted, 2, 100),
              1);
    EXPECT_EQ(inPlace, sharp);
}

TEST(FilterWorkers, RefusalsAndDispatchers)
{
    // 64 bytes are enough for the largest page used below, four rows of 12 bytes.
    uint8_t page[64] = {}, out[64];
    EXPECT_EQ(KZFBlur_8u_C1(nullptr, out, 0, 8, 1, 4, 4, 4, 4, kFilterWeighted, 1, 50), -10);
    // From here each worker call has one argument out of range: depth, source step below the
    // width, filter kind, radius, amount, threshold or channel code. The null source above has its
    // own code, -10.
    EXPECT_EQ(KZFBlur_8u_C1(page, out, 0, 16, 1, 4, 4, 4, 4, kFilterWeighted, 1, 50), -2);
    EXPECT_EQ(KZFBlur_8u_C1(page, out, 0, 8, 1, 4, 4, 3, 4, kFilterWeighted, 1, 50), -2);
    EXPECT_EQ(KZFBlur_8u_C1(page, out, 0, 8, 1, 4, 4, 4, 4, 3, 1, 50), -2);
    EXPECT_EQ(KZFBlur_8u_C1(page, out, 0, 8, 1, 4, 4, 4, 4, kFilterWeighted, 8, 50), -2);
    // Blur stops at 100 percent, whereas the sharpen and unblur workers are run with 375 and 250
    // in the reference test.
    EXPECT_EQ(KZFBlur_8u_C1(page, out, 0, 8, 1, 4, 4, 4, 4, kFilterWeighted, 1, 101), -2);
    EXPECT_EQ(KZFUnsharpMask_8u_C1(page, out, 0, 8, 1, 4, 4, 4, 4, kFilterWeighted, 1, 257, 80), -2);
    EXPECT_EQ(KZFSharpen_8u_C3(page, out, 6, 8, 3, 4, 4, 12, 12, kFilterWeighted, 1, 50), -2);
    EXPECT_EQ(KZFSharpen_8u_C3(page, out, 5, 8, 3, 4, 4, 12, 12, kFilterWeighted, 1, 50), -2);

    // The dispatchers report an unsupported layout as -4, not with the -2 of the workers: first 16
    // bits, then two bytes per pixel.
    EXPECT_EQ(KZFBlur(page, out, 0, 16, 1, 4, 4, 4, 4, 0, 0, 0, kFilterWeighted, 1, 50), -4);
    EXPECT_EQ(KZFBlur(page, out, 0, 8, 2, 4, 4, 8, 8, 0, 0, 0, kFilterWeighted, 1, 50), -4);
    EXPECT_EQ(KZFBlur(page, out, 0, 8, 1, 4, 4, 4, 4, 1, 0, 4, kFilterWeighted, 1, 50), -4);
    // Differs from the refused call above only in having 3 where that one has 4, which pins the
    // limit between them.
    EXPECT_EQ(KZFBlur(page, out, 0, 8, 1, 4, 4, 4, 4, 1, 0, 3, kFilterWeighted, 1, 50), 1);
    EXPECT_EQ(KZFUnblurMask(page, out, 1, 8, 3, 4, 4, 12, 12, 0, 0, 0, kFilterWeighted, 1, 10, 50), 1);
}

TEST(FilterEntries, RadiusFromResolution)
{
    // Unequal resolutions of 300 and 600 give 5, the radius of 600 by 600 and not the 4 of 300 by
    // 300. Zero and negative values fall back to 3, the same as 200 dpi.
    struct Case { int x, y, radius; } cases[] = {
        {200, 200, 3}, {300, 300, 4}, {600, 600, 5}, {300, 600, 5}, {1200, 1200, 7}, {0, 0, 3}, {-50, 10, 3},
        {800, 800, 6},
    };
    for (const auto& c : cases) EXPECT_EQ(FilterRadiusFor(c.x, c.y), c.radius) << c.x << "/" << c.y;
}

// Strength 0: blur and sharpen copy whole rows, padding included, but for the last row,
// which ends at its last pixel (a page placed inside its rows has nothing after it); the
// unsharp mask copies only the pixels. A destination of NULL is allocated for the caller.
TEST(FilterEntries, StrengthZeroCopies)
{
    const int width = 9, height = 5, step = 12;
    auto page = RandomBytes(size_t(step) * height, 8);
    int64_t status = 1;
    uint8_t* out = nullptr;
    ASSERT_EQ(fBlur(page.data(), &out, 8, 0, width, height, step, 300, 300, 0, &status), SS_SUCCESS);
    ASSERT_NE(out, nullptr);
    // Four full rows of 12 bytes and 9 pixels of the last make 57 of the page's 60 bytes.
    const size_t copied = size_t(step) * (height - 1) + width;
    EXPECT_EQ(std::vector<uint8_t>(out, out + copied), std::vector<uint8_t>(page.begin(), page.begin() + copied));
    // Placed at x = 3 in a buffer that ends with the last row's last pixel.
    const std::vector<uint8_t> placed(page.begin(), page.begin() + 3 + copied);
    uint8_t* fromPlaced = nullptr;
    // The source starts 3 bytes into a 60-byte buffer, so the 57 copied bytes end exactly at its
    // end. Copying a full last row would read 3 bytes past it.
    ASSERT_EQ(fSharpen(placed.data() + 3, &fromPlaced, 8, 0, width, height, step, 300, 300, 0, &status), SS_SUCCESS);
    EXPECT_EQ(std::vector<uint8_t>(fromPlaced, fromPlaced + copied),
              std::vector<uint8_t>(page.begin() + 3, page.begin() + 3 + copied));
    FreeMemory(fromPlaced);
    // The buffer from the blur call is now passed in as an existing destination. Filling 60 bytes
    // relies on the entry having allocated whole rows, including the last row's padding.
    std::memset(out, 0x33, page.size());
    ASSERT_EQ(fUnsharpMask(page.data(), &out, 8, 0, width, height, step, 300, 300, 0, &status), SS_SUCCESS);
    // Columns 9 to 11 of every row must still hold the fill, which separates this pixel copy from
    // the row copy above.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < step; ++x)
            ASSERT_EQ(out[y * step + x], x < width ? page[y * step + x] : 0x33);
    FreeMemory(out);
}

// The entry's choice of worker parameters: unsharp strength 8 is threshold 15 at
// amount 80 with the 300-dpi radius 4.
TEST(FilterEntries, StrengthPicksWorkerParameters)
{
    const int width = 40, height = 30;
    auto page = RandomBytes(size_t(width) * height, 9);
    int64_t status = 0;
    std::vector<uint8_t> out(page.size());
    // A destination that is not null is written in place, so the vector keeps ownership and
    // nothing is freed. The comparisons read the vector itself and would fail if the entry swapped
    // in a buffer of its own.
    uint8_t* dst = out.data();
    ASSERT_EQ(fUnsharpMask(page.data(), &dst, 8, 0, width, height, width, 300, 300, 8, &status), SS_SUCCESS);
    EXPECT_EQ(out, ReferenceFilter(Rule::Unsharp, page, width, height, 4, 15, 80));
    // Strength 15 is the full blur, amount 100, and 200 dpi selects radius 3.
    ASSERT_EQ(fBlur(page.data(), &dst, 8, 0, width, height, width, 200, 200, 15, &status), SS_SUCCESS);
    EXPECT_EQ(out, ReferenceFilter(Rule::Blur, page, width, height, 3, 0, 100));
    // Strength 3 sharpens by 75 percent, and 600 dpi selects radius 5.
    ASSERT_EQ(fSharpen(page.data(), &dst, 8, 0, width, height, width, 600, 600, 3, &status), SS_SUCCESS);
    EXPECT_EQ(out, ReferenceFilter(Rule::Sharpen, page, width, height, 5, 0, 75));
}

TEST(FilterEntries, RefusalsInOrder)
{
    uint8_t page[64] = {};
    // Points at a real buffer so that the loop can check that a refusal neither replaces nor
    // clears the caller's pointer.
    uint8_t* dst = page;
    // Each row breaks one rule. Short rows are one byte under the 12 that four 24-bit pixels need,
    // and strength 16 is one above the 15 accepted in the test before.
    struct Case { const char* what; const uint8_t* src; uint8_t** dst; int64_t bits; uint64_t seq; int64_t w, h, bpl;
                  uint8_t strength; int64_t msg, status; } cases[] = {
        {"no source", nullptr, &dst, 8, 0, 4, 4, 4, 1, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR},
        {"no destination", page, nullptr, 8, 0, 4, 4, 4, 1, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR},
        {"16 bits", page, &dst, 16, 0, 4, 4, 8, 1, SS_NOTSUPPORT, ERR_BADSCANMODE},
        {"height 0", page, &dst, 8, 0, 4, 0, 4, 1, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA},
        {"short rows", page, &dst, 24, 0, 4, 4, 11, 1, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA},
        {"strength 16", page, &dst, 8, 0, 4, 4, 4, 16, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA},
        {"sequence 6", page, &dst, 24, 6, 4, 4, 12, 1, SS_NOTSUPPORT, ERR_BADSCANMODE},
    };
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so a match shows that the entry set the status.
        int64_t status = 1;
        EXPECT_EQ(fSharpen(c.src, c.dst, c.bits, c.seq, c.w, c.h, c.bpl, 300, 300, c.strength, &status), c.msg) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(dst, page) << c.what;
    }
    // Without a status pointer the return value is the only report, and it is the same message as
    // for the other missing pointers.
    EXPECT_EQ(fBlur(page, &dst, 8, 0, 4, 4, 4, 300, 300, 1, nullptr), SS_BITSUNSUPPORTED);
}

// The destination size is formed in 64 bits: 70000 x 70000 bytes cannot be had, and
// the call fails cleanly instead of allocating a wrapped size and reading past the page.
TEST(FilterEntries, HugePageFailsForMemoryWithoutReading)
{
    // The product is 4,900,000,000, which in 32 bits would wrap to 605,032,704. A block of that
    // size might well be granted, and the filter would then run far beyond these 16 bytes.
    uint8_t page[16] = {};
    uint8_t* out = nullptr;
    int64_t status = 0;
    EXPECT_EQ(fBlur(page, &out, 8, 0, 70000, 70000, 70000, 300, 300, 5, &status), SS_LOWMEMORY);
    EXPECT_EQ(status, ERR_LOWMEMORY);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
