// The bilinear blend of the output producers for the four bytes of a pixel at once.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

// (a w00 + b w01 + c w10 + d w11) >> 14 for each of the four bytes at a, b, c and d, in
// 32-bit lanes; the top weights come packed in wTop (w00 | w01 << 16), the bottom ones
// in wBottom, each below 2^15.
inline __m128i cdcBlendTaps(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, uint32_t wTop,
                            uint32_t wBottom)
{
    auto load4 = [](const uint8_t* p) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i ab = _mm_unpacklo_epi8(_mm_unpacklo_epi8(load4(a), load4(b)), zero);
    const __m128i cd = _mm_unpacklo_epi8(_mm_unpacklo_epi8(load4(c), load4(d)), zero);
    const __m128i top = _mm_madd_epi16(ab, _mm_set1_epi32(int32_t(wTop)));
    const __m128i bottom = _mm_madd_epi16(cd, _mm_set1_epi32(int32_t(wBottom)));
    return _mm_srli_epi32(_mm_add_epi32(top, bottom), 14);
}

// The four blended bytes packed in one word, the first in the low byte.
inline uint32_t cdcBlendTapsPacked(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d,
                                   uint32_t wTop, uint32_t wBottom)
{
    __m128i v = cdcBlendTaps(a, b, c, d, wTop, wBottom);
    v = _mm_packs_epi32(v, v);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}
#endif

// One blended byte at offset o of the four taps, the weights packed as for cdcBlendTaps.
inline uint32_t cdcBlendByte(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, int o,
                             uint32_t wTop, uint32_t wBottom)
{
    return (a[o] * (wTop & 0xFFFF) + b[o] * (wTop >> 16) + c[o] * (wBottom & 0xFFFF) + d[o] * (wBottom >> 16)) >> 14;
}
