// A raster made a JFIF stream by the library's encoder, for the JPEG export tests.
#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/services/result_codes.h"
#include "veltro/jpeg_exports.h"

// width x lines pixels of `bits` (8 or 24) in packed rows, at `dpi` (200 unless given);
// empty when the encoder refuses it.
inline std::vector<uint8_t> EncodedTestStream(const std::vector<uint8_t>& page, uint32_t width, uint32_t lines,
                                              uint8_t scanMode, uint8_t bits, uint16_t dpi = 200)
{
    NIDATA ni{};
    ni.InImage.ScanMode = scanMode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.SamplePerPixel = uint8_t(bits / 8);
    ni.InImage.Pixel = width;
    ni.InImage.Line = lines;
    ni.InImage.BytesPerLine = width * (bits / 8);
    ni.InImage.XRes = ni.InImage.YRes = dpi;
    ni.OutImage.Gray.Compression = ni.OutImage.Color.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = ni.OutImage.Color.JPEGQuality = 0x0A;
    void* stream = nullptr;
    uint64_t size = 0;
    int64_t status = 0;
    std::vector<uint8_t> s;
    if (JpegEncoder(page.data(), &stream, &ni, &size, &status) == SS_SUCCESS)
        s.assign(static_cast<uint8_t*>(stream), static_cast<uint8_t*>(stream) + size);
    FreeMemory(stream);
    return s;
}
