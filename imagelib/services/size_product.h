// Sizes computed from a caller's fields. A product or sum that 64 bits cannot hold comes
// back as kSizeOutOfReach, a size no block has: OutputStep::Accept refuses it before
// anything is written, so a wrapped size never passes for a small one.
#pragma once

#include <cstdint>

constexpr uint64_t kSizeOutOfReach = UINT64_MAX;

inline uint64_t SizeProduct(uint64_t a, uint64_t b)
{
    uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? kSizeOutOfReach : product;
}

inline uint64_t SizeSum(uint64_t a, uint64_t b)
{
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? kSizeOutOfReach : sum;
}
