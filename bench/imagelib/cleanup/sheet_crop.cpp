/*
 * Cuts a sheet out of a larger image by its corners and resamples it upright. Corners are parsed
 * from text, optionally widened to their bounding box, and then passed to CropSheet, which stores
 * them in the result so that ToSheet can later map image points into the cut sheet. Both mappings
 * use the top-left corner and the two edges leaving it, so the bottom-right corner has no
 * influence on them.
 */
#include "sheet_crop.h"

#include <algorithm>
#include <cmath>
#include <sstream>

bool ParseCorners(const std::string& text, std::array<SheetPoint, 4>* corners)
{
    std::istringstream in(text);
    for (SheetPoint& p : *corners)
        if (!(in >> p.x >> p.y)) return false;
    return true;
}

std::array<SheetPoint, 4> BoundingCorners(const std::array<SheetPoint, 4>& corners)
{
    double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const SheetPoint& p : corners) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    // Rounded outwards so that no part of the sheet is lost: 10.3 to 99.2 becomes 10 to 100.
    return {{{std::floor(left), std::floor(top)}, {std::ceil(right), std::floor(top)},
             {std::ceil(right), std::ceil(bottom)}, {std::floor(left), std::ceil(bottom)}}};
}

SheetPoint SheetCrop::ToSheet(SheetPoint p) const
{
    // Solve p - TL = a·(TR - TL) + b·(BL - TL) for the fractions a, b.
    const double ux = corners[1].x - corners[0].x, uy = corners[1].y - corners[0].y;
    const double vx = corners[3].x - corners[0].x, vy = corners[3].y - corners[0].y;
    const double px = p.x - corners[0].x, py = p.y - corners[0].y;
    // Zero when the two edges are parallel or one has no length, so the corners must span a real
    // area.
    const double det = ux * vy - uy * vx;
    return {(px * vy - py * vx) / det * width, (ux * py - uy * px) / det * height};
}

SheetCrop CropSheet(const uint8_t* pixels, int width, int height, int channels, const std::array<SheetPoint, 4>& corners)
{
    SheetCrop out;
    out.corners = corners;
    out.channels = channels;
    const SheetPoint& tl = corners[0];
    const double ux = corners[1].x - tl.x, uy = corners[1].y - tl.y;
    const double vx = corners[3].x - tl.x, vy = corners[3].y - tl.y;
    // Edge lengths keep the scale: an edge of 300 across and 400 down becomes 500 pixels.
    out.width = int(std::lround(std::hypot(ux, uy)));
    out.height = int(std::lround(std::hypot(vx, vy)));
    out.pixels.assign(size_t(out.width) * out.height * channels, 0);
    auto at = [&](int x, int y, int c) {
        // Samples beyond the image repeat its border pixel, so corners may lie slightly outside.
        x = x < 0 ? 0 : (x >= width ? width - 1 : x);
        y = y < 0 ? 0 : (y >= height ? height - 1 : y);
        return double(pixels[(size_t(y) * width + x) * channels + c]);
    };
    for (int v = 0; v < out.height; ++v)
        for (int u = 0; u < out.width; ++u) {
            // The halves sample at pixel centres. For an unturned sheet starting at x = 10, column
            // 0 lands exactly on source column 10 and is copied without smoothing.
            const double a = (u + 0.5) / out.width, b = (v + 0.5) / out.height;
            const double sx = tl.x + a * ux + b * vx - 0.5, sy = tl.y + a * uy + b * vy - 0.5;
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            for (int c = 0; c < channels; ++c) {
                const double top = at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx;
                const double bottom = at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx;
                out.pixels[(size_t(v) * out.width + u) * channels + c] = uint8_t(std::lround(top * (1 - fy) + bottom * fy));
            }
        }
    return out;
}
