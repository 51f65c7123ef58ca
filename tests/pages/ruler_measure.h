// Measuring a scanned ruler page (see OnRulerLine): where its lines lie, and whether
// they lie where the ruler puts them at the page's resolution.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelvox::pages {

// Centres in pixels of the lines down (along x) and across (along y) of a gray raster:
// runs of columns (rows) that are mostly dark, those touching the page's edge left out.
struct RulerLines {
    std::vector<double> down;
    std::vector<double> across;
};

RulerLines MeasureRuler(const std::vector<uint8_t>& gray, uint32_t width, uint32_t height);

// Empty when the centres are the ruler's lines 0, 1, 2, ... at dpi, each within
// `tolerance` pixels, and no line that fits whole into `extent` pixels is missing;
// otherwise what is wrong.
std::string CheckRulerLines(const std::vector<double>& centres, uint32_t dpi, uint32_t extent, double tolerance);

}  // namespace pelvox::pages
