// Ruler lines found in a raster by their dark columns and rows.
#include "tests/pages/ruler_measure.h"

#include <cmath>
#include <cstdio>

#include "tests/pages/page_render.h"

namespace pelvox::pages {
namespace {

// Centres of the runs of `dark` entries that neither start nor end at the edge.
std::vector<double> RunCentres(const std::vector<bool>& dark)
{
    std::vector<double> centres;
    const size_t n = dark.size();
    // The header does not advance i: a light entry moves it by one, a dark run moves it to the
    // run's end.
    for (size_t i = 0; i < n;) {
        if (!dark[i]) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < n && dark[i]) ++i;
        if (start > 0 && i < n) centres.push_back((start + i) / 2.0);
    }
    return centres;
}

}  // namespace

RulerLines MeasureRuler(const std::vector<uint8_t>& gray, uint32_t width, uint32_t height)
{
    std::vector<uint32_t> columns(width, 0), rows(height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (gray[(size_t)y * width + x] < 128) {
                ++columns[x];
                ++rows[y];
            }
    std::vector<bool> down(width), across(height);
    // More than half the column must be dark. The lines across darken only a small share of each
    // column, so a column between two lines down stays light.
    for (uint32_t x = 0; x < width; ++x) down[x] = columns[x] * 2 > height;
    for (uint32_t y = 0; y < height; ++y) across[y] = rows[y] * 2 > width;
    return {RunCentres(down), RunCentres(across)};
}

std::string CheckRulerLines(const std::vector<double>& centres, uint32_t dpi, uint32_t extent, double tolerance)
{
    char text[160];
    // Index k stands for the line number, so a line lost or added in the middle shows up as a
    // wrong position from there on.
    for (size_t k = 0; k < centres.size(); ++k) {
        const double want = RulerLineCentre(static_cast<uint32_t>(k), dpi);
        if (std::fabs(centres[k] - want) > tolerance) {
            std::snprintf(text, sizeof text, "line %zu at %.1f pixels, the ruler puts it at %.1f (%.3f inch)", k,
                          centres[k], want, want / dpi);
            return text;
        }
    }
    uint32_t whole = 0;
    while (RulerLineCentre(whole, dpi) + RulerThickness(dpi) < extent) ++whole;
    if (centres.size() < whole) {
        std::snprintf(text, sizeof text, "%zu lines found, %u fit into %u pixels", centres.size(), whole, extent);
        return text;
    }
    return "";
}

}  // namespace pelvox::pages
