// Bilinear and nearest-neighbour resizing with a mode conversion on the way.
#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/kit_geometry_ops.h"
#include "imagelib/utilkit/kit_output.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

struct Tap {
    int64_t near, far;  // byte offsets of the two samples
    int fraction;       // weight of the far sample in 1/128
};

// Positions are formed in 64 bits: i * size * 128 overflows 32 bits from about 7,000
// pixels on.
Tap BilinearTap(int64_t i, int size, int newSize, int stride)
{
    const int64_t t = i * size * 128 / newSize;
    const int64_t lo = t >> 7;
    const int64_t hi = lo + 1 >= size ? size - 1 : lo + 1;
    return {lo * stride, hi * stride, int(t & 127)};
}

uint8_t* ResizeOutput(int newWidth, int newHeight, int dstBpp, uint8_t** out)
{
    return ikResolveOutput(nullptr, out, ikPixels(newWidth, newHeight) * uint64_t(dstBpp), true);
}

}  // namespace

int ikResizeBilinear(const uint8_t* src, int width, int height, int srcMode, int newWidth,
                     int newHeight, int dstMode, uint8_t** out)
{
    const int sb = ikBytesPerPixel(srcMode), db = ikBytesPerPixel(dstMode);
    if (!sb || !db || !out) return kKitBadMode;
    const int64_t cols = newWidth > 0 ? newWidth : 0;
    Tap* taps = static_cast<Tap*>(AllocateMemory(nullptr, uint64_t(cols ? cols : 1) * sizeof(Tap), 0));
    if (!taps) return kKitLowMemory;
    uint8_t* dst = ResizeOutput(newWidth, newHeight, db, out);
    if (!dst) {
        FreeMemory(taps);
        return kKitLowMemory;
    }
    for (int64_t i = 0; i < cols; ++i) taps[i] = BilinearTap(i, width, newWidth, sb);
    const int64_t srcRow = int64_t(width) * sb;
    for (int64_t j = 0; j < newHeight; ++j) {
        const Tap v = BilinearTap(j, height, newHeight, 1);
        const uint8_t* top = src + v.near * srcRow;
        const uint8_t* bottom = src + v.far * srcRow;
        const int fy = v.fraction;
        for (int64_t i = 0; i < cols; ++i) {
            const Tap& h = taps[i];
            const int fx = h.fraction;
            uint8_t sample[4];
            for (int c = 0; c < sb; ++c) {
                const int value = (128 - fy) * (128 - fx) * top[h.near + c] +
                                  (128 - fy) * fx * top[h.far + c] +
                                  fy * (128 - fx) * bottom[h.near + c] + fy * fx * bottom[h.far + c];
                sample[c] = uint8_t(value >> 14);
            }
            ikConvertPixel(sample, srcMode, dst + (j * cols + i) * db, dstMode, false);
        }
    }
    FreeMemory(taps);
    return 0;
}

namespace {

// The source pixel under the middle of output pixel i, whose span is size / newSize source
// pixels. A middle on a pixel boundary goes to the side of the nearer end, so the first
// and the last output pixels sit alike on the source, and a mirrored source gives the
// mirrored output (all but the middle pixel of an odd count over an even size).
int64_t NearestIndex(int64_t i, int64_t size, int64_t newSize)
{
    const int64_t middle = (2 * i + 1) * size;
    return 2 * i + 1 < newSize ? (middle - 1) / (2 * newSize) : middle / (2 * newSize);
}

// Nearest sampling with the conversion inlined: gray targets, the common case, avoid a
// call per pixel.
template <typename Convert>
void SampleNearest(const uint8_t* src, int width, int height, int sb, const int64_t* columns, int64_t cols,
                   int newHeight, uint8_t* dst, int db, Convert convert)
{
    for (int64_t j = 0; j < newHeight; ++j) {
        const uint8_t* row = src + NearestIndex(j, height, newHeight) * int64_t(width) * sb;
        uint8_t* out = dst + j * cols * db;
        for (int64_t i = 0; i < cols; ++i) convert(row + columns[i], out + i * db);
    }
}

}  // namespace

int ikResizeNearest(const uint8_t* src, int width, int height, int srcMode, int newWidth,
                    int newHeight, int dstMode, uint8_t** out)
{
    const int sb = ikBytesPerPixel(srcMode), db = ikBytesPerPixel(dstMode);
    if (!sb || !db || !out) return kKitBadMode;
    const int64_t cols = newWidth > 0 ? newWidth : 0;
    int64_t* columns = static_cast<int64_t*>(AllocateMemory(nullptr, uint64_t(cols ? cols : 1) * 8, 0));
    if (!columns) return kKitLowMemory;
    uint8_t* dst = ResizeOutput(newWidth, newHeight, db, out);
    if (!dst) {
        FreeMemory(columns);
        return kKitLowMemory;
    }
    for (int64_t i = 0; i < cols; ++i) columns[i] = NearestIndex(i, width, newWidth) * sb;
    ikChannelLayout from{};
    if (dstMode == kKitGray && ikColourLayout(srcMode, &from)) {
        if (from.channels == 1)
            SampleNearest(src, width, height, sb, columns, cols, newHeight, dst, db,
                          [](const uint8_t* s, uint8_t* d) { d[0] = s[0]; });
        else
            SampleNearest(src + from.first, width, height, sb, columns, cols, newHeight, dst, db,
                          [](const uint8_t* s, uint8_t* d) { d[0] = ikLuminance(s[0], s[1], s[2]); });
    } else {
        SampleNearest(src, width, height, sb, columns, cols, newHeight, dst, db,
                      [srcMode, dstMode](const uint8_t* s, uint8_t* d) { ikConvertPixel(s, srcMode, d, dstMode, false); });
    }
    FreeMemory(columns);
    return 0;
}
