// Kernels of the CJK module beside the region turn: a bilinear turn of an image window,
// row-end painting and the sizing of a cut-out. Nothing in the library calls them yet.
#pragma once
#include <cstdint>

// Turns the window rows rowStart..rowEnd-1, columns columnStart..columnEnd-1 of the
// turned frame (angle in degrees) out of an 8- or 24-bit source into a packed
// destination; pixels without a full 2 x 2 source neighbourhood get `fill`.
// Returns 0; -1 for other bits (nothing allocated); -1000 when a table cannot be had.
int32_t RotateWindowBilinear(const uint8_t* src, uint8_t* dst, int bits, int64_t srcWidth, int64_t srcHeight,
                             int32_t rowStart, double angle, int32_t rowEnd, int32_t columnStart,
                             int32_t columnEnd, uint8_t fill);

// Paints each row from both ends with value up to the first pixel that already holds
// it (24 bits: compared on the first byte, all three written). 0, or -1 for other bits.
int32_t FillRowEnds(uint8_t* image, int bits, int64_t width, int64_t rows, uint8_t value);

// A zero-filled (right - left) x (bottom - top) buffer of 1 (bits 8) or 3 bytes a pixel.
// 0; -1002 for an empty box; -1001 when it cannot be had.
int32_t AllocCropBuffer(uint8_t** buffer, int32_t* width, int32_t* height, int bits, int32_t top, int32_t bottom,
                        int32_t left, int32_t right);
