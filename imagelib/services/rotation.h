// Rotation of 1-, 8- and 24-bit images by quarter turns.
#pragma once

#include <cstdint>

// angle in 1/128 degree: 0, 11520, 23040 and 34560 turn the image by 0, 90, 180 and
// 270 degrees counter-clockwise, pixel for pixel: a quarter turn swaps width and lines,
// and the output has tight rows, the spare bits of a 1-bit row's last byte white (the
// input's spare bits are no pixels). *pOut == src rotates in place (through a work copy;
// upright, the page is left as it is, at its own stride); otherwise the output block is
// obtained or grown from *pOut with AllocateMemory (zero-filled) and stored there; the
// caller releases it with FreeMemory.
// The output geometry is written through outBytesPerLine, outWidth and outLines.
// Returns 0; ERR_LOWMEMORY (-1012) when a block cannot be had; ERR_ILLEGALDATA (-1007)
// for an angle other than the four, a size of 0 or less, a depth other than 1, 8 or 24,
// rows shorter than their pixels, or in place a turn the page's rows cannot hold
// (nothing is written then).
int64_t RotateImage(const uint8_t* src, uint8_t** pOut, int32_t bitsPerPixel, int64_t width,
                    int64_t lines, int64_t bytesPerLine, int64_t* outBytesPerLine,
                    int64_t* outWidth, int64_t* outLines, int64_t angle);
