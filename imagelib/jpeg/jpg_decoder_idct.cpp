// This file contains the decoder's inverse DCT: the 64-bit method, which keeps damaged
// streams defined, the same method in 32-bit lanes for blocks whose terms are small
// enough for it, in 16-bit SSE2 lanes (eight columns at once) for blocks whose values
// provably stay within 16 bits, and blocks with only a DC term, all giving the same
// samples.
#include "imagelib/jpeg/jpg_decoder_idct.h"

#include "imagelib/jpeg/jpg_short_lanes.h"

#include <algorithm>
#include <cstring>

namespace {

using ShortLanes = JpgShortLanes;

// One 8-point AAN fast inverse DCT with 8-bit constants (the IJG fast integer method)
// on eight terms, 64-bit values or 32-bit or 16-bit lanes alike; the outputs replace
// the terms in order. Each product is (v * c) >> 8.
template <class T>
JPG_LANE_INLINE void inverseDct8(T* p)
{
    T tmp10 = p[0] + p[4], tmp11 = p[0] - p[4];
    T tmp13 = p[2] + p[6];
    T tmp12 = jpgTimesConstant<362>(T(p[2] - p[6])) - tmp13;
    T tmp0 = tmp10 + tmp13, tmp3 = tmp10 - tmp13;
    T tmp1 = tmp11 + tmp12, tmp2 = tmp11 - tmp12;

    T z13 = p[5] + p[3], z10 = p[5] - p[3];
    T z11 = p[1] + p[7], z12 = p[1] - p[7];
    T tmp7 = z11 + z13;
    tmp11 = jpgTimesConstant<362>(T(z11 - z13));
    T z5 = jpgTimesConstant<473>(T(z10 + z12));
    tmp10 = jpgTimesConstant<277>(z12) - z5;
    tmp12 = jpgTimesConstant<-669>(z10) + z5;
    T tmp6 = tmp12 - tmp7;
    T tmp5 = tmp11 - tmp6;
    T tmp4 = tmp10 + tmp5;

    p[0] = tmp0 + tmp7;
    p[7] = tmp0 - tmp7;
    p[1] = tmp1 + tmp6;
    p[6] = tmp1 - tmp6;
    p[2] = tmp2 + tmp5;
    p[5] = tmp2 - tmp5;
    p[4] = tmp3 + tmp4;
    p[3] = tmp3 - tmp4;
}

// 64-bit arithmetic keeps every stream defined; valid streams never leave 32 bits, so
// the results are those of the 32-bit method.
using Dct = int64_t;

inline uint8_t clampSample(Dct x)
{
    x += 128;
    return uint8_t(x < 0 ? 0 : (x > 255 ? 255 : x));
}

// The inverse DCT in 64 bits: columns with dequantisation, then rows, a final shift by
// 5 without rounding. Lines without AC terms take the shortcut (eight copies).
void inverseDct(const int32_t* coef, const int32_t* q, uint8_t* out, int64_t stride)
{
    Dct ws[64];
    for (int c = 0; c < 8; ++c) {
        const int32_t* in = coef + c;
        Dct p[8];
        for (int r = 0; r < 8; ++r) p[r] = Dct(in[8 * r]) * q[8 * r + c];
        if ((in[8] | in[16] | in[24] | in[32] | in[40] | in[48] | in[56]) != 0) inverseDct8(p);
        else
            for (int r = 1; r < 8; ++r) p[r] = p[0];
        for (int r = 0; r < 8; ++r) ws[8 * r + c] = p[r];
    }
    for (int r = 0; r < 8; ++r) {
        Dct* w = ws + 8 * r;
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) != 0) inverseDct8(w);
        else
            for (int k = 1; k < 8; ++k) w[k] = w[0];
        for (int k = 0; k < 8; ++k) out[stride * r + k] = clampSample(w[k] >> 5);
    }
}

using Lanes = JpgLanes;

#if defined(__SSE2__)
// Two lines of eight 16-bit samples, clamped to 0..255 by the saturating pack, as the
// lines at out and out + stride.
JPG_LANE_INLINE void storeLinePair(__m128i first, __m128i second, uint8_t* out, int64_t stride)
{
    const __m128i two = _mm_packus_epi16(first, second);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), two);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + stride), _mm_unpackhi_epi64(two, two));
}
#endif

// Dequantised terms up to this magnitude keep every step of the transform inside 32
// bits (bound found by interval arithmetic over both passes: 31679), so the lane
// version gives the results of the 64-bit one.
constexpr int64_t kLaneSafeTerm = 16384;

// The largest share any value of the 8-point transform (products, their parts and
// 2v included) takes of the term at each position, times 64 and rounded up: the gain
// of that term's path with the products' floors set aside, which add at most 3. Eight
// terms weighing at most kShortLaneBudget keep every value of the transform within
// 32767: the 16-bit lanes then compute exactly what the 64-bit method does. A lone
// term at its position reaches the bound, so the weights are exact at the corners.
constexpr int16_t kShortLaneWeight[8] = {64, 128, 91, 168, 64, 168, 155, 322};
constexpr int32_t kShortLaneBudget = (32767 - 3) * 64;

// The inverse DCT of inverseDct in 32-bit lanes, for blocks whose dequantised terms
// are all within kLaneSafeTerm. The columns first (lanes = columns), then the rows.
JPG_LANE_INLINE void inverseDctLanesBody(const int32_t* coef, const int32_t* q, uint8_t* out, int64_t stride)
{
    Lanes p[8], qs[8];
    std::memcpy(p, coef, sizeof(p));
    std::memcpy(qs, q, sizeof(qs));
    JPG_LANE_UNROLL
    for (int r = 0; r < 8; ++r) p[r] *= qs[r];
    inverseDct8(p);
    Lanes t[8];
    jpgLaneTranspose(p, t);  // lanes = rows
    inverseDct8(t);
    jpgLaneTranspose(t, p);  // back to lines of the block
    JPG_LANE_UNROLL
    for (int r = 0; r < 8; ++r) p[r] = (p[r] >> 5) + 128;
    alignas(32) int32_t samples[64];
    std::memcpy(samples, p, sizeof(samples));
#if defined(__SSE2__)
    // Two saturating packs clamp to 0..255 as the plain loop does.
    const __m128i* s = reinterpret_cast<const __m128i*>(samples);
    JPG_LANE_UNROLL
    for (int i = 0; i < 4; ++i)
        storeLinePair(_mm_packs_epi32(s[4 * i], s[4 * i + 1]), _mm_packs_epi32(s[4 * i + 2], s[4 * i + 3]),
                      out + stride * (2 * i), stride);
#else
    for (int i = 0; i < 64; ++i)
        out[stride * (i / 8) + i % 8] = uint8_t(samples[i] < 0 ? 0 : samples[i] > 255 ? 255 : samples[i]);
#endif
}

JPG_LANE_KERNEL(inverseDctLanes, (const int32_t* coef, const int32_t* q, uint8_t* out, int64_t stride),
                (coef, q, out, stride))

#if defined(__SSE2__)

// Eight 32-bit values as 16-bit lanes (saturated: exact for AC terms and steps, which
// fit 16 bits, and for the DC term where its product fits).
JPG_LANE_INLINE ShortLanes shortLine(const int32_t* v)
{
    return ShortLanes(_mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 4))));
}

// Whether the eight transforms whose terms are lanes r of in[0..7] stay within the
// budget: per lane, the sum of |in[k]| times the weight of position k.
JPG_LANE_INLINE bool withinShortLaneBudget(const ShortLanes* in)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i low = zero, high = zero;
    JPG_LANE_UNROLL
    for (int k = 0; k < 8; k += 2) {
        const __m128i a = _mm_max_epi16(__m128i(in[k]), _mm_sub_epi16(zero, __m128i(in[k])));
        const __m128i b = _mm_max_epi16(__m128i(in[k + 1]), _mm_sub_epi16(zero, __m128i(in[k + 1])));
        const __m128i weights =
            _mm_set1_epi32(int32_t(uint32_t(uint16_t(kShortLaneWeight[k + 1])) << 16 | uint16_t(kShortLaneWeight[k])));
        low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights));
        high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights));
    }
    const __m128i budget = _mm_set1_epi32(kShortLaneBudget);
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi32(low, budget), _mm_cmpgt_epi32(high, budget))) == 0;
}

// The inverse DCT of inverseDct in 16-bit lanes: dequantisation, then the columns
// (lanes = the block's eight columns), the rows after a transpose, and back. It runs
// only as far as it is exact: false, with nothing written, when a dequantised term does
// not fit 16 bits or a pass's terms are past the budget.
JPG_LANE_INLINE bool inverseDctShortBody(const int32_t* coef, const int32_t* q, uint8_t* out, int64_t stride)
{
    ShortLanes p[8], t[8];
    __m128i exact = _mm_set1_epi16(-1);
    JPG_LANE_UNROLL
    for (int r = 0; r < 8; ++r) {
        const __m128i c = __m128i(shortLine(coef + 8 * r)), s = __m128i(shortLine(q + 8 * r));
        const __m128i low = _mm_mullo_epi16(c, s);
        exact = _mm_and_si128(exact, _mm_cmpeq_epi16(_mm_mulhi_epi16(c, s), _mm_srai_epi16(low, 15)));
        p[r] = ShortLanes(low);
    }
    if (_mm_movemask_epi8(exact) != 0xFFFF) return false;
    if (!withinShortLaneBudget(p)) return false;
    inverseDct8(p);
    jpgShortTranspose(p, t);
    if (!withinShortLaneBudget(t)) return false;
    inverseDct8(t);
    jpgShortTranspose(t, p);
    JPG_LANE_UNROLL
    for (int i = 0; i < 4; ++i)
        storeLinePair(__m128i((p[2 * i] >> 5) + 128), __m128i((p[2 * i + 1] >> 5) + 128), out + stride * (2 * i),
                      stride);
    return true;
}

JPG_LANE_KERNEL(inverseDctShort, (const int32_t* coef, const int32_t* q, uint8_t* out, int64_t stride),
                (coef, q, out, stride))

#endif

}  // namespace

void jpgInverseDctBlock(const int32_t* coef, const int32_t* q, const uint8_t* written, int count, uint8_t* out,
                        int64_t stride)
{
    const int64_t dc = int64_t(coef[0]) * q[0];
    if (count == 0) {
        const uint64_t line = 0x0101010101010101ull * clampSample(dc >> 5);
        for (int r = 0; r < 8; ++r) std::memcpy(out + stride * r, &line, 8);
        return;
    }
#if defined(__SSE2__)
    if (dc >= -INT16_MAX && dc <= INT16_MAX && jpgKernelLevelInForce() != JpgKernelLevel::Plain &&
        inverseDctShort(coef, q, out, stride))
        return;
#endif
    int64_t largest = dc < 0 ? -dc : dc;
    for (int i = 0; i < count; ++i) {
        const int64_t v = int64_t(coef[written[i]]) * q[written[i]];
        largest = std::max(largest, v < 0 ? -v : v);
    }
    if (largest <= kLaneSafeTerm)
        inverseDctLanes(coef, q, out, stride);
    else
        inverseDct(coef, q, out, stride);
}

