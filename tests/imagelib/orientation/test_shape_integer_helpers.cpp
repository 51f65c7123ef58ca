// The integer shape helpers: FFT and descriptors against exact values, the integer angle
// signature of a square, the start search against the floating one, the pair test.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "imagelib/orientation/shape_classifier.h"
#include "imagelib/orientation/shape_integer_helpers.h"
#include "imagelib/toolkit/tracked_memory.h"
#include "tests/sampling/run_seed.h"

namespace {

// A descriptor over a caller's vector, grown in pool 0 by the library when too small.
struct IntBuf {
    // The descriptor borrows the vector's storage, so data is declared before buf and must not be
    // resized afterwards. A copied IntBuf would still point into the source's vector.
    explicit IntBuf(std::vector<int32_t> values) : data(std::move(values))
    {
        zrInitBuf(&buf, data.data(), int32_t(data.size() * 4), int32_t(data.size()), 0, 0);
    }
    std::vector<int32_t> data;
    ZRBuf buf{};
};

class IntShapeHelpers : public ::testing::Test {
protected:
    // The output starts without storage, so the helper under test has to provide it under tag_,
    // which is what lets TearDown release it by owner.
    void SetUp() override { zrInitBuf(&out_, nullptr, 0, 0, tag_, ZR_STORAGE_TRACKED); }
    void TearDown() override { zrFreeOwner(0, tag_); }
    // Reads cpBuf afresh on each use, because a later call on the same output may grow the buffer
    // and move it.
    const int32_t* Out() const { return static_cast<const int32_t*>(out_.cpBuf); }
    const ZROwnerTag tag_ = ZR_OWN_TAG();
    ZRBuf out_{};
};

TEST_F(IntShapeHelpers, FftOfConstantImpulseAndLargeCosine)
{
    IntBuf constant(std::vector<int32_t>(128, 1));
    ASSERT_EQ(AOIntFFT128(&constant.buf, &out_), 0);
    // 128 bins come out as interleaved real and imaginary parts, hence 256 integers. The transform
    // carries a gain of 11, so bin 0 of 128 ones is 128 x 11 = 1408.
    EXPECT_EQ(out_.iDataNumber, 256);
    EXPECT_EQ(Out()[0], 1408);
    for (int32_t i = 1; i < 256; ++i) EXPECT_EQ(Out()[i], 0) << i;

    std::vector<int32_t> impulse(128, 0);
    impulse[0] = 1;
    IntBuf one(impulse);
    ASSERT_EQ(AOIntFFT128(&one.buf, &out_), 0);
    for (int32_t k = 0; k < 128; ++k) {
        EXPECT_EQ(Out()[2 * k], 11) << k;
        EXPECT_EQ(Out()[2 * k + 1], 0) << k;
    }

    // Amplitude 2,000,000 at frequency 1: the butterflies' products leave 32 bits, the
    // result (11 x 64 x 2e6) does not.
    std::vector<int32_t> wave(128);
    for (int32_t k = 0; k < 128; ++k) wave[size_t(k)] = int32_t(std::lround(2e6 * std::cos(2 * M_PI * k / 128)));
    IntBuf cosine(wave);
    ASSERT_EQ(AOIntFFT128(&cosine.buf, &out_), 0);
    // A real cosine splits its energy between bins 1 and 127, each 1,408,000,000 and so below the
    // int32 limit of 2,147,483,647. The 3% tolerance leaves room for integer rounding; bin 5,
    // which should be empty, may hold up to 1%.
    EXPECT_NEAR(Out()[2], 11 * 64 * 2e6, 0.03 * 11 * 64 * 2e6);
    EXPECT_NEAR(Out()[2 * 127], 11 * 64 * 2e6, 0.03 * 11 * 64 * 2e6);
    EXPECT_LT(std::abs(Out()[2 * 5]), 0.01 * 11 * 64 * 2e6);

    IntBuf short127(std::vector<int32_t>(127, 1));
    EXPECT_EQ(AOIntFFT128(&short127.buf, &out_), ZR_ERR_RANGE);
}

TEST_F(IntShapeHelpers, DescriptorsScaleByTheFirstMagnitude)
{
    std::vector<int32_t> z(32, 0);
    z[0] = 2000000000;  // |Z0| 2e9: the scale is 200000
    z[2] = 1500000000;
    z[3] = 2000000000;  // |Z1| 2.5e9: squares need 64 bits
    z[4] = 300;
    z[5] = 400;
    IntBuf wide(z);
    ASSERT_EQ(AOIntDescriptors(&wide.buf, &out_), 0);
    EXPECT_EQ(out_.iDataNumber, 16);
    // Magnitudes are divided by |Z0| / 10000, so the first descriptor is 10000 by construction.
    // Then 2.5e9 / 200000 gives 12500, and |Z2| = 500 is too small against the scale and becomes
    // 0.
    EXPECT_EQ(Out()[0], 10000);
    EXPECT_EQ(Out()[1], 12500);
    EXPECT_EQ(Out()[2], 0);

    z.assign(32, 0);
    z[0] = 6000;
    // The magnitude here is about 9999.2, which makes the integer scale 0. With 8000 instead it is
    // exactly 10000, the smallest value that gives a scale of 1.
    z[1] = 7999;  // |Z0| just below 10000: no scale to divide by
    IntBuf small(z);
    EXPECT_EQ(AOIntDescriptors(&small.buf, &out_), ZR_ERR_ZERO);
    z[1] = 8000;
    IntBuf exact(z);
    EXPECT_EQ(AOIntDescriptors(&exact.buf, &out_), 0);
}

TEST_F(IntShapeHelpers, AngleSignatureOfADiamond)
{
    const ZRPoint points[4] = {{10, 0}, {20, 10}, {10, 20}, {0, 10}};
    ZRCentroid centre{};
    ASSERT_EQ(AOAngleSignatureInt(points, 4, &centre, &out_, 0, 1, 0.0), 0);
    EXPECT_EQ(centre.iScale, 128);
    // Angles are radians times 1024, within two units: a quarter turn is about 1608. The points
    // run clockwise around (10, 10), so each step adds one quarter, and flag 1 starts the sweep at
    // 0.
    EXPECT_EQ(std::vector<int32_t>(Out(), Out() + 4), (std::vector<int32_t>{0, 1608, 3216, 4826}));
    ASSERT_EQ(AOAngleSignatureInt(points, 4, &centre, &out_, 2, 0, 0.0), 0);
    // Flag 0 starts at pi, about 3217, and starting from point 2 still gives a rising sequence
    // that is not wrapped at a full turn (6434).
    EXPECT_EQ(std::vector<int32_t>(Out(), Out() + 4), (std::vector<int32_t>{3217, 4827, 6435, 8043}));
    EXPECT_EQ(AOAngleSignatureInt(points, 0, &centre, &out_, 0, 1, 0.0), ZR_ERR_EMPTY);
    // The start is an index, so with four points 3 is the last one accepted.
    EXPECT_EQ(AOAngleSignatureInt(points, 4, &centre, &out_, 4, 1, 0.0), ZR_ERR_PARAM);
}

TEST(IntRefineStart, MatchesTheFloatingSearch)
{
    AOShapeTemplate t{};
    std::mt19937 noise(run_seed::For(3));
    for (auto& r : t.aucRadius) r = uint8_t(noise() % 200);
    for (int32_t n : {127, 256, 640}) {
        std::vector<int32_t> samples(static_cast<size_t>(n));
        for (auto& s : samples) s = int32_t(noise() % 200);
        // Both searches get the same whole numbers, so a different answer can only come from the
        // arithmetic of the search.
        std::vector<double> doubles(samples.begin(), samples.end());
        IntBuf ints(samples);
        ZRSignal signal{};
        signal.dpBuf = doubles.data();
        signal.iDataNumber = n;
        for (int32_t guess : {0, 5, n - 1}) {
            EXPECT_EQ(AORefineStartInt(&ints.buf, t, guess), AORefineStart(signal, t, guess)) << n << " " << guess;
            // Below 128 samples the guess must come back as it is; comparing the two searches
            // alone would not show that.
            if (n < 128) { EXPECT_EQ(AORefineStartInt(&ints.buf, t, guess), guess); }
        }
    }
}

TEST(PairAlongDirection, Cases)
{
    ZRPoint left[2] = {{-1, 0}, {1, 0}};  // centre (0, 0)
    ZRPoint right[2] = {{9, 0}, {11, 0}};  // centre (10, 0)
    ZRPoint same[2] = {{0, -1}, {0, 1}};   // centre (0, 0)
    const ZRPointArray a{left, 2}, b{right, 2}, c{same, 2};
    // The pair stores pointers, so the arrays have to outlive it. wrongCount claims three contours
    // but supplies two, so the count must be refused before a third is used.
    const AOContourPair apart{2, {&a, &b}}, together{2, {&a, &c}}, wrongCount{3, {&a, &b}};
    // The centres of apart lie 10 apart. Point (5, 9) is about 10.3 from the first centre and (15,
    // 0) is 15 from it, so both fail, while (5, 0) passes. The 40 and 50 degree rows bracket the
    // angle limit. With coinciding centres that distance is 0, which leaves only the centre
    // itself.
    const struct {
        const char* name;
        const AOContourPair* pair;
        double direction[2];
        double point[2];
        int32_t expected;
    } cases[] = {
        {"between, along the line", &apart, {1, 0}, {5, 0}, 1},
        {"direction 40 degrees off", &apart, {0.766, 0.643}, {5, 0}, 1},
        {"direction 50 degrees off", &apart, {0.643, 0.766}, {5, 0}, 0},
        {"perpendicular", &apart, {0, 1}, {5, 0}, 0},
        {"too far from the first", &apart, {1, 0}, {5, 9}, 0},
        {"beyond the second", &apart, {1, 0}, {15, 0}, 0},
        {"no direction", &apart, {0, 0}, {5, 0}, 0},
        {"count other than 2", &wrongCount, {1, 0}, {5, 0}, 0},
        {"same centre, point on it", &together, {1, 0}, {0, 0}, 1},
        {"same centre, point off it", &together, {1, 0}, {0, 1}, 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(AOPairAlongDirection(k.pair, k.direction, k.point), k.expected) << k.name;
}

}  // namespace
