// Eight 32-bit lanes for the codec's transforms and colour conversions, written with
// the compilers' vector extensions so the same source serves every target. Kernels
// marked JPG_LANE_KERNEL are built twice on x86-64, for AVX2 and for the baseline, and
// the loader picks one for the processor; both give the same results.
#pragma once

#include <cstdint>

#if defined(__GNUC__) && !defined(__clang__)
// The lane vectors never cross a call boundary outside the codec's own files, so the
// ABI note on passing them without AVX does not concern us.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

typedef int32_t JpgLanes __attribute__((vector_size(32)));
typedef uint8_t JpgBytes8 __attribute__((vector_size(8)));

#if defined(__x86_64__) && defined(__ELF__)
#define JPG_LANE_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define JPG_LANE_KERNEL
#endif

// (v * c) >> 8 on each lane: the 8-bit-constant products of the AAN transforms.
inline JpgLanes jpgLaneMul(JpgLanes v, int32_t c)
{
    return (v * c) >> 8;
}

// Each lane clamped to 0..255 and narrowed to a byte.
inline JpgBytes8 jpgLaneBytes(JpgLanes v)
{
    v &= ~(v >> 31);
    v = (v | ((255 - v) >> 31)) & 255;
    return __builtin_convertvector(v, JpgBytes8);
}
