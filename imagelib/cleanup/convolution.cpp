// One-channel convolution over an edge-replicated copy. Every term keeps its own
// rounding, so the kernel cannot be split into passes; the row kernels work on many
// pixels at once (AVX2 where the processor has it) with results identical to the plain
// per-pixel sum.
#include <cstring>

#include "imagelib/cleanup/cleanup_log.h"
#include "imagelib/cleanup/convolution_rows.h"
#include "imagelib/cleanup/filter_settings.h"
#include "imagelib/services/allocator.h"

namespace {

// Plain sum of one output row (shifts below 9): the rows of each weight in turn.
inline __attribute__((always_inline)) void AccumulateRowBody(int32_t* acc, const uint8_t* const* padRows,
                                                             const int32_t* kernel, int kernelWidth,
                                                             int kernelHeight, int width)
{
    for (int i = 0; i < kernelHeight; ++i)
        for (int j = 0; j < kernelWidth; ++j) {
            const int32_t w = kernel[i * kernelWidth + j];
            const uint8_t* p = padRows[i] + j;
            for (int x = 0; x < width; ++x) acc[x] += int32_t(p[x]) * w;
        }
}

void AccumulateRowBaseline(int32_t* acc, const uint8_t* const* rows, const int32_t* kernel, int kw, int kh,
                           int width)
{
    AccumulateRowBody(acc, rows, kernel, kw, kh, width);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void AccumulateRowAvx2(int32_t* acc, const uint8_t* const* rows,
                                                       const int32_t* kernel, int kw, int kh, int width)
{
    AccumulateRowBody(acc, rows, kernel, kw, kh, width);
}
#endif

void AccumulateRow(int32_t* acc, const uint8_t* const* rows, const int32_t* kernel, int kw, int kh, int width)
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2) return AccumulateRowAvx2(acc, rows, kernel, kw, kh, width);
#endif
    AccumulateRowBaseline(acc, rows, kernel, kw, kh, width);
}

// Kernels whose terms could leave 32 bits take the wide per-pixel sum.
bool FitsNarrowSum(const int32_t* kernel, int count)
{
    int64_t bound = 0;
    for (int k = 0; k < count; ++k) bound += (kernel[k] < 0 ? -int64_t(kernel[k]) : kernel[k]) * 255 + 3;
    return bound < (int64_t(1) << 30);
}

inline uint8_t Clamp255(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

int fConvolveAtCenter_8u(const uint8_t* source, uint8_t* destination, const int32_t* kernel,
                         int kernelWidth, int kernelHeight, int kernelCount, int bits, int pixelStep,
                         int width, int height, int sourceStep, int destinationStep, int shift)
{
    CLEANUP_IN(kLogCleanupKernel);
    if (!source || !destination || !kernel) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Wrong parameters!!\n", VELTRO_HERE);
        return -10;
    }
    // The kernel array must hold width x height weights, and the kernel be odd-sided so
    // its centre is a pixel.
    if (kernelHeight < 1 || kernelWidth < 1 || kernelCount < 1 || bits != 8 || pixelStep < 1 ||
        int64_t(kernelWidth) * kernelHeight > kernelCount || kernelWidth % 2 == 0 ||
        kernelHeight % 2 == 0 || int64_t(sourceStep) < int64_t(pixelStep) * width ||
        int64_t(destinationStep) < int64_t(pixelStep) * width || shift > 12 || shift < 0) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Wrong parameters!!\n", VELTRO_HERE);
        return -2;
    }
    if (width < 1 || height < 1) return 1;
    const int halfW = kernelWidth / 2, halfH = kernelHeight / 2;
    const int64_t padWidth = int64_t(width) + 2 * halfW;
    // One block: row pointers, the row sums, then a ring of kernelHeight padded rows of
    // the filtered channel alone. Output row y reads source rows up to y + halfH only,
    // so a destination that is the source itself is safe.
    const uint64_t rowsBytes = (uint64_t(kernelHeight) * sizeof(uint8_t*) + 63) & ~uint64_t(63);
    const uint64_t accBytes = uint64_t(width) * sizeof(int32_t);
    // The row kernel reads up to 16 bytes past a row's last pixel.
    const uint64_t ringBytes = uint64_t(padWidth) * uint64_t(kernelHeight) + 32;
    uint8_t* block = static_cast<uint8_t*>(
        AllocateMemoryInternal(nullptr, rowsBytes + ((accBytes + 63) & ~uint64_t(63)) + ringBytes, 0));
    if (!block) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!\n", VELTRO_HERE);
        return -9;
    }
    const uint8_t** rows = reinterpret_cast<const uint8_t**>(block);
    int32_t* acc = reinterpret_cast<int32_t*>(block + rowsBytes);
    uint8_t* ring = block + rowsBytes + ((accBytes + 63) & ~uint64_t(63));
    std::memset(ring + ringBytes - 32, 0, 32);
    // Padded row of source row sy (clamped) into ring slot `slot`.
    auto fillSlot = [&](int64_t slot, int64_t sy) {
        sy = sy < 0 ? 0 : sy >= height ? height - 1 : sy;
        const uint8_t* in = source + sy * sourceStep;
        uint8_t* out = ring + slot * padWidth;
        for (int x = 0; x < halfW; ++x) out[x] = in[0];
        if (pixelStep == 1)
            std::memcpy(out + halfW, in, size_t(width));
        else
            for (int x = 0; x < width; ++x) out[halfW + x] = in[int64_t(x) * pixelStep];
        for (int x = 0; x < halfW; ++x) out[halfW + width + x] = in[int64_t(width - 1) * pixelStep];
    };
    for (int i = 0; i < kernelHeight - 1; ++i) fillSlot(i, int64_t(i) - halfH);
    const int count = kernelWidth * kernelHeight;
    const bool narrow = FitsNarrowSum(kernel, count);
    TapGroups groups;
    const bool grouped = narrow && shift >= 9 && GroupTaps(kernel, kernelWidth, kernelHeight, groups);
    for (int y = 0; y < height; ++y) {
        fillSlot((int64_t(y) + kernelHeight - 1) % kernelHeight, int64_t(y) + kernelHeight - 1 - halfH);
        for (int i = 0; i < kernelHeight; ++i) rows[i] = ring + ((int64_t(y) + i) % kernelHeight) * padWidth;
        uint8_t* out = destination + int64_t(y) * destinationStep;
        if (grouped) {
            ConvolveRowRounded(rows, groups, width, shift, out, pixelStep);
            continue;
        }
        if (narrow && shift < 9) {
            std::memset(acc, 0, accBytes);
            AccumulateRow(acc, rows, kernel, kernelWidth, kernelHeight, width);
            const int half = shift > 0 ? 1 << (shift - 1) : 0;
            for (int x = 0; x < width; ++x) out[int64_t(x) * pixelStep] = Clamp255((acc[x] + half) >> shift);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            int64_t sum = 0;
            for (int i = 0; i < kernelHeight; ++i)
                for (int j = 0; j < kernelWidth; ++j) {
                    int64_t term = int64_t(rows[i][x + j]) * kernel[i * kernelWidth + j];
                    sum += shift >= 9 ? (term + 2) >> 2 : term;
                }
            int64_t v = shift >= 9 ? (sum + (1 << (shift - 3))) >> (shift - 2)
                                   : (sum + (shift > 0 ? 1 << (shift - 1) : 0)) >> shift;
            out[int64_t(x) * pixelStep] = Clamp255(v);
        }
    }
    FreeMemoryInternal(block);
    CLEANUP_OUT(kLogCleanupKernel, 1);
    return 1;
}
