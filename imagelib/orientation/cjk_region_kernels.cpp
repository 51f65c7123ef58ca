/*
 * Resamples a turned region in 1/128 pixel fixed point and thresholds it to black and white. The
 * two fill functions build the tables that RotateRegionBinary reads, so they must run before it.
 */
#include "imagelib/orientation/cjk_region_kernels.h"

void FillStepTable(int64_t* table, int64_t n, int64_t step)
{
    for (int64_t i = 0; i < n; ++i) table[i] = i * step;
}

void FillProductTable(int64_t** matrix, int rows, int columns)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) matrix[i][j] = int64_t(i) * j;
}

void RotateRegionBinary(const int64_t* sinSteps, const int64_t* cosSteps, const int64_t* rowStarts,
                        int64_t* const* P, const uint8_t* src, uint8_t* dst, int64_t srcWidth, int64_t srcHeight,
                        int64_t dstStride, int64_t row0, int64_t column0, int firstColumn, int lastColumn,
                        int firstRow, int lastRow, int threshold)
{
    for (int i = 0; i <= lastRow - firstRow; ++i) {
        uint8_t* out = dst + i * dstStride;
        for (int j = 0; j <= lastColumn - firstColumn; ++j) {
            const int64_t Y = cosSteps[i] - sinSteps[j];
            const int64_t X = sinSteps[i] + cosSteps[j];
            // The shift rounds down, also below zero: -1 gives pixel -1 with fraction 127, which
            // keeps the pixel and the mask below consistent.
            const int64_t row = row0 + (Y >> 7), col = column0 + (X >> 7);
            // The last row and column are excluded because the blend also reads the pixel to the
            // right and the row below.
            if (row < 0 || row >= srcHeight - 1 || col < 0 || col >= srcWidth - 1) {
                out[j] = 128;
                continue;
            }
            const int64_t fy = Y & 127, fx = X & 127;
            const uint8_t* p = src + rowStarts[row] + col;
            const int64_t top = P[fx][p[1]] + P[128 - fx][p[0]];
            const int64_t bottom = P[fx][p[srcWidth + 1]] + P[128 - fx][p[srcWidth]];
            // Both blends have weights that sum to 128, so the total is scaled by 128 x 128, or 14
            // bits: four pixels of 255 give 255 again.
            const int64_t v = (bottom * fy + top * (128 - fy)) >> 14;
            out[j] = v < threshold ? 0 : 255;
        }
    }
}
