// A rescan of a clean page: a small turn, optical blur, sensor noise and a JPEG round
// trip, on 24-bit R, G, B rows.
#pragma once

#include <cstdint>
#include <vector>

struct RgbPage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // R, G, B, rows of 3 x width bytes
};

struct Rescan {
    double degrees = 0;    // turn about the centre, white corners
    double blurSigma = 0;  // pixels
    double noise = 0;      // standard deviation in levels
    int jpegQuality = 0;   // 0: no JPEG
    unsigned salt = 1;
};

RgbPage Degrade(const RgbPage& page, const Rescan& r);
