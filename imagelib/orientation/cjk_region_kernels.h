// Fixed-point kernels that turn a character region into a black-and-white plane: step
// tables instead of multiplications per pixel, a product table for the bilinear weights.
#pragma once
#include <cstdint>

// table[i] = i x step for i < n.
void FillStepTable(int64_t* table, int64_t n, int64_t step);
// matrix[i][j] = i x j.
void FillProductTable(int64_t** matrix, int rows, int columns);

// Destination row i, column j samples the source at row0 + (cos[i] - sin[j]) / 128 and
// column0 + (sin[i] + cos[j]) / 128 (sin and cos step tables of 1/128 pixel, signed, at
// least as long as the destination's rows and columns); 0 below the threshold, 255 at
// or above, 128 where no full 2 x 2 source neighbourhood exists. rowStarts holds i x
// source width for every source row; products is 129 x 256.
void RotateRegionBinary(const int64_t* sinSteps, const int64_t* cosSteps, const int64_t* rowStarts,
                        int64_t* const* products, const uint8_t* src, uint8_t* dst, int64_t srcWidth,
                        int64_t srcHeight, int64_t dstStride, int64_t row0, int64_t column0, int firstColumn,
                        int lastColumn, int firstRow, int lastRow, int threshold);
