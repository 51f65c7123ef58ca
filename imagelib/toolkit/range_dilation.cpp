/*
 * Marks the pixels that have a value passing a range test in their neighbourhood. Both entry
 * points wrap their range in a small test and hand it to one shared template, which checks the
 * kernel, obtains the output plane and runs the kernel wherever it fits completely inside the
 * plane. A second pass then treats the outermost rows and columns with fixed windows. Tests read
 * the source plane, and the output is written only on a hit.
 */
#include "imagelib/toolkit/range_dilation.h"

#include "imagelib/toolkit/plane_output.h"

namespace {

// The accessor checks no bounds, so the loops must keep x and y inside the plane. The index is
// widened to 64 bits before the multiplication.
struct Plane {
    const uint8_t* p;
    int32_t w, h;
    uint8_t at(int32_t x, int32_t y) const { return p[int64_t(y) * w + x]; }
};

// Any pixel of columns x0..x1, rows y0..y1 passing the test.
template <typename Test>
bool AnyIn(const Plane& s, int32_t x0, int32_t x1, int32_t y0, int32_t y1, Test test)
{
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            if (test(s.at(x, y))) return true;
    return false;
}

template <typename Test>
void Borders(const Plane& s, uint8_t* out, uint8_t mark, Test test)
{
    const int32_t w = s.w, h = s.h;
    auto put = [&](int32_t x, int32_t y, bool hit) {
        if (hit) out[int64_t(y) * w + x] = mark;
    };
    // a corner looks at the other three pixels of its 2 x 2 block, not at itself
    auto corner = [&](int32_t x, int32_t y, int32_t nx, int32_t ny) {
        put(x, y, test(s.at(nx, y)) || test(s.at(x, ny)) || test(s.at(nx, ny)));
    };
    // The corners read column 1 or w - 2 and row 1 or h - 2, which is why the caller demands at
    // least 2 pixels each way.
    corner(0, 0, 1, 1);
    corner(w - 1, 0, w - 2, 1);
    corner(0, h - 1, 1, h - 2);
    corner(w - 1, h - 1, w - 2, h - 2);
    for (int32_t x = 1; x <= w - 2; ++x) {
        put(x, 0, AnyIn(s, x - 1, x + 1, 0, 1, test));
        put(x, h - 1, AnyIn(s, x - 1, x + 1, h - 2, h - 1, test));
    }
    for (int32_t y = 1; y <= h - 2; ++y) {
        put(0, y, AnyIn(s, 0, 1, y - 1, y + 1, test));
        put(w - 1, y, AnyIn(s, w - 2, w - 1, y - 1, y + 1, test));
    }
}

template <typename Test>
ZRResult Dilate(int32_t pool, const uint8_t* source, uint8_t** output, int32_t w, int32_t h,
                const int32_t* kernel, int32_t n, uint8_t mark, ZROwnerTag tag, Test test)
{
    // 46340 squared is 2147395600, just below INT32_MAX; 46341 squared would overflow the loop
    // bound. The kernel is checked first, so a bad one returns before any output block is
    // requested.
    if (!kernel || n <= 0 || n > 46340) return ZR_ERR_PARAM;  // n x n must fit in 32 bits
    const ZRResult r = zrMarkingOutput(pool, source, output, w, h, tag);
    if (r != ZR_SUCCESS) return r;
    const Plane s{source, w, h};
    uint8_t* out = *output;
    // An even n reaches one pixel further left and up than right and down: n = 4 covers offsets -2
    // to 1. If the kernel is larger than the plane, the loops simply do not run.
    const int32_t half = n / 2;
    for (int32_t y = half; y <= h - half - 1; ++y)
        for (int32_t x = half; x <= w - half - 1; ++x) {
            bool hit = false;
            // k walks the kernel row by row and stops at the first hit. With n = 3, k = 5 is
            // kernel column 2, row 1, which reads the pixel at (x + 1, y).
            for (int32_t k = 0; k < n * n && !hit; ++k)
                hit = kernel[k] != 0 && test(s.at(x - half + k % n, y - half + k / n));
            if (hit) out[int64_t(y) * w + x] = mark;
        }
    if (w >= 2 && h >= 2) Borders(s, out, mark, test);
    return ZR_SUCCESS;
}

}  // namespace

ZRResult zrDilateOutOfRange(int32_t pool, const uint8_t* source, uint8_t** output, int32_t w, int32_t h,
                            int32_t low, int32_t high, const int32_t* kernel, int32_t n, ZROwnerTag ownerTag)
{
    // The pixel is compared as an int, so a low of 0 or less, or a high of 255 or more, switches
    // that side of the test off.
    return Dilate(pool, source, output, w, h, kernel, n, 255, ownerTag,
                  [=](uint8_t p) { return p < low || p > high; });
}

ZRResult zrDilateInRange(int32_t pool, const uint8_t* source, uint8_t** output, int32_t w, int32_t h,
                         int32_t low, int32_t high, int32_t mark, const int32_t* kernel, int32_t n,
                         ZROwnerTag ownerTag)
{
    // The mark is cut to its low 8 bits.
    return Dilate(pool, source, output, w, h, kernel, n, uint8_t(mark), ownerTag,
                  [=](uint8_t p) { return p >= low && p <= high; });
}
