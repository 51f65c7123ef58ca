// The gray-quality work image: replication up, smoothed subsampling down.
#include "imagelib/cleanup/gray_quality_steps.h"
#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/services/logger.h"

#include <algorithm>
#include <climits>

// Chooses the size of the work image and resamples pages to it or by given factors.
// GrayWorkGeometry returns a signed factor: positive times divides the page, negative times
// multiplies it, and an empty page keeps the default geometry. ReduceEnlarge follows the same
// sign: it replicates pixels itself and leaves reduction to ShrinkingOri, so its output buffer
// must be sized from the geometry first. Shrinking and Zooming do similar work on row matrices,
// which they allocate through AllocateRows.
WorkGeometry GrayWorkGeometry(uint64_t width, uint64_t height)
{
    WorkGeometry g;
    const uint64_t longer = std::max(width, height);
    if (longer == 0) return g;
    // A long side of 3508 gives 3, so 2480 x 3508 becomes 826 x 1169. From 1000 to 1999 the factor
    // is 1 and the size is kept.
    g.times = int64_t(longer / 1000);
    if (g.times >= 1) {
        g.w = width / uint64_t(g.times);
        g.h = height / uint64_t(g.times);
        return g;
    }
    // Small pages are enlarged until the long side reaches at least 2000: 500 takes 4 exactly,
    // while 300 starts at 6, falls short with 1800 and takes 7.
    uint64_t f = 2000 / longer;
    if (f > 1 && longer * f < 2000) ++f;
    g.times = -int64_t(f);
    g.w = width * f;
    g.h = height * f;
    return g;
}

// Subsamples a packed image of 8 or 24 bits a pixel. A positive *outH or *outW on entry caps the
// result, and both return the size written; rejected input leaves them and out untouched.
void ShrinkingOri(const uint8_t* in, uint8_t* out, uint16_t type, int64_t width, int64_t height,
                  int64_t* outH, int64_t* outW, uint64_t ystep, uint64_t xstep, int32_t reserve)
{
    MDBG(4, "", kGrayTrace3, "->[%s:%d] %s in\n", VELTRO_HERE);
    MDBG(7, "", kGrayTrace3, "[%s:%d] pIn[0]=%d\n%38sx=%d\n%38sy=%d\n%32sreserve=%d\n", GRAY_HERE,
         in ? in[0] : 0, "", int(ystep), "", int(xstep), "", reserve);
    if ((type != 8 && type != 24) || !in || !out || ystep == 0 || xstep == 0 || width <= 0 || height <= 0) {
        MDBG(4, "", kGrayTrace3, "<-[%s:%d] %s out(Mode not Support) \n", VELTRO_HERE);
        return;
    }
    const int64_t n = type / 8;  // bytes a pixel
    const int64_t stride = width * n;
    // Rounds down, so a remainder at the right or bottom gives no output pixel.
    int64_t cols = width / int64_t(xstep), rows = height / int64_t(ystep);
    if (*outW > 0 && cols > *outW) cols = *outW;
    if (*outH > 0 && rows > *outH) rows = *outH;
    for (int64_t r = 0; r < rows; ++r) {
        const int64_t y = r * int64_t(ystep);
        const uint8_t* row = in + y * stride;
        // Border pixels lack some of their neighbours and are copied unsmoothed.
        const bool inner = y != 0 && y != height - 1;
        for (int64_t c = 0; c < cols; ++c) {
            const int64_t x = c * int64_t(xstep);
            for (int64_t k = 0; k < n; ++k) {
                const int64_t i = x * n + k;
                uint8_t v = row[i];
                if (inner && x != 0 && x != width - 1) {
                    const uint8_t* up = row - stride;
                    const uint8_t* down = row + stride;
                    // Offsets of n bytes stay within one colour channel. The eight neighbours are
                    // averaged first and that mean counts as much as the pixel: neighbours of 200
                    // around 100 give 150.
                    const int sum = up[i - n] + up[i] + up[i + n] + row[i - n] + row[i + n] + down[i - n] +
                                    down[i] + down[i + n];
                    v = uint8_t((sum / 8 + v) / 2);
                }
                // Output rows are packed at the capped column count, without padding.
                out[(r * cols + c) * n + k] = v;
            }
        }
    }
    *outH = rows;
    *outW = cols;
    MDBG(4, "", kGrayTrace3, "<-[%s:%d] %s out\n", VELTRO_HERE);
}

int ReduceEnlarge(const uint8_t* in, uint8_t* out, uint64_t width, uint64_t height, uint64_t new_w,
                  uint64_t new_h, int64_t times)
{
    MDBG(3, "", kGrayTrace2, "->[%s:%d] %s in\n", VELTRO_HERE);
    if (times < 0) {
        const uint64_t f = uint64_t(-times);
        MDBG(9, "", kGrayTrace2, "[%s:%d] Room out.\n", GRAY_HERE);
        MDBG(10, "", kGrayTrace2, "[%s:%d] times=%d,newh=%d, neww=%d\n", GRAY_HERE, int(times), int(new_h), int(new_w));
        for (uint64_t i = 0; i < new_h; ++i) {
            // new_h must not exceed height * f, since the row index is not clamped as the column
            // index is.
            const uint8_t* row = in + (i / f) * width;
            uint8_t* o = out + i * new_w;
            for (uint64_t j = 0; j < new_w; ++j) {
                uint64_t c = j / f;
                o[j] = row[c < width ? c : width - 1];
            }
        }
        MDBG(10, "", kGrayTrace2, "[%s:%d] After assign data _output[].\n", GRAY_HERE);
    } else if (new_w > 0 && new_h > 0) {
        MDBG(9, "", kGrayTrace2, "[%s:%d] Room in.\n", GRAY_HERE);
        // Passed as caps because the steps round down: width 11 to new_w 4 has step 2 and would
        // give 5 columns, which would break the packing at new_w.
        int64_t rows = int64_t(new_h), cols = int64_t(new_w);
        // The new size must not exceed the old one, or a step becomes 0 and ShrinkingOri returns
        // without writing.
        ShrinkingOri(in, out, 8, int64_t(width), int64_t(height), &rows, &cols, height / new_h, width / new_w, 0);
    }
    MDBG(3, "", kGrayTrace2, "<-[%s:%d] %s out\n", VELTRO_HERE);
    return 0;
}

namespace {

// The output matrix of outH x outW pixels of `bits`; false (outData without rows) when
// the input or the size cannot be taken.
bool AllocateRows(const PGImage* in, PGImage* out, uint64_t outH, uint64_t outW)
{
    // Cleared before the checks, so a failure leaves no rows behind. The input must be a different
    // object, or its own rows are lost here.
    out->Data2 = nullptr;
    if (!in || !in->Data2 || (in->bits != 8 && in->bits != 24) || in->width == 0 || in->height == 0)
        return false;
    const uint64_t rowBytes = outW * (in->bits / 8);
    // Checked before the casts below, which would otherwise cut large sizes.
    if (outH > INT32_MAX || rowBytes > INT32_MAX)
        return false;
    uint8_t** rows = nullptr;
    if (!AllocByteMatrix(int32_t(outH), int32_t(rowBytes), &rows))
        return false;
    // The matrix now belongs to the output image, and releasing it is left to the caller.
    out->Data2 = rows;
    out->bits = in->bits;
    out->width = outW;
    out->height = outH;
    return true;
}

}  // namespace

// Subsamples a row matrix into a new one, with the mean of the 3 x 3 neighbourhood for inner
// pixels.
void Shrinking(const PGImage* inData, PGImage* outData, uint32_t ystep, uint32_t xstep, int32_t reserve)
{
    MDBG(4, "", kGrayTrace3, "->[%s:%d] %s in\n", VELTRO_HERE);
    MDBG(7, "", kGrayTrace3, "[%s:%d] inData->Data2[0][128]=%d\n%38sx=%d\n%38sy=%d\n%32sreserve=%d\n", GRAY_HERE,
         0, "", int(ystep), "", int(xstep), "", reserve);
    if (!outData || ystep == 0 || xstep == 0 || !inData || inData->width == 0 || inData->height == 0) {
        MDBG(4, "", kGrayTrace3, "<-[%s:%d] %s out(Mode not Support) \n", VELTRO_HERE);
        return;
    }
    const uint64_t w = inData->width, h = inData->height;
    // Rounds up to match the loops, which take a sample at each start of a step: width 10 with
    // step 3 reads columns 0, 3, 6 and 9.
    if (!AllocateRows(inData, outData, (h + ystep - 1) / ystep, (w + xstep - 1) / xstep)) {
        MDBG(4, "", kGrayTrace3, "<-[%s:%d] %s out(Mode not Support) \n", VELTRO_HERE);
        return;
    }
    const uint64_t n = inData->bits / 8;
    uint8_t* const* src = inData->Data2;
    for (uint64_t y = 0, r = 0; y < h; y += ystep, ++r)
        for (uint64_t x = 0, c = 0; x < w; x += xstep, ++c)
            for (uint64_t k = 0; k < n; ++k) {
                uint8_t v = src[y][x * n + k];
                // The window reaches one pixel outward, so samples on the border are copied as
                // they are.
                if (x != 0 && x != w - 1 && y != 0 && y != h - 1) {
                    int sum = 0;
                    for (uint64_t dy = y - 1; dy <= y + 1; ++dy)
                        for (uint64_t dx = x - 1; dx <= x + 1; ++dx) sum += src[dy][dx * n + k];
                    // Here the centre is one of nine equal parts: 100 among eight neighbours of
                    // 200 gives 188.
                    v = uint8_t(sum / 9);
                }
                outData->Data2[r][c * n + k] = v;
            }
    MDBG(4, "", kGrayTrace3, "<-[%s:%d] %s out\n", VELTRO_HERE);
}

// Enlarges by whole factors, repeating pixels without interpolation.
void Zooming(const PGImage* inData, PGImage* outData, uint32_t yfactor, uint32_t xfactor, int32_t reserve)
{
    MDBG(4, "", kGrayTrace3, "->[%s:%d] %s in\n", VELTRO_HERE);
    MDBG(7, "", kGrayTrace3, "[%s:%d] inData->Data2[0][128]=%d\n%38sx=%d\n%38sy=%d\n%32sreserve=%d\n", GRAY_HERE,
         0, "", int(yfactor), "", int(xfactor), "", reserve);
    if (outData) outData->Data2 = nullptr;
    // The order matters: the zero tests guard the divisions, and the divisions bound the products
    // before they are passed on.
    if (!outData || yfactor == 0 || xfactor == 0 || !inData || inData->height > INT32_MAX / yfactor ||
        inData->width > INT32_MAX / xfactor ||
        !AllocateRows(inData, outData, inData->height * yfactor, inData->width * xfactor)) {
        MDBG(4, "", kGrayTrace3, "<-[%s:%d] %s out(Mode not Support)\n", VELTRO_HERE);
        return;
    }
    const uint64_t n = inData->bits / 8;
    const uint64_t rowBytes = outData->width * n;
    for (uint64_t i = 0; i < outData->height; ++i) {
        uint8_t* o = outData->Data2[i];
        // Only the first row of a group is built from the source; the others copy the row above,
        // which exists because row 0 starts a group.
        if (i % yfactor != 0) {
            std::copy(outData->Data2[i - 1], outData->Data2[i - 1] + rowBytes, o);
            continue;
        }
        const uint8_t* s = inData->Data2[i / yfactor];
        // With xfactor 3, source pixel 2 fills output pixels 6 to 8, its channels moving together.
        for (uint64_t x = 0; x < inData->width; ++x)
            for (uint64_t f = 0; f < xfactor; ++f) std::copy(s + x * n, s + x * n + n, o + (x * xfactor + f) * n);
    }
    MDBG(4, "", kGrayTrace3, "<-[%s:%d] %s out\n", VELTRO_HERE);
}
