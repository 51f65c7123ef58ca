// The sheet cut out of a whole feeder image by its known corners and turned upright,
// as the scan pipeline hands pages to the clean-up engines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct SheetPoint {
    double x = 0, y = 0;
};

struct SheetCrop {
    int width = 0, height = 0, channels = 1;
    std::vector<uint8_t> pixels;
    std::array<SheetPoint, 4> corners{};  // top left, top right, bottom right, bottom left in the feeder image

    // A feeder-image point in the cut sheet's pixels.
    SheetPoint ToSheet(SheetPoint p) const;
};

// Parses "x y" × 4 (top left, top right, bottom right, bottom left); false when malformed.
bool ParseCorners(const std::string& text, std::array<SheetPoint, 4>* corners);

// The upright box around the corners: the sheet cut out without turning it, its skew
// and the backing in the corners left.
std::array<SheetPoint, 4> BoundingCorners(const std::array<SheetPoint, 4>& corners);

// Bilinear resampling of the parallelogram spanned at the top-left corner.
SheetCrop CropSheet(const uint8_t* pixels, int width, int height, int channels, const std::array<SheetPoint, 4>& corners);
