// Zero-filled blocks of count x elementSize bytes for the helpers, with the size formed
// in 64 bits: a product that overflows is refused like exhausted memory.
#pragma once

#include <cstdint>

#include "imagelib/services/allocator.h"

inline void* AllocateZeroedArray(uint64_t count, uint64_t elementSize)
{
    uint64_t size = 0;
    if (__builtin_mul_overflow(count, elementSize, &size)) return nullptr;
    return AllocateMemory(nullptr, size, kAllocZeroFill);
}

template <typename T>
T* AllocateZeroed(uint64_t count)
{
    return static_cast<T*>(AllocateZeroedArray(count, sizeof(T)));
}
