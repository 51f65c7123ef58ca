// Samplers of 1-, 8- and 24-bit rasters into 0/1 matrices.
#include "imagelib/helpers/image_sampling.h"
#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/helpers/sampling_grid.h"

namespace {

// Matrices are indexed in 32 bits; a grid beyond that is refused.
bool MatrixFits(uint64_t rows, uint64_t columns)
{
    // Sizes arrive in 64 bits, so a quotient can exceed what the callers' int32_t casts hold;
    // without this test they would allocate a matrix of the wrong size.
    return rows <= INT32_MAX && columns <= INT32_MAX;
}

template <class Value>
int32_t SampleTopLeft(uint8_t*** out, uint64_t width, uint64_t height, uint16_t vStep, uint16_t hStep,
                      Value value)
{
    // The step tests must stay first: short-circuiting keeps the divisions from running with a
    // zero step.
    if (vStep == 0 || hStep == 0 || !MatrixFits(height / vStep, width / hStep)) return 0;
    uint8_t** m = nullptr;
    if (!AllocByteMatrix(int32_t(height / vStep), int32_t(width / hStep), &m)) return 0;
    // The value callback receives source coordinates, not matrix indices. The matrix is filled
    // before *out is set, so a refused call leaves the caller's pointer alone.
    ForEachTopLeft(width, height, vStep, hStep,
                   [&](uint64_t i, uint64_t j, uint64_t line, uint64_t pixel) { m[i][j] = value(line, pixel); });
    *out = m;
    return 1;
}

}  // namespace

int32_t BWImageToBitMatrix(const uint8_t* src, uint64_t, uint8_t*** out, uint64_t width, uint64_t height,
                           uint16_t vStep, uint16_t hStep)
{
    if (vStep == 0 || hStep == 0 || !MatrixFits(height / vStep, width / hStep)) return 0;
    uint8_t** m = nullptr;
    if (!AllocByteMatrix(int32_t(height / vStep), int32_t(width / hStep), &m)) return 0;
    // Lines are padded to whole bytes, so 10 pixels take 2 bytes. The unnamed argument has no say
    // in this.
    const uint64_t stride = (width + 7) / 8;
    ForEachBottomRight(width, height, vStep, hStep, [&](uint64_t i, uint64_t j, uint64_t line, uint64_t pixel) {
        m[i][j] = uint8_t(BitAt(src + line * stride, pixel));
    });
    *out = m;
    return 1;
}

int32_t ColorImageToBitMatrix(const uint8_t* src, uint8_t*** out, uint64_t width, uint64_t height,
                              uint8_t threshold, uint16_t vStep, uint16_t hStep)
{
    // This runs before the steps are checked; with a zero step the picker counts nothing and
    // answers 64, and SampleTopLeft then refuses the call.
    if (threshold == 0) threshold = uint8_t(ColorHistogramThreshold(src, width, height, vStep, hStep));
    return SampleTopLeft(out, width, height, vStep, hStep, [&](uint64_t line, uint64_t pixel) {
        const uint8_t* p = src + (line * width + pixel) * 3;
        // The average is truncated before the strict comparison: 100, 100, 102 average to 100,
        // which gives 0 at threshold 100.
        return uint8_t((p[0] + p[1] + p[2]) / 3 > threshold);
    });
}

int32_t GrayImageToBitMatrix(const uint8_t* src, uint8_t*** out, uint64_t width, uint64_t height,
                             uint8_t threshold, uint16_t vStep, uint16_t hStep)
{
    if (threshold == 0) threshold = uint8_t(GrayHistogramThreshold(src, width, height, vStep, hStep));
    return SampleTopLeft(out, width, height, vStep, hStep,
                         [&](uint64_t line, uint64_t pixel) { return uint8_t(src[line * width + pixel] > threshold); });
}
