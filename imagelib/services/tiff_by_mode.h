// The TIFF writers addressed by the library's colour kinds: 1 one bit per pixel, 2 8-bit
// gray, 4 24-bit colour.
#pragma once

#include <cstdint>

// Bits per sample and samples per pixel of a kind; false for any other kind.
bool TiffFormatOfKind(uint32_t kind, int32_t& bits, int32_t& samples);

// WriteTiff (WriteTiff2) of the image at one resolution for both directions;
// SS_BITSUNSUPPORTED for a kind other than 1, 2 and 4.
int64_t WriteTiffByMode(const void* image, int32_t width, int32_t lines, int32_t bytesPerLine,
                        uint32_t kind, uint32_t resolution, const char* path);
int64_t WriteTiffByMode2(const void* image, int32_t width, int32_t lines, int32_t bytesPerLine,
                         uint32_t kind, uint32_t resolution, const char* path);
