// Eight 32-bit lanes for the codec's transforms and colour conversions, written with
// the compilers' vector extensions so the same source serves every target.
// JPG_LANE_KERNEL(name, ...) builds the always-inlined name##Body twice on x86-64, for
// AVX2 and for the baseline, and defines `name`, which runs the one of the level in
// force (jpg_kernel_level.h; the plain and SSE2 levels take the baseline), and returns
// what the body returns. Both give the same results.
#pragma once

#include "imagelib/jpeg/jpg_kernel_level.h"

#include <cstdint>

#if defined(__GNUC__) && !defined(__clang__)
// Lane vectors are handed between functions by address only (JPG_LANE_INLINE), so the
// note on their ABI without AVX does not concern us.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

typedef int32_t JpgLanes __attribute__((vector_size(32)));
typedef float JpgFloats __attribute__((vector_size(32)));

#if defined(__x86_64__) && defined(__GNUC__)
#define JPG_LANE_KERNEL(name, params, args)                                          \
    auto name##Baseline params { return name##Body args; }                           \
    __attribute__((target("avx2"))) auto name##Avx2 params { return name##Body args; } \
    auto name params                                                                 \
    {                                                                                \
        if (jpgKernelLevelInForce() == JpgKernelLevel::Avx2) return name##Avx2 args;  \
        return name##Baseline args;                                                  \
    }
#else
#define JPG_LANE_KERNEL(name, params, args) \
    auto name params { return name##Body args; }
#endif

// Loops over a block's eight lane vectors are unrolled whatever the optimisation level,
// so the vectors stay in registers instead of an array on the stack.
#define JPG_LANE_UNROLL _Pragma("GCC unroll 8")

// Helpers on lanes take them by address and are always inlined into the kernels: no
// lane vector is passed by value between functions built for different targets.
#define JPG_LANE_INLINE inline __attribute__((always_inline))

// 8 x 8 transpose: lane c of in[r] becomes lane r of out[c] (out may not be in).
JPG_LANE_INLINE void jpgLaneTranspose(const JpgLanes* in, JpgLanes* out)
{
    JpgLanes a[8], b[8];
    JPG_LANE_UNROLL
    for (int i = 0; i < 8; i += 2) {
        a[i] = __builtin_shufflevector(in[i], in[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        a[i + 1] = __builtin_shufflevector(in[i], in[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    JPG_LANE_UNROLL
    for (int i = 0; i < 8; i += 4)
        JPG_LANE_UNROLL
        for (int j = 0; j < 2; ++j) {
            b[i + 2 * j] = __builtin_shufflevector(a[i + j], a[i + j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            b[i + 2 * j + 1] = __builtin_shufflevector(a[i + j], a[i + j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    JPG_LANE_UNROLL
    for (int j = 0; j < 4; ++j) {
        out[j] = __builtin_shufflevector(b[j], b[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        out[j + 4] = __builtin_shufflevector(b[j], b[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}
