// Typed vectors, matrices addressed through row pointers (m[row][column]) and row-pointer
// views into existing buffers, all from the library allocator and all zero-filled.
// A matrix is one block: R row pointers followed by the R rows of exactly W elements, so
// the whole matrix goes back with one FreeMemory of the row-pointer array. A view is a
// block of row pointers only; releasing it never touches the viewed buffer.
// Sizes are formed in 64 bits; a request that does not fit fails instead of wrapping.
// The allocation routines return 1 with the output written, or 0 with the output left
// as it was (memory refused, a size that does not fit, or a view outside its base).
#pragma once

#include <cstdint>

int32_t AllocByteVector(uint32_t count, uint8_t** out);
int32_t AllocShortVector(uint32_t count, int16_t** out);
int32_t AllocIntVector(uint32_t count, int32_t** out);
int32_t AllocLongVector(uint32_t count, int64_t** out);
int32_t AllocULongVector(uint32_t count, uint64_t** out);

int32_t AllocByteMatrix(int32_t rows, int32_t columns, uint8_t*** out);
int32_t AllocIntMatrix(int32_t rows, int32_t columns, int32_t*** out);
int32_t AllocLongMatrix(int32_t rows, int32_t columns, int64_t*** out);
int32_t AllocULongMatrix(int32_t rows, uint32_t columns, uint64_t*** out);

// View row i points at base + ((firstRow + i) x baseRowLength + firstColumn) elements.
// Refused (0, nothing allocated) when a negative size or offset is given or when the view
// reaches outside the base's baseRows x baseRowLength elements. `unused` is ignored.
int32_t CreateRowView(uint8_t* base, int32_t baseRows, int32_t baseRowLength, uint8_t*** out,
                      int32_t viewRows, int32_t viewColumns, int32_t unused, int32_t firstRow,
                      int32_t firstColumn);
int32_t CreateIntRowView(int32_t* base, int32_t baseRows, int32_t baseRowLength, int32_t*** out,
                         int32_t viewRows, int32_t viewColumns, int32_t unused, int32_t firstRow,
                         int32_t firstColumn);
int32_t CreateLongRowView(int64_t* base, int32_t baseRows, int32_t baseRowLength, int64_t*** out,
                          int32_t viewRows, int32_t viewColumns, int32_t unused, int32_t firstRow,
                          int32_t firstColumn);

// Release routines: FreeMemory of *p (NULL allowed); *p is not cleared. Always 1.
int32_t FreeByteVector(uint8_t** p);
int32_t FreeShortVector(int16_t** p);
int32_t FreeIntVector(int32_t** p);
int32_t FreeLongVector(int64_t** p);
int32_t FreeULongVector(uint64_t** p);
int32_t FreeByteMatrix(uint8_t*** p);  // also a byte row view
int32_t FreeIntMatrix(int32_t*** p);
int32_t FreeLongMatrix(int64_t*** p);
int32_t FreeULongMatrix(uint64_t*** p);

// Stands for a routine that exists only on another platform: writes the 47-character
// notice and its zero into text (48 bytes) and ERR_NOTSUPPORT (-1014) into *status when
// given. Returns 0.
int32_t ReportUnsupportedPlatform(char* text, int32_t unused, int64_t* status);
