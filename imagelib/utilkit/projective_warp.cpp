// Straightening a quadrilateral of an image by its projective transform.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/kit_projective.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

// Fills the bounding box of the target corners Q by asking, for each output pixel, which source
// pixel the homography maps it to. Walking the output rather than the source leaves no holes.
// Pixels that map outside the image stay zero, and the three results are set only on success.
constexpr int kNotSupported = -4002;

// q / k truncated toward zero, or false where it is no finite int.
bool ToInt(double q, double k, int64_t* v)
{
    if (k == 0) return false;
    const double t = q / k;
    // Checked before the cast, since converting an out-of-range double is undefined; the negated
    // form also rejects NaN. Truncation turns -0.5 into 0, which passes the caller's x < 0 test.
    if (!(t > -2147483649.0 && t < 2147483648.0)) return false;
    *v = int64_t(t);
    return true;
}

}  // namespace

int ikWarpPerspective(const uint8_t* image, int width, int height, int mode, int p1x, int p1y,
                      int p2x, int p2y, int p3x, int p3y, int p4x, int p4y, int q1x, int q1y,
                      int q2x, int q2y, int q3x, int q3y, int q4x, int q4y, uint8_t** out,
                      int* outWidth, int* outHeight)
{
    const int bpp = (mode & 0xff) == kKitGray ? 1 : (mode & 0xff) == kKitRGB ? 3 : 0;
    if (!bpp) return kNotSupported;
    // Each output pixel looks up its source pixel: the transform runs from Q to P.
    ikHomography t;
    ikSolveHomography(q1x, q1y, q2x, q2y, q3x, q3y, q4x, q4y, p1x, p1y, p2x, p2y, p3x, p3y, p4x,
                      p4y, &t);
    const double* h = t.h;
    const int64_t left = std::min({width, q1x, q2x, q3x, q4x});
    const int64_t right = std::max({0, q1x, q2x, q3x, q4x});
    const int64_t top = std::min({height, q1y, q2y, q3y, q4y});
    const int64_t bottom = std::max({0, q1y, q2y, q3y, q4y});
    // Both ends are inclusive: corners from x = 10 to 109 in an image 200 wide give w = 100.
    const int64_t w = right - left + 1, hgt = bottom - top + 1;
    // With both sides within INT32_MAX, w * hgt fits 64 bits; dividing the limit by bpp avoids
    // overflowing a further product.
    if (w > INT32_MAX || hgt > INT32_MAX || uint64_t(w * hgt) > kAllocMaxSize / uint64_t(bpp))
        return kKitLowMemory;
    auto* dst = static_cast<uint8_t*>(AllocateMemory(nullptr, uint64_t(w * hgt * bpp), kAllocZeroFill));
    if (!dst) return kKitLowMemory;
    uint8_t* d = dst;
    for (int64_t i = top; i <= bottom; ++i) {
        for (int64_t j = left; j <= right; ++j, d += bpp) {
            const double k = h[6] * double(j) + h[7] * double(i) + h[8];
            int64_t x, y;
            if (!ToInt(h[0] * double(j) + h[1] * double(i) + h[2], k, &x) ||
                !ToInt(h[3] * double(j) + h[4] * double(i) + h[5], k, &y))
                continue;
            if (x < 0 || x >= width || y < 0 || y >= height) continue;
            std::memcpy(d, image + (y * width + x) * bpp, size_t(bpp));
        }
    }
    *out = dst;
    *outWidth = int(w);
    *outHeight = int(hgt);
    return 0;
}
