// The engine's rounding of measured lengths: a + 0.5 truncated toward zero, so negative
// values do not round symmetrically (the engine's thresholds are fixed to this).
#pragma once

#include <cstdint>

inline int32_t Rnd(double a)
{
    return int32_t(a + 0.5);
}
