// The encoder's forward transform and quantisation of one block: the AAN fast forward
// DCT with 8-bit constants (the IJG fast integer method), rows first, then columns, and
// truncating division of the coefficients by the scaled table. Two forms with the same
// quotients: 32-bit lanes (every level) and 16-bit SSE2 lanes (eight columns at once).
#pragma once

#include "imagelib/jpeg/jpg_short_lanes.h"

#include <cstdint>
#include <cstring>

// Quantisation divisors of one table as reciprocals, for both forms.
// 32-bit lanes: q = floor(m / d) for every magnitude m < 2^19 and divisor d <= 4096,
// computed as (m * r) >> 31 with r = floor(2^31 / d) + 1 split in 16-bit halves, so
// every product fits in 32 bits (transform outputs stay below 2^15).
// 16-bit lanes: q = ((4m * r) >> 16) * 2^(16 - k) >> 16, the floor of m * r / 2^(14 + k),
// with d = 2^j: k = j + 1, r = 2^15 (exact); otherwise k = j + 2 for the j with
// 2^j < d < 2^(j+1) and r = ceil(2^(16+j) / d) < 2^16, whose excess e = r * d - 2^(16+j)
// < d keeps m * e < 2^(16+j) for m < 2^15, so the floor is floor(m / d). 4m fits 16
// bits for m < 2^14, which the transform's outputs keep (at most 12893 in magnitude);
// d <= 2^15 keeps k <= 16. Tables with a larger divisor take the 32-bit lanes.
struct JpgReciprocals {
    JpgLanes high[8];
    JpgLanes low[8];
    JpgShortLanes shortReciprocal[8];  // r, unsigned
    JpgShortLanes shortScale[8];       // 2^(16 - k), unsigned
    bool shortLanesExact;

    void set(const int32_t* divisors);
};

namespace jpgquotients {

// One 8-point AAN fast forward DCT with 8-bit constants on every lane at once: p[i]
// holds sample i of eight independent lines. Each product is (v * c) >> 8.
template <class T>
JPG_LANE_INLINE void forwardDct8(T* p)
{
    T tmp0 = p[0] + p[7], tmp7 = p[0] - p[7];
    T tmp1 = p[1] + p[6], tmp6 = p[1] - p[6];
    T tmp2 = p[2] + p[5], tmp5 = p[2] - p[5];
    T tmp3 = p[3] + p[4], tmp4 = p[3] - p[4];

    T tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    T tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    p[0] = tmp10 + tmp11;
    p[4] = tmp10 - tmp11;
    T z1 = jpgTimesConstant<181>(T(tmp12 + tmp13));
    p[2] = tmp13 + z1;
    p[6] = tmp13 - z1;

    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;
    T z5 = jpgTimesConstant<98>(T(tmp10 - tmp12));
    T z2 = jpgTimesConstant<139>(tmp10) + z5;
    T z4 = jpgTimesConstant<334>(tmp12) + z5;
    T z3 = jpgTimesConstant<181>(tmp11);
    T z11 = tmp7 + z3, z13 = tmp7 - z3;
    p[5] = z13 + z2;
    p[3] = z13 - z2;
    p[1] = z11 + z4;
    p[7] = z11 - z4;
}

JPG_LANE_INLINE void transpose(const JpgLanes* in, JpgLanes* out)
{
    jpgLaneTranspose(in, out);
}
#if defined(__SSE2__)
JPG_LANE_INLINE void transpose(const JpgShortLanes* in, JpgShortLanes* out)
{
    jpgShortTranspose(in, out);
}
#endif

// Forward DCT of a block's level-shifted samples, one line per entry: the rows first,
// then the columns, as the scalar method orders them, so every rounding is the same.
// The coefficients replace the samples, natural order.
template <class T>
JPG_LANE_INLINE void forwardDct(T* lines)
{
    T p[8];
    transpose(lines, p);  // p[k], lane y: sample k of row y
    forwardDct8(p);
    transpose(p, lines);
    forwardDct8(lines);
}

// All ones in the lanes of negative values.
template <class T>
JPG_LANE_INLINE T signOf(T v)
{
    return v >> (8 * sizeof(v[0]) - 1);
}

// v negated where sign is all ones: a magnitude from a value, or back.
template <class T>
JPG_LANE_INLINE T withSign(T v, T sign)
{
    return (v ^ sign) - sign;
}

}  // namespace jpgquotients

// The quotients of the 8 x 8 block at src (lines `stride` apart) in 32-bit lanes, one
// line of the block per entry, natural order.
JPG_LANE_INLINE void jpgBlockQuotients(const uint8_t* src, int32_t stride, const JpgReciprocals& r,
                                       JpgLanes* quotients)
{
    using jpgquotients::forwardDct;
    using jpgquotients::signOf;
    using jpgquotients::withSign;
    // The samples less 128, one line per lane vector.
    alignas(32) JpgLanes lines[8];
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128);
    JPG_LANE_UNROLL
    for (int y = 0; y < 8; ++y) {
        const __m128i line = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + y * stride));
        const __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(line, zero), bias);
        const __m128i halves[2] = {_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16),
                                   _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)};
        std::memcpy(&lines[y], halves, sizeof(halves));
    }
#else
    alignas(32) int32_t samples[64];
    for (int y = 0; y < 8; ++y)
        for (int k = 0; k < 8; ++k) samples[8 * y + k] = int32_t(src[y * stride + k]) - 128;
    std::memcpy(lines, samples, sizeof(samples));
#endif
    forwardDct(lines);
    // Truncating division, toward zero.
    JPG_LANE_UNROLL
    for (int u = 0; u < 8; ++u) {
        const JpgLanes sign = signOf(lines[u]), m = withSign(lines[u], sign);
        quotients[u] = withSign(JpgLanes((m * r.high[u] + ((m * r.low[u]) >> 16)) >> 15), sign);
    }
}

#if defined(__SSE2__)
// The quotients of jpgBlockQuotients in 16-bit lanes, for tables with shortLanesExact.
// Every value of both passes stays within 12893 in magnitude for samples of 0..255 (the
// products' inputs within 10260), found by interval arithmetic over the flow graph with
// each term's weight per sample: so the lanes compute what the 32-bit ones do.
JPG_LANE_INLINE void jpgBlockQuotientsShort(const uint8_t* src, int32_t stride, const JpgReciprocals& r,
                                            JpgShortLanes* quotients)
{
    using jpgquotients::forwardDct;
    using jpgquotients::signOf;
    using jpgquotients::withSign;
    const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128);
    JpgShortLanes lines[8];
    JPG_LANE_UNROLL
    for (int y = 0; y < 8; ++y) {
        const __m128i line = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + y * stride));
        lines[y] = JpgShortLanes(_mm_sub_epi16(_mm_unpacklo_epi8(line, zero), bias));
    }
    forwardDct(lines);
    JPG_LANE_UNROLL
    for (int u = 0; u < 8; ++u) {
        const JpgShortLanes sign = signOf(lines[u]), m = withSign(lines[u], sign);
        const __m128i q = _mm_mulhi_epu16(_mm_slli_epi16(__m128i(m), 2), __m128i(r.shortReciprocal[u]));
        quotients[u] = withSign(JpgShortLanes(_mm_mulhi_epu16(q, __m128i(r.shortScale[u]))), sign);
    }
}
#endif
