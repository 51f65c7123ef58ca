// bgpGaussianBlur: the module's histogram smoothing in units of 1/16384.
#include <algorithm>
#include <cstring>

#include "imagelib/colour/bgp_histogram.h"

namespace {

// Smooths a histogram with a symmetric integer kernel picked by size. w[0] weighs the bin itself
// and w[j] both bins at distance j, so a row with n taps reaches n - 1 bins to either side.
struct BlurRow {
    int32_t taps;
    int32_t w[9];
};

constexpr BlurRow kRows[9] = {
    {0, {}},
    {2, {13073, 1769}},
    {3, {6536, 3964, 73}},
    {6, {4358, 3489, 1791, 590, 124, 17}},
    {7, {3268, 2884, 1982, 1061, 442, 144, 36}},
    {9, {2615, 2413, 1899, 1273, 727, 354, 147, 52, 16}},
    {9, {2179, 2061, 1745, 1321, 896, 543, 295, 143, 62}},
    {9, {1868, 1793, 1586, 1293, 972, 673, 430, 253, 137}},
    {9, {1634, 1584, 1442, 1233, 991, 748, 531, 353, 221}},
};

}  // namespace

int32_t bgpGaussianBlur(int32_t* src, int32_t* dst, int32_t bins, int32_t margin, int32_t size, bool smoothAll,
                        int32_t floor)
{
    if (!src || !dst || bins < 1) return kBgpWrongParameters;
    if (size <= 0) {
        if (src != dst) std::memmove(dst, src, size_t(bins) * 4);
        return kBgpSuccess;
    }
    // The margin must cover the kernel's reach: size 3 has 6 taps and needs 5 bins.
    if (size > 8 || margin < kRows[size].taps - 1) return kBgpWrongParameters;
    std::fill(src - margin, src, 0);
    std::fill(src + bins, src + bins + margin, 0);
    const uint64_t bytes = (uint64_t(bins) + 2 * uint64_t(margin)) * 4;
    void* copy = nullptr;
    const int32_t* in = src;
    // In place, later bins would otherwise read neighbours that are already blurred.
    if (src == dst) {
        copy = bgpAllocateRetry(nullptr, bytes);
        if (!copy) {
            BGP_NO_MEMORY(bytes);
            return kBgpNoMemory;
        }
        std::memcpy(copy, src - margin, bytes);
        in = static_cast<const int32_t*>(copy) + margin;
    }
    const BlurRow& row = kRows[size];
    for (int32_t i = 0; i < bins; ++i) {
        if (!smoothAll && in[i] <= floor) {
            dst[i] = in[i];
            continue;
        }
        int64_t sum = int64_t(in[i]) * row.w[0];
        for (int32_t j = 1; j < row.taps; ++j) sum += (int64_t(in[i + j]) + in[i - j]) * row.w[j];
        // Adding 8192, half a unit, rounds to nearest. A lone bin of 100 with size 3 becomes 27,
        // and its direct neighbours 21.
        dst[i] = int32_t((sum + 8192) >> 14);
    }
    bgpFreeScratch(copy);
    return kBgpSuccess;
}
