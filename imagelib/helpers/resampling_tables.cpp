// Builders of fixed-ratio resampling tables.
#include "imagelib/helpers/resampling_tables.h"

#include <cmath>

#include "imagelib/helpers/helper_alloc.h"
#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/services/result_codes.h"

namespace {

// Precomputes integer tables for resampling at fixed ratios. BuildRatioTables turns two
// resolutions into a truncated ratio key, looks up the block size k for it, and fills k by k
// tables with whole and fractional source positions. BuildWeightProductTables works separately and
// multiplies weights, alone and in pairs, by each 8-bit value ahead of time. Both release what
// they allocated themselves when memory runs out.
struct RatioBlock {
    int32_t key, blockSize, numerator;
};

constexpr RatioBlock kRatios[] = {{166, 6, 1}, {200, 5, 1}, {250, 4, 1}, {333, 3, 1}, {400, 5, 2}, {500, 2, 1},
                                  {600, 5, 3}, {666, 3, 2}, {750, 4, 3}, {800, 5, 4}, {833, 6, 5}, {1000, 1, 1}};

bool IsResolution(int32_t res)
{
    return res > 0 && res % 100 == 0;
}

int32_t FractionIn60ths(double v)
{
    return int32_t((v - std::floor(v)) * 60);
}

}  // namespace

int32_t BuildRatioTables(int32_t res1, int32_t res2, int32_t** table1, int32_t** table2, int32_t** table3,
                         int32_t** table4, int32_t* numerator, int32_t* blockSize)
{
    // A positive res2 also keeps the division below from a zero divisor.
    if (!IsResolution(res2) || !IsResolution(res1)) return int32_t(SS_NOTSUPPORT);
    const double c = double(res1) / res2;
    // Resolutions 300 and 400 give c = 0.75 and key 750, so k = 4; at j = 3 the position 2.25 is
    // stored as whole part 2 and fraction 15.
    const int64_t key = int64_t(1000 * c);
    int32_t k = 0;
    for (const RatioBlock& r : kRatios)
        if (r.key == key) {
            k = r.blockSize;
            *numerator = r.numerator;
        }

    int32_t** tables[4] = {table1, table2, table3, table4};
    bool allocatedHere[4] = {};
    for (int t = 0; t < 4; ++t) {
        // A table supplied by the caller must already have room for k * k entries, as it is filled
        // in place.
        if (*tables[t]) continue;
        *tables[t] = static_cast<int32_t*>(AllocateZeroedArray(uint64_t(k) * k, 8));
        allocatedHere[t] = true;
        if (!*tables[t]) {
            for (int u = 0; u <= t; ++u)
                if (allocatedHere[u]) {
                    FreeMemory(*tables[u]);
                    *tables[u] = nullptr;
                }
            return int32_t(SS_LOWMEMORY);
        }
    }
    for (int32_t i = 0; i < k; ++i)
        for (int32_t j = 0; j < k; ++j) {
            const int32_t e = i * k + j;
            (*table1)[e] = FractionIn60ths(j * c);
            (*table2)[e] = FractionIn60ths(i * c);
            (*table3)[e] = int32_t(j * c);
            (*table4)[e] = int32_t(i * c);
        }
    *blockSize = k;
    return 0;
}

int32_t BuildWeightProductTables(const int32_t* w1, const int32_t* w2, int32_t n, int32_t*** products1,
                                 int32_t*** products2, int32_t*** products3)
{
    const int64_t cells = int64_t(n) * n;
    // 46340 is the largest n whose square fits the int32_t row count; a negative n needs its own
    // test because its square is positive.
    if (n < 0 || cells > INT32_MAX) return int32_t(SS_LOWMEMORY);
    int32_t** t[3] = {};
    for (auto& table : t)
        if (!AllocIntMatrix(int32_t(cells), 256, &table)) {
            for (int32_t** made : t) FreeMemory(made);
            return int32_t(SS_LOWMEMORY);
        }
    for (int64_t l = 0; l < cells; ++l)
        for (int64_t m = 0; m < 256; ++m) {
            t[0][l][m] = int32_t(m * w1[l] * 60);
            t[1][l][m] = int32_t(w2[l] * 60 * m);
            t[2][l][m] = int32_t(int64_t(w2[l]) * w1[l] * m);
        }
    *products1 = t[0];
    *products2 = t[1];
    *products3 = t[2];
    return 0;
}
