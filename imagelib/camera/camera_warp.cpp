/*
 * Straightens a four-cornered page from a 24-bit photo onto a rectangle of fixed size.
 * CDFCWarpQuad works out the mapping from output to source once, from the corners, and then blends
 * four source pixels for each output pixel. The output buffer is the caller's own or one allocated
 * on request.
 */
#include "imagelib/camera/camera_warp.h"

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

// The output size is set before the checks, so it is filled in even when the call fails.
int32_t CDFCWarpQuad(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, uint16_t resolution, int32_t xTL,
                     int32_t xTR, int32_t xBL, int32_t xBR, int32_t yTL, int32_t yTR, int32_t yBL, int32_t yBR,
                     uint8_t** pDst, int32_t* pOutWidth, int32_t* pOutHeight, const NIDATA* pNi)
{
    *pOutWidth = kWarpWidth;
    *pOutHeight = kWarpHeight;
    // Gray input has no three channels to sample.
    if (pNi->InImage.BitsPerPixel != 24) return SS_NOTSUPPORT;
    const double area = double(kWarpWidth) * kWarpHeight;
    const double ax = double(xTR - xTL) / kWarpWidth, bx = double(xBL - xTL) / kWarpHeight;
    // The cross term bends the mapping so that it meets the fourth corner; it is 0 when the
    // corners form a parallelogram. With xTL = xBL = 0 and xTR = xBR = 2344, ax is 2 and output
    // column 10 reads source column 20.
    const double cx = (xBR - kWarpWidth * ax - kWarpHeight * bx - xTL) / area;
    const double ay = double(yTR - yTL) / kWarpWidth, by = double(yBL - yTL) / kWarpHeight;
    const double cy = (yBR - kWarpWidth * ay - kWarpHeight * by - yTL) / area;
    // A buffer passed in must hold kWarpWidth * kWarpHeight * 3 = 3677736 bytes.
    if (!*pDst) {
        *pDst = static_cast<uint8_t*>(AllocateMemory(nullptr, uint64_t(kWarpWidth) * kWarpHeight * 3, kAllocZeroFill));
        if (!*pDst) return SS_LOWMEMORY;
    }
    uint8_t* out = *pDst;
    const int64_t stride = int64_t(srcWidth) * 3;
    for (int32_t i = 0; i < kWarpHeight; ++i)
        for (int32_t j = 0; j < kWarpWidth; ++j) {
            const double x = xTL + ax * j + bx * i + cx * i * j, y = yTL + ay * j + by * i + cy * i * j;
            // The cast turns -0.5 into 0, so the test below checks x and y themselves for the
            // lower limit.
            const int32_t xi = int32_t(x), yi = int32_t(y);
            // Both samples of each axis must lie inside the source.
            if (x < 0 || y < 0 || xi > srcWidth - 2 || yi > srcHeight - 2) continue;
            const double fx = x - xi, fy = y - yi;
            const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
            const uint8_t* s = src + int64_t(yi) * stride + int64_t(xi) * 3;
            uint8_t* o = out + (int64_t(i) * kWarpWidth + j) * 3;
            // The first product is cut to a whole number before the others join it, so regrouping
            // the sum would change some pixels by one.
            for (int k = 0; k < 3; ++k)
                o[k] = uint8_t(int32_t(int32_t(s[k] * w00) + s[3 + k] * w10 + s[stride + k] * w01 +
                                       s[stride + 3 + k] * w11));
        }
    MDBG_IMG(0, out, kWarpWidth, kWarpHeight, kWarpWidth * 3, 4, resolution, resolution, "CropDeskewForCamera_out.tif");
    return 0;
}
