// The kit's output-pointer rule, shared by its modules.
#pragma once

#include <cstdint>

// Returns where to write: source itself when out is null (in place), *out when it holds
// a buffer, else a new buffer of bytes stored in *out. NULL when the allocation fails.
uint8_t* ikResolveOutput(uint8_t* source, uint8_t** out, uint64_t bytes, bool zeroFill);

inline uint64_t ikPixels(int width, int height)
{
    return (width > 0 && height > 0) ? uint64_t(width) * uint64_t(height) : 0;
}
