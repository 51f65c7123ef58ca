// Glyph contours for the matcher tests, drawn through a template's upright outline chain.
#pragma once
#include <cstdint>
#include <vector>

#include "imagelib/orientation/orientation_records.h"
#include "imagelib/orientation/template_db.h"

// The chain's first 20 centres as window pixels (times `scale`), turned by 180 degrees
// when asked; the contour closes back to its first point.
inline std::vector<int32_t> ChainContour(int templateIndex, bool turned, int scale = 3)
{
    const CPRTemplateSource& src = CPRTemplateSourceAt(templateIndex);
    std::vector<int32_t> pts;
    for (int k = 0; k < kCPRPathWindows - 1; ++k) {
        const int x = src.centres[k][0], y = src.centres[k][1];
        pts.push_back(100 + scale * (turned ? 99 - x : x));
        pts.push_back(100 + scale * (turned ? 99 - y : y));
    }
    return pts;
}

// Owns the contours of a glyph list.
struct GlyphList {
    std::vector<std::vector<int32_t>> points;
    std::vector<AOContour> contours;
    std::vector<AOGlyph> glyphs;

    void Add(std::vector<int32_t> pts, int holes)
    {
        points.push_back(std::move(pts));
        holesOf.push_back(holes);
    }
    // Pointers are taken once all glyphs are added.
    const AOGlyph* Build()
    {
        contours.assign(points.size(), AOContour{});
        glyphs.assign(points.size(), AOGlyph{});
        for (size_t i = 0; i < points.size(); ++i) {
            contours[i].points = points[i].data();
            contours[i].count = int32_t(points[i].size() / 2);
            glyphs[i].contour = &contours[i];
            glyphs[i].holes = holesOf[i];
        }
        return glyphs.data();
    }
    std::vector<int> holesOf;
};
