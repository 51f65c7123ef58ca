// Integer FFT, descriptors and angle signature, and the contour-pair direction test.
#include "imagelib/orientation/shape_integer_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "imagelib/helpers/geometry.h"
#include "imagelib/orientation/start_refinement.h"
#include "imagelib/orientation/turn_accumulation.h"
#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

constexpr int32_t kFftSize = 128;
// 2 pi x 1024 is 6433.98, rounded to 6434; the half turn is 3217.
constexpr int64_t kFullTurn = 6434;
constexpr int64_t kHalfTurn = 3217;

// Factors of the forward transform, scaled by 128 and truncated toward zero. For k = 16 the angle
// is 45 degrees and 128 x 0.7071 = 90.5, so c is 90 and s is -90. The butterflies read indices 0
// to 63 only.
struct Twiddles {
    std::array<int64_t, kFftSize> c, s;
    Twiddles()
    {
        for (int32_t k = 0; k < kFftSize; ++k) {
            const double a = 2 * M_PI * k / kFftSize;
            c[size_t(k)] = int64_t(std::trunc(128 * std::cos(a)));
            s[size_t(k)] = int64_t(std::trunc(-128 * std::sin(a)));
        }
    }
};

const Twiddles& TwiddleTables()
{
    // Built on the first call and shared by later ones; the language makes this initialisation run
    // once even with several threads.
    static const Twiddles tables;
    return tables;
}

// Mirrors the seven index bits: 1 becomes 64 and 3 becomes 96.
int32_t ReverseSevenBits(int32_t k)
{
    int32_t r = 0;
    for (int32_t b = 0; b < 7; ++b) r |= ((k >> b) & 1) << (6 - b);
    return r;
}

int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Makes room for count 4-byte integers. The element count is set only after the growth succeeded,
// so a failure leaves the old one in place.
ZRResult GrowInts(ZRBuf* out, int32_t count, int32_t dataNumber)
{
    if (ZRResult r = zrGrowBuf(0, out, uint64_t(uint32_t(count)) * 4, kZrZeroFill, 0)) return r;
    out->iDataNumber = dataNumber;
    return ZR_SUCCESS;
}

}  // namespace

ZRResult AOIntFFT128(const ZRBuf* in, ZRBuf* out)
{
    if (!in || !out || !in->cpBuf) return ZR_ERR_PARAM;
    if (in->iDataNumber != kFftSize) return ZR_ERR_RANGE;
    if (ZRResult r = GrowInts(out, 2 * kFftSize, 2 * kFftSize)) return r;
    const Twiddles& t = TwiddleTables();
    const int32_t* x = static_cast<const int32_t*>(in->cpBuf);
    // 64-bit work values: sums of 128 samples and their products with the twiddles
    // leave the 32-bit range long before the result does.
    std::array<int64_t, kFftSize> re{}, im{};
    for (int32_t k = 0; k < kFftSize; ++k) re[size_t(k)] = x[k];
    // Seven decimation-in-frequency stages, done in place. Each stage halves the butterfly span
    // and doubles the number of groups: stage 1 has half = 32, groups at 0 and 64, and uses every
    // second twiddle.
    for (int32_t st = 0; st < 7; ++st) {
        const int32_t half = 64 >> st;
        for (int32_t g = 0; g < (1 << st); ++g) {
            const int32_t base = g * 2 * half;
            for (int32_t j = 0; j < half; ++j) {
                const size_t a = size_t(base + j), b = size_t(base + j + half);
                const size_t i = size_t(j << st);
                // The differences must be taken before the sums overwrite re[a] and im[a].
                const int64_t dr = re[a] - re[b], di = im[a] - im[b];
                re[a] += re[b];
                im[a] += im[b];
                // Dividing by 128 takes the twiddle scale out again at every stage, so it does not
                // build up; the quotient is truncated toward zero.
                re[b] = (dr * t.c[i] - di * t.s[i]) / 128;
                im[b] = (di * t.c[i] + dr * t.s[i]) / 128;
            }
        }
    }
    int32_t* o = static_cast<int32_t*>(out->cpBuf);
    for (int32_t k = 0; k < kFftSize; ++k) {
        // The stages leave the result in bit-reversed order, so output k is fetched from the
        // mirrored index. A constant input of 1 gives re[0] = 128 and therefore o[0] = 1408.
        const size_t r = size_t(ReverseSevenBits(k));
        o[2 * k] = Saturate(11 * re[r]);
        o[2 * k + 1] = Saturate(11 * im[r]);
    }
    return ZR_SUCCESS;
}

ZRResult AOIntDescriptors(const ZRBuf* in, ZRBuf* out)
{
    if (!in || !out || !in->cpBuf) return ZR_ERR_PARAM;
    // The count is in integers, not pairs: 16 pairs are 32 values.
    if (in->iDataNumber < 32) return ZR_ERR_RANGE;
    const int32_t* z = static_cast<const int32_t*>(in->cpBuf);
    // The products are formed in 64 bits because the square of an int32 can exceed 32 bits.
    auto magnitude2 = [&](int32_t k) {
        return double(int64_t(z[2 * k]) * z[2 * k] + int64_t(z[2 * k + 1]) * z[2 * k + 1]);
    };
    // The scale is a whole number, so descriptors move in steps as |Z_0| grows. With |Z_0| = 25000
    // the quotient 2.5 becomes 2, and a |Z_k| of 5000 yields 2500.
    const int64_t scale = int64_t(std::sqrt(magnitude2(0) + 0.5) / 10000);
    if (scale == 0) return ZR_ERR_ZERO;
    if (ZRResult r = GrowInts(out, 16, 16)) return r;
    int32_t* o = static_cast<int32_t*>(out->cpBuf);
    o[0] = 10000;
    for (int32_t k = 1; k < 16; ++k) o[k] = Saturate(int64_t(std::sqrt(magnitude2(k)) / double(scale)));
    return ZR_SUCCESS;
}

// Integer twin of AOAngleSignature: the same checks, reference direction and turn accumulation,
// with angles as whole 1/1024 radians.
ZRResult AOAngleSignatureInt(const ZRPoint* points, int32_t n, ZRCentroid* centre, ZRBuf* out,
                             int32_t start, uint8_t flag, double referenceDegrees)
{
    if (!points || !out || !centre || n < 0) return ZR_ERR_PARAM;
    if (n == 0) return ZR_ERR_EMPTY;
    if (start < 0 || start >= n) return ZR_ERR_PARAM;
    // A centre marked valid is used as given; otherwise it is computed into the caller's record.
    if (!centre->iValid) {
        centre->iScale = 128;
        zrCentroid(points, n, centre);
    }
    if (ZRResult r = GrowInts(out, n, n)) return r;
    const int64_t h = int64_t(std::trunc(128 * CosDeg(referenceDegrees)));
    const int64_t l = int64_t(std::trunc(128 * SinDeg(referenceDegrees)));
    auto direction = [&](const ZRPoint& p, int64_t previous) {
        // Offsets are in units of 1/iScale pixel, which keeps the fraction of the centre. The unit
        // cancels when the cosine is divided by r.
        const int64_t X = int64_t(centre->iScale) * p.x - centre->iScaledX;
        const int64_t Y = int64_t(centre->iScale) * p.y - centre->iScaledY;
        const double r = std::sqrt(double(X) * double(X) + double(Y) * double(Y));
        if (r == 0) return previous;  // a point on the centre has no direction
        // The 128 cancels the scale of h and l. Their truncation and rounding can push the
        // quotient slightly past 1, where acos would give NaN, hence the clamp.
        const double cosine = std::clamp(double(-h * Y - l * X) / (128 * r), -1.0, 1.0);
        const int64_t theta = int64_t(1024 * std::acos(cosine));
        // acos covers only half a turn, so the side of the reference axis picks the other half. At
        // 0 degrees a point at X = 100, Y = 0 gives 1608, and one at X = -100 gives 6434 - 1608 =
        // 4826.
        return h * X < l * Y ? kFullTurn - theta : theta;
    };
    int32_t* v = static_cast<int32_t*>(out->cpBuf);
    AccumulateTurns(points, n, start, flag == 1 ? int64_t(0) : kHalfTurn, kFullTurn, kHalfTurn, direction,
                    [v](int32_t k, int64_t sum) { v[k] = Saturate(sum); });
    return ZR_SUCCESS;
}

int32_t AORefineStartInt(const ZRBuf* in, const AOShapeTemplate& t, int32_t guess)
{
    // Without samples there is nothing to search, so the guess stands. The buffer must hold int32
    // values, not the doubles of the floating-point signal.
    if (!in || !in->cpBuf) return guess;
    const int32_t* samples = static_cast<const int32_t*>(in->cpBuf);
    return RefineStartOver(in->iDataNumber, [samples](int64_t i) { return samples[i]; }, t, guess);
}

int32_t AOPairAlongDirection(const AOContourPair* pair, const double direction[2], const double point[2])
{
    if (!pair || !direction || !point || pair->uiCount != 2) return 0;
    const double length = std::hypot(direction[0], direction[1]);
    if (length == 0) return 0;
    ZRCentroid c[2] = {};
    for (int i = 0; i < 2; ++i) {
        const ZRPointArray* contour = pair->apContours[i];
        if (!contour || zrCentroid(contour->pPoints, contour->iCount, &c[i]) != ZR_SUCCESS) return 0;
    }
    const double dx = c[0].dX - c[1].dX, dy = c[0].dY - c[1].dY;
    const double l2 = dx * dx + dy * dy;
    // Coinciding centres have no line between them to test.
    if (l2 > 0) {
        const double cosine = (dx * direction[0] + dy * direction[1]) / (std::sqrt(l2) * length);
        // 0.707 is about the cosine of 45 degrees. The absolute value makes the order of the
        // contours and the sign of the direction irrelevant.
        if (std::fabs(cosine) < 0.707) return 0;
    }
    auto distance2 = [&](const ZRCentroid& centre) {
        return (point[0] - centre.dX) * (point[0] - centre.dX) + (point[1] - centre.dY) * (point[1] - centre.dY);
    };
    // Squared distances are compared, so no root is needed. With centres (0,0) and (10,0), the
    // point (5,8) passes with 89 <= 100 and (5,9) fails with 106. When the centres coincide, only
    // that very point passes.
    return distance2(c[0]) <= l2 && distance2(c[1]) <= l2 ? 1 : 0;
}
