// This file contains the decoder's inverse DCT: the 64-bit method, which keeps damaged
// streams defined, the same method in 32-bit lanes for blocks whose terms are small
// enough for it, and blocks with only a DC term, all giving the same samples.
#include "imagelib/jpeg/jpg_decoder_idct.h"

#include "imagelib/jpeg/jpg_lanes.h"

#include <cstring>

namespace {

// 64-bit arithmetic keeps every stream defined; valid streams never leave 32 bits, so
// the results are those of the 32-bit method.
using Dct = int64_t;

inline Dct mul(Dct v, Dct c)
{
    return (v * c) >> 8;
}

inline uint8_t clampSample(Dct x)
{
    x += 128;
    return uint8_t(x < 0 ? 0 : (x > 255 ? 255 : x));
}

// AAN fast inverse DCT with 8-bit constants (the IJG fast integer method): columns with
// dequantisation, then rows, a final shift by 5 without rounding.
void inverseDct(const int32_t* coef, const int32_t* q, uint8_t* out)
{
    Dct ws[64];
    for (int c = 0; c < 8; ++c) {
        const int32_t* in = coef + c;
        const int32_t* qc = q + c;
        Dct* w = ws + c;
        if ((in[8] | in[16] | in[24] | in[32] | in[40] | in[48] | in[56]) == 0) {
            Dct dc = Dct(in[0]) * qc[0];
            for (int r = 0; r < 8; ++r) w[8 * r] = dc;
            continue;
        }
        Dct tmp0 = Dct(in[0]) * qc[0], tmp1 = Dct(in[16]) * qc[16];
        Dct tmp2 = Dct(in[32]) * qc[32], tmp3 = Dct(in[48]) * qc[48];
        Dct tmp10 = tmp0 + tmp2, tmp11 = tmp0 - tmp2;
        Dct tmp13 = tmp1 + tmp3;
        Dct tmp12 = mul(tmp1 - tmp3, 362) - tmp13;
        tmp0 = tmp10 + tmp13;
        tmp3 = tmp10 - tmp13;
        tmp1 = tmp11 + tmp12;
        tmp2 = tmp11 - tmp12;

        Dct tmp4 = Dct(in[8]) * qc[8], tmp5 = Dct(in[24]) * qc[24];
        Dct tmp6 = Dct(in[40]) * qc[40], tmp7 = Dct(in[56]) * qc[56];
        Dct z13 = tmp6 + tmp5, z10 = tmp6 - tmp5;
        Dct z11 = tmp4 + tmp7, z12 = tmp4 - tmp7;
        tmp7 = z11 + z13;
        tmp11 = mul(z11 - z13, 362);
        Dct z5 = mul(z10 + z12, 473);
        tmp10 = mul(z12, 277) - z5;
        tmp12 = mul(z10, -669) + z5;
        tmp6 = tmp12 - tmp7;
        tmp5 = tmp11 - tmp6;
        tmp4 = tmp10 + tmp5;

        w[0] = tmp0 + tmp7;
        w[56] = tmp0 - tmp7;
        w[8] = tmp1 + tmp6;
        w[48] = tmp1 - tmp6;
        w[16] = tmp2 + tmp5;
        w[40] = tmp2 - tmp5;
        w[32] = tmp3 + tmp4;
        w[24] = tmp3 - tmp4;
    }
    for (int r = 0; r < 8; ++r) {
        const Dct* w = ws + 8 * r;
        uint8_t* o = out + 8 * r;
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
            uint8_t v = clampSample(w[0] >> 5);
            std::memset(o, v, 8);
            continue;
        }
        Dct tmp10 = w[0] + w[4], tmp11 = w[0] - w[4];
        Dct tmp13 = w[2] + w[6];
        Dct tmp12 = mul(w[2] - w[6], 362) - tmp13;
        Dct tmp0 = tmp10 + tmp13, tmp3 = tmp10 - tmp13;
        Dct tmp1 = tmp11 + tmp12, tmp2 = tmp11 - tmp12;

        Dct z13 = w[5] + w[3], z10 = w[5] - w[3];
        Dct z11 = w[1] + w[7], z12 = w[1] - w[7];
        Dct tmp7 = z11 + z13;
        tmp11 = mul(z11 - z13, 362);
        Dct z5 = mul(z10 + z12, 473);
        tmp10 = mul(z12, 277) - z5;
        tmp12 = mul(z10, -669) + z5;
        Dct tmp6 = tmp12 - tmp7;
        Dct tmp5 = tmp11 - tmp6;
        Dct tmp4 = tmp10 + tmp5;

        o[0] = clampSample((tmp0 + tmp7) >> 5);
        o[7] = clampSample((tmp0 - tmp7) >> 5);
        o[1] = clampSample((tmp1 + tmp6) >> 5);
        o[6] = clampSample((tmp1 - tmp6) >> 5);
        o[2] = clampSample((tmp2 + tmp5) >> 5);
        o[5] = clampSample((tmp2 - tmp5) >> 5);
        o[4] = clampSample((tmp3 + tmp4) >> 5);
        o[3] = clampSample((tmp3 - tmp4) >> 5);
    }
}

using Lanes = JpgLanes;

// One 8-point AAN fast inverse DCT on every lane at once: p[i] holds term i of eight
// independent lines; the outputs replace them in order. Each product is (v * c) >> 8.
JPG_LANE_INLINE void inverseDct8(Lanes* p)
{
    Lanes tmp10 = p[0] + p[4], tmp11 = p[0] - p[4];
    Lanes tmp13 = p[2] + p[6];
    Lanes tmp12 = ((p[2] - p[6]) * 362 >> 8) - tmp13;
    Lanes tmp0 = tmp10 + tmp13, tmp3 = tmp10 - tmp13;
    Lanes tmp1 = tmp11 + tmp12, tmp2 = tmp11 - tmp12;

    Lanes z13 = p[5] + p[3], z10 = p[5] - p[3];
    Lanes z11 = p[1] + p[7], z12 = p[1] - p[7];
    Lanes tmp7 = z11 + z13;
    tmp11 = ((z11 - z13) * 362 >> 8);
    Lanes z5 = ((z10 + z12) * 473 >> 8);
    tmp10 = (z12 * 277 >> 8) - z5;
    tmp12 = (z10 * -669 >> 8) + z5;
    Lanes tmp6 = tmp12 - tmp7;
    Lanes tmp5 = tmp11 - tmp6;
    Lanes tmp4 = tmp10 + tmp5;

    p[0] = tmp0 + tmp7;
    p[7] = tmp0 - tmp7;
    p[1] = tmp1 + tmp6;
    p[6] = tmp1 - tmp6;
    p[2] = tmp2 + tmp5;
    p[5] = tmp2 - tmp5;
    p[4] = tmp3 + tmp4;
    p[3] = tmp3 - tmp4;
}

// Dequantised terms up to this magnitude keep every step of the transform inside 32
// bits (bound found by interval arithmetic over both passes: 31679), so the lane
// version gives the results of the 64-bit one.
constexpr int64_t kLaneSafeTerm = 16384;

// The inverse DCT of inverseDct in 32-bit lanes, for blocks whose dequantised terms
// are all within kLaneSafeTerm. The columns first (lanes = columns), then the rows.
JPG_LANE_KERNEL void inverseDctLanes(const int32_t* coef, const int32_t* q, uint8_t* out)
{
    Lanes p[8], qs[8];
    std::memcpy(p, coef, sizeof(p));
    std::memcpy(qs, q, sizeof(qs));
    for (int r = 0; r < 8; ++r) p[r] *= qs[r];
    inverseDct8(p);
    Lanes t[8];
    jpgLaneTranspose(p, t);  // lanes = rows
    inverseDct8(t);
    jpgLaneTranspose(t, p);  // back to lines of the block
    for (int r = 0; r < 8; ++r) p[r] = (p[r] >> 5) + 128;
    alignas(32) int32_t samples[64];
    std::memcpy(samples, p, sizeof(samples));
    for (int i = 0; i < 64; ++i) out[i] = uint8_t(samples[i] < 0 ? 0 : samples[i] > 255 ? 255 : samples[i]);
}

}  // namespace

void jpgInverseDctBlock(const int32_t* coef, const int32_t* q, const uint8_t* written, int count, uint8_t* out)
{
    const int64_t dc = int64_t(coef[0]) * q[0];
    if (count == 0) {
        std::memset(out, clampSample(dc >> 5), 64);
        return;
    }
    bool small = dc >= -kLaneSafeTerm && dc <= kLaneSafeTerm;
    for (int i = 0; i < count && small; ++i) {
        const int64_t v = int64_t(coef[written[i]]) * q[written[i]];
        small = v >= -kLaneSafeTerm && v <= kLaneSafeTerm;
    }
    if (small)
        inverseDctLanes(coef, q, out);
    else
        inverseDct(coef, q, out);
}

