// This file contains the decoder's inverse DCT: the 64-bit method, which keeps damaged
// streams defined, the same method in 32-bit lanes for blocks whose terms are small
// enough for it, and blocks with only a DC term, all giving the same samples.
#include "imagelib/jpeg/jpg_decoder_idct.h"

#include "imagelib/jpeg/jpg_lanes.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One 8-point AAN fast inverse DCT with 8-bit constants (the IJG fast integer method)
// on eight terms, 64-bit values or 32-bit lanes alike; the outputs replace the terms in
// order. Each product is (v * c) >> 8.
template <class T>
JPG_LANE_INLINE void inverseDct8(T* p)
{
    T tmp10 = p[0] + p[4], tmp11 = p[0] - p[4];
    T tmp13 = p[2] + p[6];
    T tmp12 = ((p[2] - p[6]) * 362 >> 8) - tmp13;
    T tmp0 = tmp10 + tmp13, tmp3 = tmp10 - tmp13;
    T tmp1 = tmp11 + tmp12, tmp2 = tmp11 - tmp12;

    T z13 = p[5] + p[3], z10 = p[5] - p[3];
    T z11 = p[1] + p[7], z12 = p[1] - p[7];
    T tmp7 = z11 + z13;
    tmp11 = (z11 - z13) * 362 >> 8;
    T z5 = (z10 + z12) * 473 >> 8;
    tmp10 = (z12 * 277 >> 8) - z5;
    tmp12 = (z10 * -669 >> 8) + z5;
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

// Dequantised terms up to this magnitude keep every step of the transform inside 32
// bits (bound found by interval arithmetic over both passes: 31679), so the lane
// version gives the results of the 64-bit one.
constexpr int64_t kLaneSafeTerm = 16384;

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
    for (int i = 0; i < 4; ++i) {
        const __m128i two = _mm_packus_epi16(_mm_packs_epi32(s[4 * i], s[4 * i + 1]),
                                             _mm_packs_epi32(s[4 * i + 2], s[4 * i + 3]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + stride * (2 * i)), two);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + stride * (2 * i + 1)), _mm_unpackhi_epi64(two, two));
    }
#else
    for (int i = 0; i < 64; ++i)
        out[stride * (i / 8) + i % 8] = uint8_t(samples[i] < 0 ? 0 : samples[i] > 255 ? 255 : samples[i]);
#endif
}

JPG_LANE_KERNEL(inverseDctLanes, (const int32_t* coef, const int32_t* q, uint8_t* out, int64_t stride),
                (coef, q, out, stride))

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
    bool small = dc >= -kLaneSafeTerm && dc <= kLaneSafeTerm;
    for (int i = 0; i < count && small; ++i) {
        const int64_t v = int64_t(coef[written[i]]) * q[written[i]];
        small = v >= -kLaneSafeTerm && v <= kLaneSafeTerm;
    }
    if (small)
        inverseDctLanes(coef, q, out, stride);
    else
        inverseDct(coef, q, out, stride);
}

