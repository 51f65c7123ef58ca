// Small images and records for the camera crop tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "imagelib/interface/services/nidata.h"

namespace cameratest {

inline NIDATA Record(uint8_t bits, uint8_t scanMode)
{
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.ScanMode = scanMode;
    return ni;
}

// A gray ramp whose every pixel differs from its neighbours.
inline std::vector<uint8_t> Ramp(int32_t w, int32_t h, int32_t channels = 1)
{
    std::vector<uint8_t> img(size_t(w) * h * channels);
    for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t(i * 7 + i / 13);
    return img;
}

// A light page (value `page`) inside a dark frame (value `frame`), channels bytes a pixel.
inline std::vector<uint8_t> FramedPage(int32_t w, int32_t h, int32_t left, int32_t top, int32_t right,
                                       int32_t bottom, uint8_t page, uint8_t frame, int32_t channels = 1)
{
    std::vector<uint8_t> img(size_t(w) * h * channels, frame);
    for (int32_t y = top; y <= bottom; ++y)
        std::memset(&img[(size_t(y) * w + left) * channels], page, size_t(right - left + 1) * channels);
    return img;
}

}  // namespace cameratest
