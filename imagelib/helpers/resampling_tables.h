// Tables of a fixed-ratio resample between two resolutions that are multiples of 100.
#pragma once

#include <cstdint>

// c = res1 / res2 picks the block size k and numerator from 1000 c (truncated): 166 -> 6
// and 1, 200 -> 5/1, 250 -> 4/1, 333 -> 3/1, 400 -> 5/2, 500 -> 2/1, 600 -> 5/3,
// 666 -> 3/2, 750 -> 4/3, 800 -> 5/4, 833 -> 6/5, 1000 -> 1/1; any other ratio gives k = 0
// and leaves the numerator alone. Each table passed as NULL is allocated here (k^2 x 8
// bytes, zero-filled; the caller releases it with FreeMemory). Entry i k + j: table 1 the
// fraction of j c in 1/60, table 2 that of i c, table 3 the integer part of j c, table 4
// that of i c. *blockSize = k.
// Returns 0; SS_NOTSUPPORT (-4002) when a resolution is not a positive multiple of 100;
// SS_LOWMEMORY (-4001) when a table cannot be had (the tables allocated by this call are
// released and their pointers left NULL).
int32_t BuildRatioTables(int32_t res1, int32_t res2, int32_t** table1, int32_t** table2, int32_t** table3,
                         int32_t** table4, int32_t* numerator, int32_t* blockSize);

// n becomes n x n; each output is a matrix of n rows of 256 entries (one block, release
// with FreeMemory): for cell l and value m, first m w1[l] 60, second w2[l] 60 m, third
// w2[l] w1[l] m. Returns 0; SS_LOWMEMORY (-4001) with nothing allocated when a block
// cannot be had.
int32_t BuildWeightProductTables(const int32_t* w1, const int32_t* w2, int32_t n, int32_t*** products1,
                                 int32_t*** products2, int32_t*** products3);
