// Front ends of the transforms: slots and descriptors, scratch and growth.
#include "imagelib/toolkit/fourier.h"

#include <cmath>
#include <cstring>

#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/fft_kernel.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// The block of a slot: its pointer, a new caller block for a NULL pointer, or scratch
// for a NULL slot.
template <typename T>
ZRResult SlotBlock(int32_t pool, T** slot, uint32_t bytes, ZROwnerTag tag, ZROwnerTag ownTag, T** block)
{
    // A supplied block is used as it is. Its size is not checked, so it must already hold the
    // bytes the transform needs.
    if (slot && *slot) {
        *block = *slot;
        return ZR_SUCCESS;
    }
    // The tag decides the lifetime: a block for a slot belongs to the caller, while scratch goes
    // under the operation's tag and is freed on return.
    void* p = ZR_ALLOC(pool, nullptr, bytes, kZrZeroFill, slot ? tag : ownTag);
    if (!p) return ZR_ERR_NOMEM;
    *block = static_cast<T*>(p);
    if (slot) *slot = *block;
    return ZR_SUCCESS;
}

// A given descriptor grown to bytes and reporting count, or scratch for NULL.
template <typename T>
ZRResult DescriptorBlock(int32_t pool, ZRBuf* buf, uint32_t bytes, int32_t count, ZROwnerTag ownTag, T** block)
{
    if (!buf) {
        void* p = ZR_ALLOC(pool, nullptr, bytes, kZrZeroFill, ownTag);
        if (!p) return ZR_ERR_NOMEM;
        *block = static_cast<T*>(p);
        return ZR_SUCCESS;
    }
    // Growing may replace the block, so cpBuf is read only afterwards.
    ZRResult r = zrGrowBuf(pool, buf, bytes, kZrZeroFill, 0);
    if (r != ZR_SUCCESS) return r;
    buf->iDataNumber = count;
    *block = static_cast<T*>(buf->cpBuf);
    return ZR_SUCCESS;
}

// Must pass before 1 << k is formed, as it bounds the shift. A k of 0 is allowed and means one
// sample. The direction is not checked here.
bool FastArgumentsOk(int32_t k, int32_t kind) { return k >= 0 && k <= kZrMaxFftOrder && (kind == 1 || kind == 2); }

ZRResult FFTArray(int32_t pool, const double* input, ZRComplex** output, int32_t k, int32_t direction,
                  int32_t kind, double** cosines, double** sines, ZRComplex** work, ZROwnerTag tag,
                  ZROwnerTag ownTag)
{
    const uint32_t n = 1u << k;
    ZRComplex *out, *w;
    double *c, *s;
    // A complex value takes 16 bytes and a table entry 8, so k = 3 asks for 128 and 64 bytes. Each
    // step runs only if those before it succeeded. After a failure, slots already filled keep
    // their new blocks for the caller.
    ZRResult r = SlotBlock(pool, output, 16 * n, tag, ownTag, &out);
    if (r == ZR_SUCCESS) r = SlotBlock(pool, cosines, 8 * n, tag, ownTag, &c);
    if (r == ZR_SUCCESS) r = SlotBlock(pool, sines, 8 * n, tag, ownTag, &s);
    if (r == ZR_SUCCESS) r = SlotBlock(pool, work, 16 * n, tag, ownTag, &w);
    if (r != ZR_SUCCESS) return r;
    zrFastTransform(input, kind, out, k, direction, c, s, w);
    return ZR_SUCCESS;
}

ZRResult FFT(int32_t pool, const ZRSignal* input, ZRBuf* output, int32_t k, int32_t direction, int32_t kind,
             ZRBuf* cosines, ZRBuf* sines, ZRBuf* work, ZROwnerTag ownTag)
{
    const int32_t n = 1 << k;
    ZRComplex *out, *w;
    double *c, *s;
    // The second number is the count each descriptor reports. For k = 3 the tables report 8 and
    // the work and output buffers 16, because complex values are counted as doubles.
    ZRResult r = DescriptorBlock(pool, cosines, 8u * n, n, ownTag, &c);
    if (r == ZR_SUCCESS) r = DescriptorBlock(pool, sines, 8u * n, n, ownTag, &s);
    if (r == ZR_SUCCESS) r = DescriptorBlock(pool, work, 16u * n, 2 * n, ownTag, &w);
    if (r == ZR_SUCCESS) r = DescriptorBlock(pool, output, 16u * n, 2 * n, ownTag, &out);
    if (r != ZR_SUCCESS) return r;
    zrFastTransform(input->dpBuf, kind, out, k, direction, c, s, w);
    return ZR_SUCCESS;
}

}  // namespace

ZRResult zrFFTArray(int32_t pool, const double* input, ZRComplex** output, int32_t k, int32_t direction,
                    int32_t kind, double** cosines, double** sines, ZRComplex** work, ZROwnerTag tag)
{
    // A tag of its own keeps scratch apart from blocks made under the caller's tag, so the release
    // at the end cannot take the results along.
    const ZROwnerTag ownTag = ZR_OWN_TAG();
    if (!output || !input || !FastArgumentsOk(k, kind)) return ZR_ERR_PARAM;
    const ZRResult r = FFTArray(pool, input, output, k, direction, kind, cosines, sines, work, tag, ownTag);
    return FreeOwnerBlocks(pool, r, ownTag);
}

ZRResult zrFFT(int32_t pool, const ZRSignal* input, ZRBuf* output, int32_t k, int32_t direction,
               int32_t kind, ZRBuf* cosines, ZRBuf* sines, ZRBuf* work)
{
    const ZROwnerTag ownTag = ZR_OWN_TAG();
    if (!input || !input->dpBuf || !output || !FastArgumentsOk(k, kind)) return ZR_ERR_PARAM;
    const ZRResult r = FFT(pool, input, output, k, direction, kind, cosines, sines, work, ownTag);
    if (cosines && sines && work) return r;  // nothing of the operation's own was taken
    return FreeOwnerBlocks(pool, r, ownTag);
}

// Evaluates the sum directly, in time proportional to n squared, with one table of cosines and one
// of signed sines. A kind other than 1 is read as complex input.
ZRResult zrDFT(int32_t pool, const double* input, ZRComplex** output, int32_t n, int32_t direction,
               int32_t kind, ZROwnerTag tag)
{
    const ZROwnerTag ownTag = ZR_OWN_TAG();
    // Keeps the output size within a signed 32-bit integer, so n can be at most 134217727.
    if (!output || !input || n < 1 || int64_t(n) * 16 > INT32_MAX) return ZR_ERR_PARAM;
    auto* c = static_cast<double*>(ZR_ALLOC(pool, nullptr, 8u * uint32_t(n), kZrZeroFill, ownTag));
    auto* s = static_cast<double*>(ZR_ALLOC(pool, nullptr, 8u * uint32_t(n), kZrZeroFill, ownTag));
    ZRComplex* out = *output;
    // The output is allocated only once both tables exist, so the caller's slot stays untouched if
    // a table fails.
    if (c && s && !out) {
        out = static_cast<ZRComplex*>(ZR_ALLOC(pool, nullptr, 16u * uint32_t(n), kZrZeroFill, tag));
        if (out) *output = out;
    }
    if (!c || !s || !out) return FreeOwnerBlocks(pool, ZR_ERR_NOMEM, ownTag);
    // Clears a supplied block as well, before the input is read, so output and input must not
    // overlap.
    std::memset(out, 0, sizeof(ZRComplex) * size_t(n));
    if (direction != 1 && direction != 2) return FreeOwnerBlocks(pool, ZR_SUCCESS, ownTag);
    const double sign = direction == 1 ? 1 : -1;
    const double step = 2.0 * 3.141592653589793 / double(n);
    double angle = 0;
    c[0] = 1;
    s[0] = 0;
    for (int32_t m = 1; m < n; ++m) {
        angle += step;
        c[m] = std::cos(angle);
        // The sign of the direction goes into the sine table, which lets both directions share the
        // loops below.
        s[m] = sign * std::sin(angle);
    }
    const auto* samples = reinterpret_cast<const ZRComplex*>(input);
    for (int32_t m = 0; m < n; ++m) {
        double re = 0, im = 0;
        for (int32_t j = 0; j < n; ++j) {
            // The factors repeat after n steps, so one table of n entries is enough: with n = 8, j
            // = 5 and m = 3 the index is 15 % 8 = 7. The product is formed in 64 bits because j *
            // m can exceed 32.
            const int64_t t = int64_t(j) * m % n;
            if (kind == 1) {
                re += input[j] * c[t];
                im += input[j] * s[t];
            } else {
                re += samples[j].dRe * c[t] - samples[j].dIm * s[t];
                im += samples[j].dRe * s[t] + samples[j].dIm * c[t];
            }
        }
        // Only direction 1 divides by n, so running direction 2 on its result restores the
        // samples, apart from rounding.
        out[m] = direction == 1 ? ZRComplex{re / n, im / n} : ZRComplex{re, im};
    }
    return FreeOwnerBlocks(pool, ZR_SUCCESS, ownTag);
}

ZRResult zrMagnitudes(int32_t pool, const ZRBuf* input, ZRBuf* output)
{
    // A missing block is accepted for a count of 0 or 1, because no complete complex value would
    // be read from it.
    if (!output || !input || (input->iDataNumber > 1 && !input->cpBuf)) return ZR_ERR_PARAM;
    // Two doubles make one value: 16 give 8 magnitudes, an odd 7 gives 3, and a negative count
    // gives none.
    const int32_t count = input->iDataNumber > 0 ? input->iDataNumber / 2 : 0;
    ZRResult r = zrGrowBuf(pool, output, 8 * uint64_t(uint32_t(count)), kZrZeroFill, 0);
    if (r != ZR_SUCCESS) return r;
    output->iDataNumber = count;
    const auto* in = static_cast<const ZRComplex*>(input->cpBuf);
    auto* out = static_cast<double*>(output->cpBuf);
    for (int32_t m = 0; m < count; ++m) out[m] = std::sqrt(in[m].dRe * in[m].dRe + in[m].dIm * in[m].dIm);
    return ZR_SUCCESS;
}

ZRResult zrSpectrumMagnitudes(int32_t pool, const ZRBuf* input, ZRBuf* output, double factor)
{
    ZRResult r = zrMagnitudes(pool, input, output);
    if (r != ZR_SUCCESS) return r;
    auto* out = static_cast<double*>(output->cpBuf);
    // On this return the output already holds the plain magnitudes, not scaled ones.
    if (output->iDataNumber < 1 || out[0] == 0) return ZR_ERR_ZERO;
    // Saved before out[0] is overwritten, since every later entry is divided by it. Magnitudes 4,
    // 2, 1 with a factor of 100 become 100, 50, 25.
    const double reference = out[0];
    out[0] = factor;
    for (int32_t m = 1; m < output->iDataNumber; ++m) out[m] = factor / reference * out[m];
    return ZR_SUCCESS;
}
