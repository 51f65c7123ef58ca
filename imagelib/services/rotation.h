// Rotation of 1-, 8- and 24-bit images by quarter turns.
#pragma once

#include <cstdint>

// angle in 1/128 degree: 0, 11520, 23040 and 34560 turn the image by 0, 90, 180 and
// 270 degrees counter-clockwise; any other angle leaves everything untouched.
// *pOut == src rotates in place (through a work copy); otherwise the output block is
// obtained or grown from *pOut with AllocateMemory (zero-filled) and stored there; the
// caller releases it with FreeMemory. 1-bit images turn by whole bytes: a quarter turn
// drops lines % 8 source lines and turns row padding into output lines.
// The output geometry is written through outBytesPerLine, outWidth and outLines.
// Returns 0; ERR_LOWMEMORY (-1012) when a block cannot be had; ERR_ILLEGALDATA (-1007)
// for a size of 0 or less, a depth other than 1, 8 or 24, or rows shorter than their
// pixels (nothing is written then).
int64_t RotateImage(const uint8_t* src, uint8_t** pOut, int32_t bitsPerPixel, int64_t width,
                    int64_t lines, int64_t bytesPerLine, int64_t* outBytesPerLine,
                    int64_t* outWidth, int64_t* outLines, int64_t angle);
