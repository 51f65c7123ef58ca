// Twiddle tables (cached bit-identically per thread) and the in-place radix-2 pass.
#include "imagelib/toolkit/fft_kernel.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct OrderTables {
    std::vector<double> cosines, sines;  // sines with the + sign
    std::vector<uint32_t> reversed;
};

const OrderTables& TablesFor(int32_t k)
{
    // One entry per order, and the outer vector is not resized afterwards, so returned references
    // hold for the thread's life. Being per thread, the cache needs no lock; k must lie in 0 to
    // kZrMaxFftOrder.
    thread_local std::vector<OrderTables> cache(kZrMaxFftOrder + 1);
    OrderTables& t = cache[size_t(k)];
    const size_t n = size_t(1) << k;
    if (t.cosines.size() == n) return t;
    t.cosines.resize(n);
    t.sines.resize(n);
    t.reversed.resize(n);
    const double step = 2.0 * 3.141592653589793 / double(n);
    double angle = 0;
    t.cosines[0] = 1;
    t.sines[0] = 0;
    for (size_t m = 1; m < n; ++m) {
        // The running sum is part of the result: m * step would round differently and change the
        // last bits.
        angle += step;
        t.cosines[m] = std::cos(angle);
        t.sines[m] = std::sin(angle);
    }
    for (size_t i = 0; i < n; ++i) {
        uint32_t r = 0;
        // Mirrors the k low bits of i: for k = 3, 1 (001) becomes 4 (100) and 6 (110) becomes 3
        // (011).
        for (int32_t b = 0; b < k; ++b) r |= uint32_t((i >> b) & 1) << (k - 1 - b);
        t.reversed[i] = r;
    }
    return t;
}

}  // namespace

void zrFillTwiddles(int32_t k, double sign, double* cosines, double* sines)
{
    const OrderTables& t = TablesFor(k);
    const size_t n = t.cosines.size();
    std::memcpy(cosines, t.cosines.data(), n * sizeof(double));
    if (sign > 0) {
        std::memcpy(sines, t.sines.data(), n * sizeof(double));
        return;
    }
    // Set apart because negating the stored 0 would give -0.0.
    sines[0] = 0;
    for (size_t m = 1; m < n; ++m) sines[m] = -t.sines[m];
}

void zrFastTransform(const double* in, int32_t kind, ZRComplex* out, int32_t k, int32_t direction,
                     double* cosines, double* sines, ZRComplex* work)
{
    const int32_t n = 1 << k;
    // The input is copied to work in full before out is written, so in and out may be the same
    // block.
    if (kind == 1)
        for (int32_t j = 0; j < n; ++j) work[j] = {in[j], 0};
    else
        std::memcpy(work, in, sizeof(ZRComplex) * size_t(n));
    if (direction == 1 || direction == 2) zrFillTwiddles(k, direction == 1 ? -1 : 1, cosines, sines);
    for (int32_t s = 0; s < k; ++s) {
        // For n = 8 the half length h runs 4, 2, 1 and the table stride g runs 1, 2, 4, so m * g
        // stays below n / 2.
        const int32_t h = n >> (s + 1), g = 1 << s;
        for (int32_t base = 0; base < n; base += 2 * h) {
            ZRComplex* lo = work + base;
            ZRComplex* hi = lo + h;
            for (int32_t m = 0; m < h; ++m) {
                const ZRComplex a = lo[m], b = hi[m];
                lo[m] = {a.dRe + b.dRe, a.dIm + b.dIm};
                const double re = a.dRe - b.dRe, im = a.dIm - b.dIm;
                const double c = cosines[m * g], sn = sines[m * g];
                hi[m] = {re * c - im * sn, re * sn + im * c};
            }
        }
    }
    // With this factor in both directions, a transform with direction 1 followed by one with
    // direction 2 gives back the input, up to rounding.
    const double scale = 1.0 / std::sqrt(double(n));
    const uint32_t* reversed = TablesFor(k).reversed.data();
    for (int32_t i = 0; i < n; ++i) {
        // The passes leave the results in bit-reversed places; reading through the table puts them
        // in natural order.
        const ZRComplex v = work[reversed[i]];
        out[i] = {v.dRe * scale, v.dIm * scale};
    }
}
