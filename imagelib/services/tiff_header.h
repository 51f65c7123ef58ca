// The 168-byte header of the library's single-strip TIFF files: one directory of eleven
// entries, the two resolutions and the colour bits-per-sample triple, the strip at 168.
// Shared by the debug-image writer and the Group 4 wrapper.
#pragma once

#include <cstdint>

constexpr uint32_t kTiffHeaderSize = 168;

struct TiffHeaderFields {
    uint32_t width;          // ImageWidth as written
    uint32_t lines;
    int32_t bitsPerSample;   // 1, 8 or 24 (24: three samples of 8)
    int32_t samplesPerPixel; // 1 or 3
    uint16_t compression;    // 1 none, 4 CCITT T.6
    uint16_t photometric;    // 0 white is zero, 1 black is zero, 2 RGB
    uint32_t stripBytes;
    uint32_t xRes, yRes;
};

// ImageWidth of an image of `width` pixels whose lines hold bytesPerLine bytes: the width,
// or what the lines hold when they are narrower.
uint64_t TiffImageWidth(uint64_t width, uint64_t bytesPerLine, int32_t bitsPerSample);

// Fills header[0..167].
void FillTiffHeader(uint8_t* header, const TiffHeaderFields& fields);
