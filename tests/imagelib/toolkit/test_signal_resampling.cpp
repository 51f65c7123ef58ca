// Resampling closed signals to a given length and their normalisation.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "imagelib/toolkit/signal_resampling.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

const double kOne = 1.0, kZero = 0.0, k128 = 128.0;

struct Signals {
    std::vector<double> data;
    ZRSignal source{}, target{};
    explicit Signals(std::vector<double> values, int32_t n, int32_t armed = 5) : data(std::move(values))
    {
        zrInitSignal(&source, data.data(), int32_t(data.size() * 8), int32_t(data.size()), &kOne, &kZero, &k128, 0,
                     ZR_OWN_TAG(), ZR_STORAGE_TRACKED);
        zrInitSignal(&target, nullptr, 0, n, &kOne, &kZero, &k128, armed, ZR_OWN_TAG(), ZR_STORAGE_TRACKED);
    }
    ~Signals() { zrFreeOwner(0, target.pOwnerTag); }
    std::vector<double> Out() const { return {target.dpBuf, target.dpBuf + target.iDataNumber}; }
};

TEST(SignalResampling, InterpolatesAroundTheClosedSignal)
{
    // 1, 2, 3, 4 to 8: raw 8, 12, 16, 20, 24, 28, 32, 20 (the last between 4 and 1), then
    // scaled so the largest is 128.
    Signals up({1, 2, 3, 4}, 8);
    ASSERT_EQ(zrResampleSignal(0, &up.target, &up.source, 4), 0);
    EXPECT_EQ(up.Out(), (std::vector<double>{32, 48, 64, 80, 96, 112, 128, 80}));
    EXPECT_EQ(up.target.iNormMode, 4);

    Signals down({1, 2, 3, 4, 5, 6, 7, 8}, 4);
    ASSERT_EQ(zrResampleSignal(0, &down.target, &down.source, 8), 0);
    EXPECT_EQ(down.Out(), (std::vector<double>{4, 12, 20, 28}));
    EXPECT_EQ(down.target.iNormMode, 5);  // mode 8 leaves the gate as it was
}

TEST(SignalResampling, SixtyFourToOneTwentyEightReadsOnlyTheSource)
{
    // A heap block of exactly 64 samples: a read past it stops the test under ASan.
    std::vector<double> values(64);
    for (int i = 0; i < 64; ++i) values[i] = i + 1;
    Signals s(values, 128);
    ASSERT_EQ(zrResampleSignal(0, &s.target, &s.source, 8), 0);
    EXPECT_EQ(s.target.dpBuf[126], 128 * 64.0);
    EXPECT_EQ(s.target.dpBuf[127], 64 * 64.0 + 64 * 1.0);
}

TEST(SignalResampling, RefusalsLeaveTheTarget)
{
    Signals s({1, 2, 3}, 6);
    for (int mode : {0, 3, 5, 6, 7}) EXPECT_EQ(zrResampleSignal(0, &s.target, &s.source, mode), -4) << mode;
    EXPECT_EQ(s.target.dpBuf, nullptr);
    ASSERT_EQ(zrResampleSignal(0, &s.target, &s.source, 4), 0);
    EXPECT_EQ(zrResampleSignal(0, &s.target, &s.source, 4), -11);  // not re-armed
    Signals unarmed({1, 2}, 4, 4);
    EXPECT_EQ(zrResampleSignal(0, &unarmed.target, &unarmed.source, 4), -11);
    Signals empty({}, 4);
    EXPECT_EQ(zrResampleSignal(0, &empty.target, &empty.source, 4), -11);
}

TEST(SignalResampling, FlatSignalsAreRefused)
{
    Signals flat({5, 5, 5}, 6);
    EXPECT_EQ(zrResampleSignal(0, &flat.target, &flat.source, 2), -12);
    EXPECT_EQ(flat.Out(), std::vector<double>(6, 0.0));  // every value the low bound
    EXPECT_EQ(flat.target.iNormMode, 5);
    // Every point on the centre: nothing to scale by, and no division by zero.
    Signals zero({0, 0, 0}, 6);
    EXPECT_EQ(zrResampleSignal(0, &zero.target, &zero.source, 4), -12);
    EXPECT_EQ(zero.Out(), std::vector<double>(6, 0.0));
}

TEST(SignalResampling, LengthModeDividesByTheTargetLength)
{
    Signals s({10, 20}, 2);
    s.target.dScale = 4.0;
    ASSERT_EQ(zrResampleSignal(0, &s.target, &s.source, 1), 0);
    EXPECT_EQ(s.Out(), (std::vector<double>{20, 40}));  // trunc(v) x 4 / (2 x 1), copied unweighted
    EXPECT_EQ(s.target.iNormMode, 1);
}

TEST(SignalResampling, IntegerSumsBeyondInt32)
{
    // 2^30 resampled from 2 to 4 samples weighs 4 x 2^30 before scaling: 64-bit sums
    // bring it to the maximum, and a result that stays too large is refused.
    std::vector<int32_t> values{1 << 30, 1 << 30};
    ZRIntSignal src{values.data(), 8, 2, ZR_OWN_TAG(), ZR_STORAGE_TRACKED, 1, 0, 128, 0};
    ZRIntSignal dst{nullptr, 0, 4, ZR_OWN_TAG(), ZR_STORAGE_TRACKED, 1, 0, 128, 5};
    ASSERT_EQ(zrResampleIntSignal(0, &dst, &src, 4), 0);
    EXPECT_EQ(std::vector<int32_t>(dst.ipBuf, dst.ipBuf + 4), std::vector<int32_t>(4, 128));
    dst.iNormMode = 5;
    const int32_t before = dst.ipBuf[0];
    EXPECT_EQ(zrResampleIntSignal(0, &dst, &src, 8), -11);
    EXPECT_EQ(dst.ipBuf[0], before);
    zrFreeOwner(0, dst.pOwnerTag);
}

TEST(SignalResampling, BareArraysGiveTrueValues)
{
    const double in[4] = {1, 2, 3, 4};
    double out[8];
    ASSERT_EQ(zrResampleArray(out, 8, 8, in, 4), 0);
    EXPECT_EQ(std::vector<double>(out, out + 8), (std::vector<double>{2, 3, 4, 5, 6, 7, 8, 5}));
    EXPECT_EQ(zrResampleArray(out, 0, 8, in, 4), -4);
    EXPECT_EQ(zrResampleArray(nullptr, 8, 8, in, 4), -4);
}

}  // namespace
