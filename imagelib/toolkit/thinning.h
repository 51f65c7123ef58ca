// Two-pass thinning (Zhang and Suen) of a two-level 8-bit plane: ink 0, background 255;
// any other value is background and comes out as 255.
#pragma once

#include <cstdint>

// *result NULL: a new width x height block from AllocateMemory is stored there (the caller
// frees it with FreeMemory); a given block must hold width x height bytes. The source is
// never changed and may be the result block. 0; -4 for a null slot or source or a size of 0
// or less; -2 when memory runs out (a block made by the call stays in the slot).
int32_t zrThinZhangSuen(const uint8_t* source, int32_t width, int32_t height, uint8_t** result);
