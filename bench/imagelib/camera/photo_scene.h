// Photographed pages with exact truth: a page of text rows put onto a textured desk
// through a known 3 x 3 projective map (a turn plus keystone), so the page's corners
// in the photo are known to the pixel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct PhotoPoint {
    double x = 0, y = 0;
};

struct PhotoScene {
    int32_t photoW = 4000, photoH = 3000;
    int32_t pageW = 3000, pageH = 2200;
    double degrees = 0;   // turn of the page in the photo, clockwise on screen
    double keystone = 0;  // the far (top) edge is this fraction shorter than the near one
    int desk = 0;         // 0 fine diagonal weave, 1 wavy wood grain
};

struct Photo {
    std::vector<uint8_t> gray;            // photoW x photoH, 8-bit
    std::array<PhotoPoint, 4> corners{};  // top-left, top-right, bottom-right, bottom-left
};

Photo MakePhoto(const PhotoScene& scene);

// Mean angle in degrees of the page's four edges (left and right taken less 90).
double MeanEdgeDegrees(const std::array<PhotoPoint, 4>& q);
// Mean lengths of the opposite edges: the page's size as the photo shows it.
double MeanWidth(const std::array<PhotoPoint, 4>& q);
double MeanHeight(const std::array<PhotoPoint, 4>& q);
// Angle in degrees of the page's middle text row in the photo.
double MiddleRowDegrees(const PhotoScene& scene);
