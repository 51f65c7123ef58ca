// Gray test pages for the gray-quality engine, built from a small recipe: a background,
// a horizontal ramp, a patch of one level, lines of dark "text" strokes and noise.
// Pages under 1000 pixels are enlarged by replication into the work image, so their
// histograms reach the analysis unchanged but for scale.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

struct GrayPageRecipe {
    uint32_t width = 120, height = 90;
    int background = 200;
    int rampFrom = 0, rampTo = 0;  // ramp over the left rampColumns columns
    uint32_t rampColumns = 0;
    int patch = 0;                 // level of a patch over the bottom-right quarter, 0 none
    int text = -1;                 // level of the strokes, -1 none
    uint32_t textRows = 0;         // rows of strokes in the middle of the page
    int hillCentre = 0;            // with a hill width: the base is a triangular histogram
    int hillWidth = 0;             // of these levels laid out in raster order
    int noise = 0;                 // +- amplitude
    uint32_t salt = 1;
};

inline std::vector<uint8_t> MakeGrayPage(const GrayPageRecipe& r)
{
    std::vector<uint8_t> page(size_t(r.width) * r.height);
    std::vector<uint8_t> hill;
    if (r.hillWidth > 0) {
        int64_t weights = 0;
        for (int v = 0; v < 256; ++v) weights += std::max(0, r.hillWidth - std::abs(v - r.hillCentre));
        for (int v = 0; v < 256 && hill.size() < page.size(); ++v) {
            const int64_t n = int64_t(page.size()) * std::max(0, r.hillWidth - std::abs(v - r.hillCentre)) / weights;
            hill.insert(hill.end(), size_t(n), uint8_t(v));
        }
        hill.resize(page.size(), uint8_t(r.hillCentre));
    }
    std::mt19937 rng(r.salt);
    std::uniform_int_distribution<int> noise(-r.noise, r.noise);
    const uint32_t textTop = (r.height - std::min(r.textRows * 3, r.height)) / 2;
    for (uint32_t y = 0; y < r.height; ++y)
        for (uint32_t x = 0; x < r.width; ++x) {
            int v = hill.empty() ? r.background : hill[size_t(y) * r.width + x];
            if (x < r.rampColumns) v = r.rampFrom + (r.rampTo - r.rampFrom) * int(x) / int(std::max(1u, r.rampColumns - 1));
            if (r.patch && x >= r.width * 3 / 4 && y >= r.height * 3 / 4) v = r.patch;
            const bool strokeRow = r.text >= 0 && y >= textTop && y < textTop + r.textRows * 3 && (y - textTop) % 3 == 0;
            if (strokeRow && x > r.width / 8 && x < r.width * 7 / 8 && (x / 2) % 3 != 0) v = r.text;
            if (r.noise) v += noise(rng);
            page[size_t(y) * r.width + x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    return page;
}
