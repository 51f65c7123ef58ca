/*
 * Turns a window of an image with bilinear sampling, paints the ends of rows and allocates buffers
 * for cut-outs. The turn maps each destination pixel back into the source in fixed point with 11
 * fraction bits, taking its multiples from tables that are built first and released on return. The
 * other two functions stand alone and share no state with it.
 */
#include "imagelib/orientation/cjk_window_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/orientation/cjk_region_kernels.h"

namespace {

// Owns the tables of one turn. The destructor runs on the early -1000 return as well, when the
// tables not yet reached are still null.
struct WindowTables {
    uint64_t* sinSteps = nullptr;
    uint64_t* cosSteps = nullptr;
    uint64_t* rowStarts = nullptr;
    int64_t** products = nullptr;
    uint64_t* columnStarts = nullptr;

    ~WindowTables()
    {
        FreeULongVector(&sinSteps);
        FreeULongVector(&cosSteps);
        FreeULongVector(&rowStarts);
        FreeLongMatrix(&products);
        FreeULongVector(&columnStarts);
    }
};

// The tables have no negative indexes, so the value for -3 is the negated entry 3. Entries are
// stored unsigned and cast back, which restores negative steps.
int64_t Signed(const uint64_t* table, int64_t i) { return i < 0 ? -int64_t(table[-i]) : int64_t(table[i]); }

}  // namespace

int32_t RotateWindowBilinear(const uint8_t* src, uint8_t* dst, int bits, int64_t srcWidth, int64_t srcHeight,
                             int32_t rowStart, double angle, int32_t rowEnd, int32_t columnStart,
                             int32_t columnEnd, uint8_t fill)
{
    if (bits != 8 && bits != 24) return -1;
    const double radians = angle * -0.017453292519943295;
    // 2048 stands for 1, and the fraction is cut off: an angle of 90 gives cs 0 and sn -2048.
    const int64_t cs = int64_t(2048 * std::cos(radians)), sn = int64_t(2048 * std::sin(radians));
    // Indexed by |x| and |y|: long enough for the window's reach on either side.
    const int64_t n = std::max({std::llabs(rowStart), std::llabs(rowEnd), std::llabs(columnStart),
                                std::llabs(columnEnd)}) + 1;
    const int channels = bits == 24 ? 3 : 1;
    const int64_t rowBytes = srcWidth * channels;
    WindowTables t;
    // The allocators take 32-bit sizes, so each 64-bit size is checked before its cast. Column
    // starts are needed for 24 bits only; with 8 bits the column is its own offset.
    if (n > UINT32_MAX || srcHeight < 0 || srcHeight + 1 > UINT32_MAX || !AllocULongVector(uint32_t(n), &t.sinSteps) ||
        !AllocULongVector(uint32_t(n), &t.cosSteps) || !AllocULongVector(uint32_t(srcHeight + 1), &t.rowStarts) ||
        !AllocLongMatrix(2049, 256, &t.products) ||
        (bits == 24 && (srcWidth < 1 || srcWidth > UINT32_MAX || !AllocULongVector(uint32_t(srcWidth), &t.columnStarts))))
        return -1000;
    FillStepTable(reinterpret_cast<int64_t*>(t.sinSteps), n, sn);
    FillStepTable(reinterpret_cast<int64_t*>(t.cosSteps), n, cs);
    FillStepTable(reinterpret_cast<int64_t*>(t.rowStarts), srcHeight + 1, rowBytes);
    // There are 2049 rows because the weight 2048 - fx reaches 2048 when fx is 0.
    FillProductTable(t.products, 2049, 256);
    if (t.columnStarts) FillStepTable(reinterpret_cast<int64_t*>(t.columnStarts), srcWidth, 3);

    int64_t** P = t.products;
    for (int64_t y = rowStart; y < rowEnd; ++y) {
        for (int64_t x = columnStart; x < columnEnd; ++x) {
            uint8_t* out = dst + ((y - rowStart) * (columnEnd - columnStart) + (x - columnStart)) * channels;
            const int64_t column = Signed(t.cosSteps, x) + Signed(t.sinSteps, y);
            const int64_t row = Signed(t.cosSteps, y) - Signed(t.sinSteps, x);
            // The shift rounds down, so a position just left of or above the image becomes -1 and
            // is filled; a division would round it to 0.
            const int64_t c = column >> 11, r = row >> 11;
            // The limit is size - 2 because the pixel to the right and the row below are read too.
            if (c > srcWidth - 2 || r > srcHeight - 2 || c < 0 || r < 0) {
                for (int k = 0; k < channels; ++k) out[k] = fill;
                continue;
            }
            const int64_t fx = column - (c << 11), fy = row - (r << 11);
            const int64_t at = int64_t(t.rowStarts[r]) + (t.columnStarts ? int64_t(t.columnStarts[c]) : c);
            for (int k = 0; k < channels; ++k) {
                const uint8_t* T = src + at + k;
                const uint8_t* B = T + rowBytes;
                const int64_t bottom = P[fx][B[channels]] + P[2048 - fx][B[0]];
                const int64_t top = P[fx][T[channels]] + P[2048 - fx][T[0]];
                // The weights of both directions multiply to 2048 x 2048, or 2 to the 22nd, which
                // the shift removes. Halfway between 100 and 200 with fy 0, top is 307200 and the
                // result 150.
                out[k] = uint8_t((bottom * fy + top * (2048 - fy)) >> 22);
            }
        }
    }
    return 0;
}

int32_t FillRowEnds(uint8_t* image, int bits, int64_t width, int64_t rows, uint8_t value)
{
    if (bits != 8 && bits != 24) return -1;
    const int channels = bits == 24 ? 3 : 1;
    // Returning false on a pixel that already holds the value is what stops each walk. With value
    // 0, the row 5 5 0 7 7 becomes all 0; a row without the value is painted whole by the first
    // walk, and the second stops at once.
    auto paint = [&](uint8_t* px) {
        if (px[0] == value) return false;
        for (int k = 0; k < channels; ++k) px[k] = value;
        return true;
    };
    for (int64_t r = 0; r < rows; ++r) {
        uint8_t* row = image + r * width * channels;
        for (int64_t x = 0; x < width && paint(row + x * channels); ++x) {
        }
        for (int64_t x = width - 1; x >= 0 && paint(row + x * channels); --x) {
        }
    }
    return 0;
}

int32_t AllocCropBuffer(uint8_t** buffer, int32_t* width, int32_t* height, int bits, int32_t top, int32_t bottom,
                        int32_t left, int32_t right)
{
    if (bottom <= top || right <= left) return -1002;
    // The sides are widened before subtracting, since the difference of two 32-bit coordinates may
    // not fit in 32 bits.
    const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
    const int64_t size = w * h * (bits == 8 ? 1 : 3);
    // Width and height are written only after the allocation succeeds, so a failure leaves them as
    // they were.
    if (size > UINT32_MAX || !AllocByteVector(uint32_t(size), buffer)) return -1001;
    *width = int32_t(w);
    *height = int32_t(h);
    return 0;
}
