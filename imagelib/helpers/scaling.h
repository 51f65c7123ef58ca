// KZScaling: the library's general resize of 8-, 24- and 32-bit rasters. An inner
// service, not an export: engines call it directly and map its status into their own.
#pragma once

#include <cstdint>

enum ScalingMethod : int32_t {
    kScaleNearestTruncated = 1,  // source position floor (grow) or ceil (shrink) of k S / D
    kScaleNearestRounded = 2,    // floor(k S / D + 1/2)
    kScaleBilinear = 3,          // 11-bit fixed-point weights, truncating shifts
};

// Resizes src (srcWidth x srcHeight pixels, rows srcStride bytes apart) to dstWidth x
// dstHeight pixels in rows dstStride bytes apart. bitsPerPixel (8, 24 or 32) is the same
// on both sides; every channel is resampled on its own. At 32 bits, output mode 4 with
// source mode 8 (R, G, B, pad) or 16 (pad, R, G, B) drops the pad byte on every path, so
// the output rows hold dstWidth x 3 bytes; other accepted 32-bit combinations keep four.
// *pDst NULL: the output (dstHeight x dstStride bytes, zero-filled) is allocated here and
// stored in *pDst; the caller releases it with FreeMemory. Otherwise *pDst is written.
// Widths and heights are at least 1 (not checked).
// Returns 0 (also for an unknown method with a changed size, writing nothing);
// ERR_BADSCANMODE (-1006) for other depths and ERR_ILLEGALDATA (-1007) for a 32-bit output
// mode that is neither 4 nor the source mode, before anything is allocated;
// ERR_LOWMEMORY (-1012) when the output or the column table cannot be had (an output
// allocated here is released again and *pDst set back to NULL).
int32_t KZScaling(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride,
                  int32_t srcMode, uint8_t** pDst, int32_t dstWidth, int32_t dstHeight,
                  int32_t dstStride, int32_t dstMode, int32_t bitsPerPixel, int32_t method);
