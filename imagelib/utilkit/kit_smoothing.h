// Iterated 3 x 3 smoothing of a matrix of numbers (weights 4 centre, 2 sides, 1 corners;
// neighbours outside the matrix are left out). Every element is taken as a signed 32-bit
// value, the weighted sum wraps modulo 2^32, and the result is written back in the
// element's own type, so float matrices come back with whole numbers.
#pragma once

#include <cstdint>

// Element type codes; the unsigned ones carry this bit over their signed sister's code.
constexpr int kIkUnsigned = 0x10000000;
constexpr int kIkInt8 = 1, kIkInt16 = 2, kIkInt32 = 3, kIkInt64 = 4, kIkFloat = 5, kIkDouble = 6;

// passes <= 0 gives one pass when odd and none when even. out: null, or pointing at
// matrix, smooths in place; pointing at another buffer writes the result there; pointing
// at null receives a new buffer (released with FreeMemory) and the matrix serves as the
// second work buffer. 0, -4001 out of memory, -4003 for an unknown type or a matrix
// under 2 x 2.
int ikSmooth3x3(void* matrix, int width, int height, int passes, int type, void** out);
