// Changing elements of one row: the positions whose colour differs from the pixel
// before, an imaginary white pixel standing before position 0. The list is ascending and
// ends with three copies of the width, so element i (counted from 0) turns the row black
// when i is even and white when it is odd. A list needs width + 3 entries.
#pragma once

#include <cstdint>

// A packed 1-bit row, first pixel in the most significant bit, a set bit white.
// Reads (width + 7) / 8 bytes. Returns the number of changes.
uint32_t PackedRowChanges(const uint8_t* row, uint32_t width, int32_t* list);

// A row of one byte a pixel, values below 128 black.
uint32_t ByteRowChanges(const uint8_t* row, uint32_t width, int32_t* list);
