// Binary PNM (P4, P5, P6) reading for page content taken from files, and writing of gray
// and colour images for looking at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelvox::pages {

struct PnmImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 8;   // 8 gray or 24 RGB; P4 is expanded to 8-bit gray
    std::vector<uint8_t> data;
};

// Reads a P4, P5 or P6 file with a maximum value of 255 at most (scaled to 0-255).
// Throws std::runtime_error with the reason on any other input.
PnmImage ReadPnm(const std::string& path);

// ReadPnm for command-line checkers: false, with the file and the reason on stderr, when
// the file cannot be read.
bool ReadPnmReporting(const std::string& path, PnmImage* image);

// Writes `channels` (1: P5, 3: P6) bytes a pixel in tight rows; false when the file
// cannot be written.
bool WritePnm(const std::string& path, uint32_t width, uint32_t height, int channels, const uint8_t* data);

}  // namespace pelvox::pages
