// The rounded row kernel on sixteen pixels at a time, in the compilers' vector types;
// built for AVX2 and for the baseline, and picked by the processor at run time.
#include <cstring>

#include "imagelib/cleanup/convolution_rows.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {

// Computes one convolution row sixteen pixels at a time from taps sorted by weight. GroupTaps
// splits each distinct weight into a quotient and a remainder, and its result can serve every row
// filtered with that kernel. ConvolveRowRounded then picks the AVX2 or the baseline wrapper, both
// of which inline the same RowBody and so give equal results. Pixels are loaded in full blocks of
// sixteen, which is why the padded rows must be readable past their last pixel.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint16_t Words16 __attribute__((vector_size(32)));
typedef uint16_t Words8 __attribute__((vector_size(16)));
typedef int32_t Ints8 __attribute__((vector_size(32)));
typedef uint8_t Bytes8 __attribute__((vector_size(8)));

constexpr int kLanes = 16;

inline __attribute__((always_inline)) Words16 Load(const uint8_t* p)
{
    Bytes16 b;
    std::memcpy(&b, p, sizeof b);
    return __builtin_convertvector(b, Words16);
}

inline __attribute__((always_inline)) Ints8 Low(const Words16& v)
{
    return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7), Ints8);
}

inline __attribute__((always_inline)) Ints8 High(const Words16& v)
{
    return __builtin_convertvector(__builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15), Ints8);
}

inline __attribute__((always_inline)) void RowBody(const uint8_t* const* rows, const TapGroups& groups, int width,
                                                   int shift, uint8_t* out, int pixelStep)
{
    // Each term has already been divided by 4, so two bits fewer remain to shift out. Shift 9
    // gives down = 7 and half = 64.
    const int down = shift - 2, half = 1 << (shift - 3);
    for (int x0 = 0; x0 < width; x0 += kLanes) {
        Ints8 low = {}, high = {};
        Words16 rounding = {};
        for (int g = 0; g < groups.count; ++g) {
            // Sixteen bits hold the largest group: 225 taps of 255 make 57375.
            Words16 sum = {};
            const uint16_t m = groups.m[g];
            for (int t = groups.first[g]; t < groups.first[g + 1]; ++t) {
                const Words16 v = Load(rows[groups.row[t]] + x0 + groups.column[t]);
                sum += v;
                // This part must be rounded tap by tap. Two taps with pixel 1 and m = 2 give 1 + 1
                // = 2, whereas rounding their sum would give 1. A tap adds at most 191, so 225 of
                // them stay at 42975, and m = 0 would add nothing.
                if (m) rounding += (v * m + 2) >> 2;
            }
            low += Low(sum) * groups.q[g];
            high += High(sum) * groups.q[g];
        }
        low = (low + Low(rounding) + half) >> down;
        high = (high + High(rounding) + half) >> down;
        // Clamping comes before the narrowing to bytes, which keeps just the low eight bits and
        // would turn -3 into 253.
        low = low < 0 ? 0 : low > 255 ? 255 : low;
        high = high < 0 ? 0 : high > 255 ? 255 : high;
        uint8_t values[kLanes];
        const Bytes8 lowBytes = __builtin_convertvector(low, Bytes8), highBytes = __builtin_convertvector(high, Bytes8);
        std::memcpy(values, &lowBytes, 8);
        std::memcpy(values + 8, &highBytes, 8);
        // The last block is computed in full but stored in part: width 20 writes 16 values, then
        // 4, and leaves the bytes after the row alone.
        const int n = width - x0 < kLanes ? width - x0 : kLanes;
        if (pixelStep == 1) {
            std::memcpy(out + x0, values, size_t(n));
            continue;
        }
        // The bytes between the steps are not written, so the other channels of an interleaved
        // pixel survive.
        for (int k = 0; k < n; ++k) out[int64_t(x0 + k) * pixelStep] = values[k];
    }
}

void RowBaseline(const uint8_t* const* rows, const TapGroups& groups, int width, int shift, uint8_t* out,
                 int pixelStep)
{
    RowBody(rows, groups, width, shift, out, pixelStep);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void RowAvx2(const uint8_t* const* rows, const TapGroups& groups, int width,
                                             int shift, uint8_t* out, int pixelStep)
{
    RowBody(rows, groups, width, shift, out, pixelStep);
}
#endif

}  // namespace

bool GroupTaps(const int32_t* kernel, int kernelWidth, int kernelHeight, TapGroups& groups)
{
    const int count = kernelWidth * kernelHeight;
    if (count > kFilterMaxTaps) return false;
    bool used[kFilterMaxTaps] = {};
    int taps = 0;
    groups.count = 0;
    for (int k = 0; k < count; ++k) {
        if (used[k]) continue;
        const int32_t w = kernel[k];
        const int g = groups.count++;
        // For w = -5 this gives q = -2 and m = 3, and 4 * -2 + 3 is -5 again.
        groups.q[g] = w >> 2;  // floor, so m = w - 4 q lies in 0..3 for any sign
        groups.m[g] = uint16_t(w & 3);
        groups.first[g] = taps;
        // Starting at k is enough, since earlier taps are already used. Taps of one weight thus
        // land next to each other, as the first[] ranges require.
        for (int k2 = k; k2 < count; ++k2)
            if (!used[k2] && kernel[k2] == w) {
                used[k2] = true;
                groups.row[taps] = k2 / kernelWidth;
                groups.column[taps] = k2 % kernelWidth;
                ++taps;
            }
    }
    // The closing entry gives the last group its end, which RowBody reads as first[g + 1].
    groups.first[groups.count] = taps;
    return true;
}

void ConvolveRowRounded(const uint8_t* const* rows, const TapGroups& groups, int width, int shift, uint8_t* out,
                        int pixelStep)
{
#if defined(__x86_64__) && defined(__GNUC__)
    // The processor is asked once, on the first call, and the answer is kept for later rows.
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2) return RowAvx2(rows, groups, width, shift, out, pixelStep);
#endif
    RowBaseline(rows, groups, width, shift, out, pixelStep);
}
