// Fast and direct transforms beside a plain long-double DFT, the round trip, magnitudes
// and the bit-identical twiddle tables.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "counting_allocator.h"
#include "imagelib/toolkit/fft_kernel.h"
#include "imagelib/toolkit/fourier.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Blocks allocated by these tests share this tag, so a single FreeOwnerBlocks call releases them
// together.
constexpr ZROwnerTag kFourierTag = 0xFF7;

// Orthonormal forward DFT: (1/sqrt(n)) sum x_j exp(-2 pi i jm/n).
std::vector<std::complex<long double>> ReferenceDft(const std::vector<std::complex<double>>& x)
{
    const size_t n = x.size();
    const long double pi = 3.141592653589793238462643383279L;
    std::vector<std::complex<long double>> out(n);
    for (size_t m = 0; m < n; ++m) {
        std::complex<long double> sum = 0;
        for (size_t j = 0; j < n; ++j) {
            // Reducing j * m modulo n keeps the angle within one turn. The value is the same
            // because the exponential has period n, and the cosine and sine lose no precision to a
            // large argument.
            const long double a = -2 * pi * (long double)((j * m) % n) / n;
            sum += std::complex<long double>(x[j].real(), x[j].imag()) * std::complex<long double>(std::cos(a), std::sin(a));
        }
        out[m] = sum / std::sqrt((long double)n);
    }
    return out;
}

// The descriptors start empty with storage kind 1, so the transforms allocate into them. The
// destructor frees by tag and not by descriptor, which means that the end of one instance also
// releases blocks held by another; read results before any instance goes out of scope.
struct Descriptors {
    ZRBuf out{nullptr, 0, 0, kFourierTag, 1}, c{nullptr, 0, 0, kFourierTag, 1};
    ZRBuf s{nullptr, 0, 0, kFourierTag, 1}, w{nullptr, 0, 0, kFourierTag, 1};
    ~Descriptors() { FreeOwnerBlocks(0, 0, kFourierTag); }
    const ZRComplex* Values() const { return static_cast<const ZRComplex*>(out.cpBuf); }
};

// The signal borrows the vector's storage, so the vector must outlive it and must not be resized
// meanwhile. The count is in doubles, not in complex values.
ZRSignal Signal(std::vector<double>& samples)
{
    ZRSignal sig{};
    sig.dpBuf = samples.data();
    sig.iDataNumber = int32_t(samples.size());
    return sig;
}

TEST(FastTransform, MatchesTheReferenceForRealAndComplexInput)
{
    // The exponent gives the length: 0 is the single-point transform and 10 gives 1024 points.
    for (int32_t k : {0, 1, 3, 7, 10}) {
        const size_t n = size_t(1) << k;
        // Twice n doubles serve both kinds: kind 1 reads the first n as real values, kind 2 reads
        // n interleaved real and imaginary pairs.
        std::vector<double> samples(2 * n);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(0.37 * i) * 10 + double(i % 5);
        for (int32_t kind : {1, 2}) {
            std::vector<std::complex<double>> x(n);
            for (size_t j = 0; j < n; ++j)
                x[j] = kind == 1 ? std::complex<double>(samples[j], 0) : std::complex<double>(samples[2 * j], samples[2 * j + 1]);
            const auto ref = ReferenceDft(x);
            Descriptors d;
            ZRSignal sig = Signal(samples);
            ASSERT_EQ(zrFFT(0, &sig, &d.out, k, 1, kind, &d.c, &d.s, &d.w), 0);
            // The output count is in doubles too, two for each complex bin, even when the input
            // was real.
            EXPECT_EQ(d.out.iDataNumber, int32_t(2 * n));
            for (size_t m = 0; m < n; ++m) {
                EXPECT_NEAR(d.Values()[m].dRe, double(ref[m].real()), 1e-10) << k << " " << kind << " " << m;
                EXPECT_NEAR(d.Values()[m].dIm, double(ref[m].imag()), 1e-10) << k << " " << kind << " " << m;
            }
        }
    }
}

TEST(FastTransform, RoundTripAndConstantSignal)
{
    std::vector<double> samples(128);
    for (size_t i = 0; i < 128; ++i) samples[i] = double((i * 37) % 23) - 11.5;
    Descriptors fwd, inv;
    ZRSignal sig = Signal(samples);
    ASSERT_EQ(zrFFT(0, &sig, &fwd.out, 7, 1, 1, &fwd.c, &fwd.s, &fwd.w), 0);
    ZRSignal frequencies{};
    // The forward result is reread as interleaved doubles, hence kind 2 on the way back. The count
    // stays zero in this signal; the exponent 7 sets the length. Both directions scale by
    // 1/sqrt(n), so together they restore the samples without a further factor.
    frequencies.dpBuf = static_cast<double*>(fwd.out.cpBuf);
    ASSERT_EQ(zrFFT(0, &frequencies, &inv.out, 7, 2, 2, nullptr, nullptr, nullptr), 0);
    for (size_t i = 0; i < 128; ++i) {
        EXPECT_NEAR(inv.Values()[i].dRe, samples[i], 1e-12);
        EXPECT_NEAR(inv.Values()[i].dIm, 0, 1e-12);
    }
    std::vector<double> flat(16, 3.0);
    Descriptors d;
    ZRSignal constant = Signal(flat);
    ASSERT_EQ(zrFFT(0, &constant, &d.out, 4, 1, 1, nullptr, nullptr, nullptr), 0);
    // Sixteen samples of 3 sum to 48, and 48 / sqrt(16) = 12. A constant has no other frequency,
    // so the remaining bins vanish.
    EXPECT_NEAR(d.Values()[0].dRe, 12.0, 1e-12);
    for (int m = 1; m < 16; ++m) EXPECT_NEAR(std::hypot(d.Values()[m].dRe, d.Values()[m].dIm), 0, 1e-12);
}

TEST(FastTransform, ArraySlotsAndRefusals)
{
    CountingAllocator counter;
    std::vector<double> samples(8, 1.0);
    ZRSignal sig = Signal(samples);
    Descriptors d;
    EXPECT_EQ(zrFFT(0, &sig, &d.out, 3, 1, 3, nullptr, nullptr, nullptr), ZR_ERR_PARAM);
    EXPECT_EQ(zrFFT(0, &sig, &d.out, -1, 1, 1, nullptr, nullptr, nullptr), ZR_ERR_PARAM);
    // Both refusals must come before any allocation.
    EXPECT_EQ(CountingAllocator::Allocations(), 0);
    ZRComplex* out = nullptr;
    double* cosines = nullptr;
    ASSERT_EQ(zrFFTArray(0, samples.data(), &out, 3, 1, 1, &cosines, nullptr, nullptr, kFourierTag), 0);
    EXPECT_NEAR(out[0].dRe, std::sqrt(8.0), 1e-12);
    EXPECT_EQ(cosines[0], 1.0);
    EXPECT_EQ(CountingAllocator::Live(), 2);  // the output and the kept table; scratch is gone
    EXPECT_EQ(zrFFTArray(0, samples.data(), nullptr, 3, 1, 1, nullptr, nullptr, nullptr, kFourierTag), ZR_ERR_PARAM);
    FreeOwnerBlocks(0, 0, kFourierTag);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

TEST(FastTransform, TwiddleTablesAreBitIdenticalToAFreshEvaluation)
{
    std::vector<double> c(128), s(128);
    // The second argument is the sign of the exponent; -1 negates the sines, as the comparison
    // below shows.
    zrFillTwiddles(7, -1, c.data(), s.data());
    zrFillTwiddles(7, -1, c.data(), s.data());  // from the cache
    const double step = 2.0 * 3.141592653589793 / 128;
    double angle = 0;
    for (int m = 1; m < 128; ++m) {
        // The angle is accumulated by addition, not computed as m * step. The two differ in the
        // last bits, and the comparison is exact, so the order of the roundings is part of what is
        // fixed here.
        angle += step;
        ASSERT_EQ(c[size_t(m)], std::cos(angle));
        ASSERT_EQ(s[size_t(m)], -std::sin(angle));
    }
}

TEST(DirectTransform, OppositeSignAndScaling)
{
    const double impulse[4] = {1, 0, 0, 0};
    ZRComplex* out = nullptr;
    ASSERT_EQ(zrDFT(0, impulse, &out, 4, 1, 1, kFourierTag), 0);
    // The direct transform scales direction 1 by 1/n, giving 1/4 here, where the fast one uses
    // 1/sqrt(n).
    for (int m = 0; m < 4; ++m) EXPECT_EQ(out[m].dRe, 0.25);
    // Direction 2 of a complex sequence is the unscaled forward sum.
    const double seq[6] = {1, 0, 2, 0, 3, 1};
    ASSERT_EQ(zrDFT(0, seq, &out, 3, 2, 2, kFourierTag), 0);
    const auto ref = ReferenceDft({{1, 0}, {2, 0}, {3, 1}});
    for (int m = 0; m < 3; ++m) {
        // The reference is already divided by sqrt(3), so multiplying by it recovers the unscaled
        // sum.
        EXPECT_NEAR(out[m].dRe, double(ref[m].real()) * std::sqrt(3.0), 1e-12);
        EXPECT_NEAR(out[m].dIm, double(ref[m].imag()) * std::sqrt(3.0), 1e-12);
    }
    // An unknown direction is not an error: the call succeeds and the bin reads zero.
    ASSERT_EQ(zrDFT(0, seq, &out, 3, 5, 2, kFourierTag), 0);
    EXPECT_EQ(out[1].dRe, 0);
    EXPECT_EQ(zrDFT(0, seq, nullptr, 3, 1, 2, kFourierTag), ZR_ERR_PARAM);
    FreeOwnerBlocks(0, 0, kFourierTag);
}

TEST(Magnitudes, OfA128PointTransformAndTheZeroReference)
{
    std::vector<double> samples(128);
    // The mean contributes 128 / sqrt(128) to bin 0 and the cosine 64 / sqrt(128) to bin 3. With
    // bin 0 scaled to 10000, bin 3 becomes 5000.
    for (size_t i = 0; i < 128; ++i) samples[i] = 1 + std::cos(2 * 3.141592653589793 * 3 * double(i) / 128);
    Descriptors d;
    ZRSignal sig = Signal(samples);
    ASSERT_EQ(zrFFT(0, &sig, &d.out, 7, 1, 1, &d.c, &d.s, &d.w), 0);
    ZRBuf mags{nullptr, 0, 0, kFourierTag, 1};
    ASSERT_EQ(zrSpectrumMagnitudes(0, &d.out, &mags, 10000), 0);
    EXPECT_EQ(mags.iDataNumber, 128);
    const double* m = static_cast<const double*>(mags.cpBuf);
    EXPECT_EQ(m[0], 10000);
    EXPECT_NEAR(m[3], 5000, 1e-8);
    ZRComplex zero[2] = {{0, 0}, {1, 1}};
    ZRBuf frequencies{zero, 32, 4, 0, 2};
    // A zero bin 0 cannot serve as the reference for scaling. The error is reported, yet the plain
    // magnitudes are still written: bin 1 holds |1 + i| = sqrt(2).
    EXPECT_EQ(zrSpectrumMagnitudes(0, &frequencies, &mags, 1), ZR_ERR_ZERO);
    EXPECT_NEAR(static_cast<const double*>(mags.cpBuf)[1], std::sqrt(2.0), 1e-15);
    EXPECT_EQ(zrMagnitudes(0, &frequencies, nullptr), ZR_ERR_PARAM);
}

}  // namespace
