// Eight 16-bit lanes for the transforms (one SSE2 register: the eight columns of a
// block at once), and the transforms' products (v * C) >> 8 on every lane type.
#pragma once

#include "imagelib/jpeg/jpg_lanes.h"

#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

typedef int16_t JpgShortLanes __attribute__((vector_size(16)));

// (v * C) >> 8. In 16-bit lanes C is split into whole * 256 + frac: whole * v plus the
// high half of v * (frac << 8), the same floor; a frac too large for that shift takes
// 2v times frac << 7 instead, so v must then stay within +-16383.
template <int C, class T>
JPG_LANE_INLINE T jpgTimesConstant(T v)
{
#if defined(__SSE2__)
    if constexpr (std::is_same_v<T, JpgShortLanes>) {
        constexpr int whole = C / 256, frac = C - 256 * whole;
        __m128i high;
        if constexpr (frac >= -128 && frac < 128)
            high = _mm_mulhi_epi16(__m128i(v), _mm_set1_epi16(int16_t(frac * 256)));
        else
            high = _mm_mulhi_epi16(__m128i(v + v), _mm_set1_epi16(int16_t(frac * 128)));
        return v * int16_t(whole) + JpgShortLanes(high);
    }
#endif
    return v * C >> 8;
}

#if defined(__SSE2__)
// 8 x 8 transpose of 16-bit lanes: lane c of in[r] becomes lane r of out[c].
JPG_LANE_INLINE void jpgShortTranspose(const JpgShortLanes* in, JpgShortLanes* out)
{
    __m128i a[8], b[8];
    JPG_LANE_UNROLL
    for (int i = 0; i < 4; ++i) {
        a[2 * i] = _mm_unpacklo_epi16(__m128i(in[2 * i]), __m128i(in[2 * i + 1]));
        a[2 * i + 1] = _mm_unpackhi_epi16(__m128i(in[2 * i]), __m128i(in[2 * i + 1]));
    }
    JPG_LANE_UNROLL
    for (int i = 0; i < 8; i += 4)
        JPG_LANE_UNROLL
        for (int j = 0; j < 2; ++j) {
            b[i + 2 * j] = _mm_unpacklo_epi32(a[i + j], a[i + j + 2]);
            b[i + 2 * j + 1] = _mm_unpackhi_epi32(a[i + j], a[i + j + 2]);
        }
    JPG_LANE_UNROLL
    for (int j = 0; j < 4; ++j) {
        out[2 * j] = JpgShortLanes(_mm_unpacklo_epi64(b[j], b[j + 4]));
        out[2 * j + 1] = JpgShortLanes(_mm_unpackhi_epi64(b[j], b[j + 4]));
    }
}
#endif
