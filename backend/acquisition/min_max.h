// The smaller or larger of two values, in the widths the page transfer and the gamma
// computation use.
#pragma once

#include <cstdint>

inline uint32_t DWORD_min(uint32_t a, uint32_t b) { return a < b ? a : b; }
inline int32_t int_max(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t int_min(int32_t a, int32_t b) { return a < b ? a : b; }
