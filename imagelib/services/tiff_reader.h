// Reading back an uncompressed TIFF, such as the library's own debug images.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

// Reads the first image of the file at path: InImage's Pixel, Line, SamplePerPixel,
// BitsPerPixel, XRes, YRes, ScanMode (4 for more than one sample, 1 for 1 bit, else 2)
// and BytesPerLine ((bits x width + 7) / 8) into *record, and a zero-filled block of
// Line x BytesPerLine bytes, filled from the first strip, into *raster (released with
// FreeMemory). Returns 0, or -1 for a file that cannot be read, a byte order other
// than "II" or "MM", a compressed image ("Not support compression format."), an image
// one pixel wide or empty, or a block that cannot be had. Nothing in the library
// calls it.
int64_t ReadTiff(const char* path, NIDATA* record, uint8_t** raster);
// The same reader under its second name.
int64_t ReadTiff2(const char* path, NIDATA* record, uint8_t** raster);
