// Small images and records for the camera crop tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "veltro/nidata.h"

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

// A photographed page: a light page of pw x ph turned by `degrees` about the image centre,
// with dark text bars along its rows, on a darker background; gray or 3 bytes a pixel.
inline std::vector<uint8_t> PhotoPage(int32_t w, int32_t h, int32_t pw, int32_t ph, double degrees,
                                      int32_t channels = 1)
{
    std::vector<uint8_t> img(size_t(w) * h * channels, 70);
    const double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double dx = x - w / 2.0, dy = y - h / 2.0;
            const double u = c * dx + s * dy + pw / 2.0, v = -s * dx + c * dy + ph / 2.0;
            if (u < 0 || v < 0 || u >= pw || v >= ph) continue;
            const bool text = u > pw * 0.1 && u < pw * 0.9 && v > ph * 0.1 && v < ph * 0.9 && int(v) % 12 < 4;
            std::memset(&img[(size_t(y) * w + x) * channels], text ? 30 : 225, size_t(channels));
        }
    return img;
}

}  // namespace cameratest
