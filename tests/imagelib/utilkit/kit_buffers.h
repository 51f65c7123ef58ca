// Kit outputs as vectors: the tests own every block the kit allocates.
#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/services/allocator.h"

using Bytes = std::vector<uint8_t>;

// Copies n bytes of a kit allocation and releases it.
inline Bytes TakeBlock(uint8_t* block, size_t n)
{
    Bytes v(block, block + n);
    FreeMemory(block);
    return v;
}
