// Dark levels read from a gray histogram: the first level under which more than a
// given count of values lies. The reduction reads the page's DarkLevel this way from
// its cell histogram; the one-percent level does the same over a block of rows.
#pragma once

#include <cstdint>

namespace orvel {

// 1 + the first level at which the running count of hist exceeds limit (256 for the
// last level), or 257 when it never does. Stored as a byte, 256 gives 0 and 257 gives 1.
int DarkLevelOfHistogram(const uint64_t* hist, uint64_t limit);

// The level of n rows of m consecutive bytes (no gaps between rows) under which more
// than m x n / 100 of them lie, as DarkLevelOfHistogram; also stored through *out
// when out is given.
int DarkOnePercentLevel(const uint8_t* rows, int64_t m, int64_t n, uint8_t* out);

}  // namespace orvel
