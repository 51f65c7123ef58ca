/*
 * Stretches or shrinks a closed signal to a new length and then scales it. One template does the
 * interpolation without dividing, and the floating-point, integer and plain array entry points
 * each apply their own normalisation to its output. The two signal versions check the mode and the
 * target's gate first, and grow the target's block as needed. The integer version works in a
 * 64-bit scratch array and touches the target only once every result is known to fit.
 */
#include "imagelib/toolkit/signal_resampling.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// n samples of the closed source, each n times the interpolated value (the weight sum);
// the wrap reads src[0] in place of src[N], never past the source.
template <typename In, typename Out>
void Resample(Out* out, int32_t n, const In* src, int32_t N)
{
    // Equal lengths are copied as they are, without the factor n; zrResampleArray tests for this
    // case before dividing.
    if (N == n) {
        for (int32_t i = 0; i < n; ++i) out[i] = Out(src[i]);
        return;
    }
    // Sample i lies at i * N / n, tracked as a whole index p and a remainder c out of n, so no
    // rounding error builds up. Source 10, 20 brought to 4 samples gives 40, 60, 80, 60: the
    // second is 2 * 10 + 2 * 20, and the last wraps from 20 back to 10.
    const int64_t q = N / n, r = N % n;
    // Starting one step back makes the first pass land exactly on p = 0, c = 0.
    int64_t c = -r, p = -q;
    for (int32_t i = 0; i < n; ++i) {
        c += r;
        if (c < n) {
            p += q;
        } else {
            c -= n;
            p += q + 1;
        }
        const Out next = Out(src[p + 1 < N ? p + 1 : 0]);
        out[i] = Out(n - c) * Out(src[p]) + Out(c) * next;
    }
}

bool HasTwoModes(int32_t mode)
{
    // Counts the three low bits, so 3, 5, 6 and 7 are refused; higher bits are ignored.
    const int bits = (mode & 1) + ((mode >> 1) & 1) + ((mode >> 2) & 1);
    return bits > 1;
}

// 3, 5 and 7 pass. The values 1, 2 and 4 that a finished call leaves behind do not.
bool Armed(int32_t gate) { return (gate & 1) && (gate & 6); }

ZRResult CheckModes(const void* target, const void* source, int32_t mode)
{
    if (!target || !source || mode == 0 || HasTwoModes(mode)) return ZR_ERR_PARAM;
    return ZR_SUCCESS;
}

}  // namespace

ZRResult zrResampleSignal(int32_t pool, ZRSignal* target, const ZRSignal* source, int32_t mode)
{
    if (ZRResult r = CheckModes(target, source, mode)) return r;
    const int32_t N = source->iDataNumber, n = target->iDataNumber;
    if (N <= 0 || n <= 0 || !Armed(target->iNormMode)) return ZR_ERR_RANGE;
    if (!source->dpBuf) return ZR_ERR_PARAM;
    // The byte size has to fit the signed iBufSize, which limits n to 268435455.
    if (uint64_t(n) * 8 > INT32_MAX) return ZR_ERR_NOMEM;
    void* block = target->dpBuf;
    if (ZRResult r = zrGrowBlock(pool, &block, &target->iBufSize, uint64_t(uint32_t(n)) * 8, target->iStorageKind,
                                 target->pOwnerTag, kZrZeroFill, 0))
        return r;
    double* v = target->dpBuf = static_cast<double*>(block);
    Resample(v, n, source->dpBuf, N);

    if (mode == 4) {
        const double m = *std::max_element(v, v + n);
        if (m == 0) return ZR_ERR_FLAT;  // every point on the centre: nothing to scale by
        // A factor common to all samples cancels in the division by the maximum: 40, 60, 80, 60
        // with dHigh = 1 becomes 0.5, 0.75, 1, 0.75.
        for (int32_t i = 0; i < n; ++i) v[i] = v[i] * target->dHigh / m;
        target->iNormMode = 4;
    } else if (mode == 2) {
        const auto [lo, hi] = std::minmax_element(v, v + n);
        // The extremes are copied out because the iterators point into v, which the loop below
        // overwrites.
        const double low = *lo, high = *hi;
        if (low == high) {
            // A flat signal would divide by zero. The gate is not changed on this path, so the
            // target stays armed.
            std::fill(v, v + n, target->dLow);
            return ZR_ERR_FLAT;
        }
        for (int32_t i = 0; i < n; ++i)
            v[i] = (v[i] - low) * (target->dHigh - target->dLow) / (high - low) + target->dLow;
        target->iNormMode = 2;
    } else if (mode & 1) {
        // The fraction is dropped before scaling, not after it.
        for (int32_t i = 0; i < n; ++i) v[i] = std::trunc(v[i]) * target->dScale / (n * source->dScale);
        target->iNormMode = 1;
    }
    return ZR_SUCCESS;
}

ZRResult zrResampleIntSignal(int32_t pool, ZRIntSignal* target, const ZRIntSignal* source, int32_t mode)
{
    if (ZRResult r = CheckModes(target, source, mode)) return r;
    const int32_t N = source->iDataNumber, n = target->iDataNumber;
    if (N <= 0 || n <= 0 || !Armed(target->iNormMode)) return ZR_ERR_RANGE;
    if (!source->ipBuf) return ZR_ERR_PARAM;
    const ZROwnerTag own = ZR_OWN_TAG();
    if (uint64_t(n) * 8 > INT32_MAX) return ZR_ERR_NOMEM;
    auto* wide = static_cast<int64_t*>(ZR_ALLOC(pool, nullptr, uint64_t(uint32_t(n)) * 8, 0, own));
    if (!wide) return ZR_ERR_NOMEM;
    Resample(wide, n, source->ipBuf, N);

    ZRResult result = ZR_SUCCESS;
    int32_t applied = target->iNormMode;
    if (mode == 4) {
        const int64_t m = *std::max_element(wide, wide + n);
        if (m == 0) {
            result = ZR_ERR_FLAT;
        } else {
            // Multiplying before the integer division keeps the precision: 60 * 100 / 80 gives 75,
            // whereas dividing first would give 0.
            for (int32_t i = 0; i < n; ++i) wide[i] = wide[i] * target->iHigh / m;
            applied = 4;
        }
    } else if (mode == 2) {
        const auto [lo, hi] = std::minmax_element(wide, wide + n);
        const int64_t low = *lo, high = *hi;
        if (low == high) {
            std::fill(wide, wide + n, target->iLow);
            result = ZR_ERR_FLAT;
        } else {
            for (int32_t i = 0; i < n; ++i)
                wide[i] = target->iLow + (wide[i] - low) * (int64_t(target->iHigh) - target->iLow) / (high - low);
            applied = 2;
        }
    } else if (mode & 1) {
        const int64_t divisor = int64_t(source->iScale) * n;
        // n is positive here, so this happens only when the source scale is 0.
        if (divisor == 0) return FreeOwnerBlocks(pool, ZR_ERR_PARAM, own);
        for (int32_t i = 0; i < n; ++i) wide[i] = target->iScale * wide[i] / divisor;
        applied = 1;
    }
    // All values are checked before the target's block is grown or written, so a refusal leaves it
    // unchanged.
    for (int32_t i = 0; i < n; ++i)
        if (wide[i] < INT32_MIN || wide[i] > INT32_MAX) return FreeOwnerBlocks(pool, ZR_ERR_RANGE, own);

    void* block = target->ipBuf;
    if (ZRResult r = zrGrowBlock(pool, &block, &target->iBufSize, uint64_t(uint32_t(n)) * 4, target->iStorageKind,
                                 target->pOwnerTag, kZrZeroFill, 0))
        return FreeOwnerBlocks(pool, r, own);
    target->ipBuf = static_cast<int32_t*>(block);
    std::copy(wide, wide + n, target->ipBuf);
    // For a flat signal, applied still holds the old gate value, so the target stays armed
    // although its values have been written.
    target->iNormMode = applied;
    return FreeOwnerBlocks(pool, result, own);
}

ZRResult zrResampleArray(double* target, int32_t n, int32_t maximum, const double* source, int32_t N)
{
    if (!target || !source || n < 1 || N < 1) return ZR_ERR_PARAM;
    Resample(target, n, source, N);
    // Takes out the factor n that interpolation leaves in each sample, so the true values remain
    // when the maximum is 0 and the scaling is skipped.
    if (N != n)
        for (int32_t i = 0; i < n; ++i) target[i] /= n;
    const double m = *std::max_element(target, target + n);
    if (m == 0) return ZR_SUCCESS;
    for (int32_t i = 0; i < n; ++i) target[i] = target[i] / m * maximum;
    return ZR_SUCCESS;
}
