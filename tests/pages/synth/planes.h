// Float rasters the generator works in: a coverage plane (0 none, 1 full) and a colour
// image (0-255 per channel), both row-major.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pelvox::synth {

struct Plane {
    int width = 0, height = 0;
    std::vector<float> v;
    Plane() = default;
    Plane(int w, int h, float fill = 0.f) : width(w), height(h), v(size_t(w) * h, fill) {}
    float& at(int x, int y) { return v[size_t(y) * width + x]; }
    float at(int x, int y) const { return v[size_t(y) * width + x]; }
    // Bilinear sample; outside the plane counts as `outside`.
    float Sample(double x, double y, float outside = 0.f) const;
};

struct ColourImage {
    int width = 0, height = 0;
    std::vector<float> rgb;   // 3 per pixel
    ColourImage() = default;
    ColourImage(int w, int h, float r, float g, float b);
    float* px(int x, int y) { return &rgb[(size_t(y) * width + x) * 3]; }
    const float* px(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

struct Rgb {
    float r = 255, g = 255, b = 255;
};

// Lays ink of `colour` over the image where `cover` is set, as ink on paper darkens
// multiplicatively (a red stamp over green paper goes dark, not red).
void LayInk(ColourImage& image, const Plane& cover, Rgb colour, float opacity = 1.f);

// The image turned clockwise by `quarters` quarter turns.
ColourImage TurnQuarters(const ColourImage& image, int quarters);

// A mask (1 where coverage reaches one half), the threshold every ink truth uses.
std::vector<uint8_t> MaskOf(const Plane& cover);

}  // namespace pelvox::synth
