// Block-wise frequency-domain high-pass of profiles.
#include "imagelib/toolkit/high_pass.h"

#include <cstring>

#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/fft_kernel.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Work arrays of one block of n = 2^k samples, shared by every block of a run: time, frequencies
// and work hold n complex values, cosines and sines n doubles. Nothing in them has to survive from
// one FilterBlock call to the next except what zrFastTransform keeps in its tables.
struct Buffers {
    ZRComplex *time, *frequencies, *work;
    double *cosines, *sines;
};

// Filters n samples from in (padding with zeros past available) and writes the results
// from position first of the block on to out.
void FilterBlock(const Buffers& w, int32_t k, int32_t b, const int32_t* in, int32_t available,
                 int32_t first, int32_t* out)
{
    const int32_t n = 1 << k;
    // The block is copied before anything is written, so out may overlap in, and FilterSignal
    // relies on this to filter in place.
    for (int32_t m = 0; m < n; ++m) w.time[m] = {m < available ? double(in[m]) : 0.0, 0.0};
    const double* time = &w.time[0].dRe;
    zrFastTransform(time, 2, w.frequencies, k, 1, w.cosines, w.sines, w.work);
    // Kept entries run from g to g + b - 1 around n / 2, the highest frequency. With n = 8 and b =
    // 3, g is 3 and entries 3, 4 and 5 stay; with b = 0 nothing stays and the output is all zero;
    // with b of n or more everything stays.
    const int32_t g = (n - b + 1) / 2;
    for (int32_t m = 0; m < n; ++m)
        if (m < g || m >= int64_t(g) + b) w.frequencies[m] = {0, 0};
    zrFastTransform(&w.frequencies[0].dRe, 2, w.time, k, 2, w.cosines, w.sines, w.work);
    // Only real parts are written, and positions at or past available are padding that has no
    // place in out.
    for (int32_t m = first; m < n && m < available; ++m) out[m - first] = int32_t(w.time[m].dRe);
}

// Filters the profile in place, block by block. With n = 8 and count = 20, r is 4 and q is 2: the
// tail block reads samples 12 to 19 and writes 16 to 19, then the full blocks cover 0 to 7 and 8
// to 15.
void FilterSignal(const Buffers& w, int32_t* values, int32_t count, int32_t k, int32_t b)
{
    const int32_t n = 1 << k, r = count % n, q = count / n;
    if (r != 0 && count < n) {
        FilterBlock(w, k, b, values, count, 0, values);
        return;
    }
    // This must run before the full blocks: it reads n - r samples that the last full block
    // overwrites, and would otherwise mix filtered with unfiltered input.
    if (r != 0) FilterBlock(w, k, b, values + count - n, n, n - r, values + count - r);
    for (int32_t i = 0; i < q; ++i) FilterBlock(w, k, b, values + int64_t(i) * n, n, 0, values + int64_t(i) * n);
}

// Provides one work block. Without a descriptor it is scratch under ownTag, which the entry point
// releases; with one, the block belongs to the descriptor and stays with the caller.
ZRResult Descriptor(int32_t pool, ZRBuf* buf, uint32_t bytes, int32_t count, ZROwnerTag ownTag, void** block)
{
    if (!buf) {
        *block = ZR_ALLOC(pool, nullptr, bytes, 0, ownTag);
        return *block ? ZR_SUCCESS : ZR_ERR_NOMEM;
    }
    buf->iDataNumber = count;
    ZRResult r = zrGrowBuf(pool, buf, bytes, 0, ZR_ERR_RANGE);
    if (r == ZR_SUCCESS) *block = buf->cpBuf;
    return r;
}

// Gets the five blocks, then filters. An early return leaves the scratch obtained so far in place,
// because zrFFTHighPass releases everything under ownTag afterwards.
ZRResult HighPass(int32_t pool, ZRBuf* signal, int32_t k, int32_t b, ZRBuf* const* bufs, ZROwnerTag ownTag)
{
    const int32_t n = 1 << k;
    const uint32_t bytes[5] = {16u * n, 16u * n, 8u * n, 8u * n, 16u * n};
    // Descriptor counts are in doubles, so a complex value counts twice.
    const int32_t counts[5] = {2 * n, 2 * n, n, n, 2 * n};
    void* blocks[5];
    for (int i = 0; i < 5; ++i) {
        ZRResult r = Descriptor(pool, bufs[i], bytes[i], counts[i], ownTag, &blocks[i]);
        if (r != ZR_SUCCESS) return r;
    }
    // The blocks follow the parameter order, with work last, while Buffers has work third; hence
    // the index order 0, 1, 4, 2, 3.
    const Buffers w{static_cast<ZRComplex*>(blocks[0]), static_cast<ZRComplex*>(blocks[1]),
                    static_cast<ZRComplex*>(blocks[4]), static_cast<double*>(blocks[2]),
                    static_cast<double*>(blocks[3])};
    FilterSignal(w, static_cast<int32_t*>(signal->cpBuf), signal->iDataNumber, k, b);
    return ZR_SUCCESS;
}

ZRResult ArrayBuffer(int32_t pool, const ZRHighPassBuffer& buf, uint32_t bytes, ZROwnerTag tag,
                     ZROwnerTag ownTag, void** block)
{
    if (buf.mode == ZR_STORE_NONE) return ZR_ERR_PARAM;
    int32_t scratch = 0;
    // A caller without a capacity variable gets a local one holding 0, so the request has a
    // capacity address in either case.
    ZRStorageRequest req{pool, buf.buffer, buf.capacity ? buf.capacity : &scratch, buf.mode, bytes, tag,
                         ownTag, ZR_ERR_SMALLBUF, false};
    return zrStorageBuffer(req, block);
}

}  // namespace

ZRResult zrFFTHighPass(int32_t pool, ZRBuf* signal, int32_t k, int32_t b, ZRBuf* time, ZRBuf* frequencies,
                       ZRBuf* cosines, ZRBuf* sines, ZRBuf* work)
{
    const ZROwnerTag ownTag = ZR_OWN_TAG();
    if (k < 0 || k > kZrMaxFftOrder || !signal || b < 0) return ZR_ERR_PARAM;
    // The count is tested before the data pointer, so an empty signal without a block reports
    // ZR_ERR_RANGE, not ZR_ERR_PARAM.
    if (signal->iDataNumber < 1) return ZR_ERR_RANGE;
    if (!signal->cpBuf) return ZR_ERR_PARAM;
    ZRBuf* const bufs[5] = {time, frequencies, cosines, sines, work};
    // HighPass is an argument, so it has finished before the scratch is released, and its result
    // is passed through.
    return FreeOwnerBlocks(pool, HighPass(pool, signal, k, b, bufs, ownTag), ownTag);
}

ZRResult zrFFTHighPassArray(int32_t pool, int32_t* values, int32_t count, int32_t k, int32_t b,
                            const ZRHighPassBuffer& time, const ZRHighPassBuffer& frequencies,
                            const ZRHighPassBuffer& cosines, const ZRHighPassBuffer& sines,
                            const ZRHighPassBuffer& work, ZROwnerTag tag)
{
    // ownTag marks this call's scratch and is the only tag released here; the caller's tag goes
    // into the storage requests separately.
    const ZROwnerTag ownTag = ZR_OWN_TAG();
    if (count <= 0 || !values || k <= 0 || k > kZrMaxFftOrder || b < 0) return ZR_ERR_PARAM;
    const uint32_t n = 1u << k;
    const ZRHighPassBuffer* bufs[5] = {&time, &frequencies, &cosines, &sines, &work};
    const uint32_t bytes[5] = {16 * n, 16 * n, 8 * n, 8 * n, 16 * n};
    void* blocks[5];
    for (int i = 0; i < 5; ++i) {
        ZRResult r = ArrayBuffer(pool, *bufs[i], bytes[i], tag, ownTag, &blocks[i]);
        if (r != ZR_SUCCESS) return FreeOwnerBlocks(pool, r, ownTag);
    }
    const Buffers w{static_cast<ZRComplex*>(blocks[0]), static_cast<ZRComplex*>(blocks[1]),
                    static_cast<ZRComplex*>(blocks[4]), static_cast<double*>(blocks[2]),
                    static_cast<double*>(blocks[3])};
    FilterSignal(w, values, count, k, b);
    return FreeOwnerBlocks(pool, ZR_SUCCESS, ownTag);
}
