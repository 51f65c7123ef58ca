// The profile high-pass: the mean goes, the band passes, tails and short profiles are
// handled block by block, and values truncate toward zero.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/toolkit/high_pass.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

constexpr ZROwnerTag kHighPassTag = 0x41F;

// The filter works in place on the by-value copy, so the caller's vector survives for comparison.
// The exponent k sets the block length (6 gives 64) and b the width of the band that passes. Null
// descriptors are accepted for the working buffers.
std::vector<int32_t> Filter(std::vector<int32_t> values, int32_t k, int32_t b)
{
    ZRBuf signal{values.data(), int32_t(values.size() * 4), int32_t(values.size()), 0, 2};
    EXPECT_EQ(zrFFTHighPass(1, &signal, k, b, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    return values;
}

// The values repeat from run to run and are never negative, which the truncation check below
// relies on. For salt 1, entry 0 is 1 + 40 = 41 and entry 1 is 8.
std::vector<int32_t> Ramp(int n, int salt)
{
    std::vector<int32_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = (i * 7 + salt) % 31 + (i % 9 == 0 ? 40 : 0);
    return v;
}

TEST(HighPass, RemovesTheMeanAndHonoursTheBand)
{
    EXPECT_EQ(Filter(std::vector<int32_t>(64, 9), 6, 62), std::vector<int32_t>(64, 0));
    EXPECT_EQ(Filter(Ramp(64, 1), 6, 0), std::vector<int32_t>(64, 0));
    const std::vector<int32_t> in = Ramp(64, 2), all = Filter(in, 6, 64);
    // A band of 64 passes the whole spectrum, mean included. Rounding can bring 12 back as
    // 11.999..., which truncates to 11, so a value may come out one lower but not one higher.
    for (size_t i = 0; i < 64; ++i) EXPECT_TRUE(all[i] == in[i] || all[i] == in[i] - 1) << i;
    // A band wider than the block acts like the full one.
    EXPECT_EQ(Filter(in, 6, 80), all);
}

TEST(HighPass, NegativeValuesTruncateTowardZero)
{
    // An impulse of 64 less its mean and its highest bin: -1 - cos(2 pi j / 64) off the impulse.
    std::vector<int32_t> impulse(64, 0);
    impulse[0] = 64;
    const std::vector<int32_t> out = Filter(impulse, 6, 62);
    EXPECT_EQ(out[4], -1);   // -1.92
    EXPECT_EQ(out[8], -1);   // -1.71
    // Rounding down would give -1 here, and rounding to nearest would turn entry 4 into -2.
    EXPECT_EQ(out[24], 0);   // -0.29
    EXPECT_EQ(out[40], 0);   // -0.29
}

TEST(HighPass, TailsAndShortProfilesUseWholeBlocks)
{
    const std::vector<int32_t> in = Ramp(100, 3);
    const std::vector<int32_t> out = Filter(in, 6, 62);
    const std::vector<int32_t> head = Filter({in.begin(), in.begin() + 64}, 6, 62);
    // The last block is moved back to end with the data: it covers entries 36 to 99, and its part
    // from 28 on supplies entries 64 to 99. It is filtered from the original values, not from the
    // overlap already filtered with the head.
    const std::vector<int32_t> tail = Filter({in.begin() + 36, in.end()}, 6, 62);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 64), head);
    EXPECT_EQ(std::vector<int32_t>(out.begin() + 64, out.end()), std::vector<int32_t>(tail.begin() + 28, tail.end()));
    std::vector<int32_t> shortProfile = Ramp(40, 4), padded = shortProfile;
    padded.resize(64, 0);
    const std::vector<int32_t> filteredPad = Filter(padded, 6, 62);
    // A short profile is padded with zeros to a full block, and just its own 40 entries are
    // written back.
    EXPECT_EQ(Filter(shortProfile, 6, 62), std::vector<int32_t>(filteredPad.begin(), filteredPad.begin() + 40));
}

TEST(HighPass, CallerBuffersAndRefusals)
{
    std::vector<int32_t> values = Ramp(70, 5);
    const std::vector<int32_t> expected = Filter(values, 5, 30);
    ZRBuf signal{values.data(), 280, 70, 0, 2};
    ZRBuf bufs[5];
    for (ZRBuf& b : bufs) b = {nullptr, 0, 0, kHighPassTag, ZR_STORAGE_TRACKED};
    ASSERT_EQ(zrFFTHighPass(1, &signal, 5, 30, &bufs[0], &bufs[1], &bufs[2], &bufs[3], &bufs[4]), 0);
    EXPECT_EQ(values, expected);
    // Blocks of 32 points need 32 table entries, and 64 doubles for 32 complex values.
    EXPECT_EQ(bufs[2].iDataNumber, 32);
    EXPECT_EQ(bufs[4].iDataNumber, 64);
    ZRBuf odd{nullptr, 0, 0, kHighPassTag, 3};
    // Storage kind 3 is refused even though the other buffers are absent.
    EXPECT_EQ(zrFFTHighPass(1, &signal, 5, 30, &odd, nullptr, nullptr, nullptr, nullptr), ZR_ERR_RANGE);
    EXPECT_EQ(zrFFTHighPass(1, &signal, -1, 30, nullptr, nullptr, nullptr, nullptr, nullptr), ZR_ERR_PARAM);
    EXPECT_EQ(zrFFTHighPass(1, &signal, 5, -1, nullptr, nullptr, nullptr, nullptr, nullptr), ZR_ERR_PARAM);
    signal.iDataNumber = 0;
    EXPECT_EQ(zrFFTHighPass(1, &signal, 5, 30, nullptr, nullptr, nullptr, nullptr, nullptr), ZR_ERR_RANGE);

    std::vector<int32_t> array = Ramp(70, 5);
    void* time = nullptr;
    int32_t timeCap = 0, scratchCap = 0;
    std::vector<double> table(32);
    // Capacities are in bytes: 32 doubles take 256, so 255 is too small.
    int32_t tableCap = 256, smallCap = 255;
    const ZRHighPassBuffer t{&time, &timeCap, 1}, sp{nullptr, &scratchCap, 8}, c{table.data(), &tableCap, 2},
        s{nullptr, nullptr, 8}, w{nullptr, nullptr, 8}, small{table.data(), &smallCap, 4}, none{nullptr, nullptr, 0};
    ASSERT_EQ(zrFFTHighPassArray(1, array.data(), 70, 5, 30, t, sp, c, s, w, kHighPassTag), 0);
    EXPECT_EQ(array, expected);
    // The time buffer started empty and grew to 32 complex values of 16 bytes.
    EXPECT_EQ(timeCap, 512);
    EXPECT_EQ(zrFFTHighPassArray(1, array.data(), 70, 5, 30, t, sp, small, s, w, kHighPassTag), ZR_ERR_SMALLBUF);
    EXPECT_EQ(zrFFTHighPassArray(1, array.data(), 70, 5, 30, t, none, c, s, w, kHighPassTag), ZR_ERR_PARAM);
    // An exponent of 0 is refused in this form.
    EXPECT_EQ(zrFFTHighPassArray(1, array.data(), 70, 0, 30, t, sp, c, s, w, kHighPassTag), ZR_ERR_PARAM);
    FreeOwnerBlocks(1, 0, kHighPassTag);
}

}  // namespace
