// The outermost points of the part of a sheet an image shows.
#include "imagelib/cropdeskew/shown_sheet.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Point {
    double x, y;
};

// Keeps the part of `polygon` where inside(p) >= 0 (inside is affine).
template <typename Inside>
std::vector<Point> Clip(const std::vector<Point>& polygon, Inside inside)
{
    std::vector<Point> kept;
    // Walks the edges in order, the last one closing back to the first point, so the kept points
    // stay in outline order for the next cut. An empty polygon skips the loop and stays empty.
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        const double ga = inside(a), gb = inside(b);
        if (ga >= 0) kept.push_back(a);
        if ((ga < 0) != (gb < 0)) {
            // The ends lie on opposite sides, so the divisor is never zero. With ga = 3 and gb =
            // -1, t is 0.75, three quarters of the way from a to b.
            const double t = ga / (ga - gb);
            kept.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    return kept;
}

}  // namespace

bool cdcLinesPastTheImage(double angleDegrees, int past, const ImageRectangle& image, BorderLines* lines)
{
    if (!lines || !(past & (kBorderTop | kBorderLeft | kBorderRight | kBorderBottom))) return false;
    const double s = std::sin(-angleDegrees * 0.01745329), c = std::cos(-angleDegrees * 0.01745329);
    // Row and column are coordinates in axes turned with the sheet; at angle 0 they are plain y
    // and x.
    auto row = [&](const Point& p) { return p.y * c - p.x * s; };
    auto column = [&](const Point& p) { return p.x * c + p.y * s; };
    std::vector<Point> shown = {
        {image.left, image.top}, {image.right, image.top}, {image.right, image.bottom}, {image.left, image.bottom}};
    const BorderLines& l = *lines;
    // Only sides inside the image cut the rectangle. A line in `past` is about to be replaced, so
    // it must not bound the shape.
    if (!(past & kBorderTop)) shown = Clip(shown, [&](const Point& p) { return row(p) - l.top; });
    if (!(past & kBorderLeft)) shown = Clip(shown, [&](const Point& p) { return column(p) - l.left; });
    if (!(past & kBorderRight)) shown = Clip(shown, [&](const Point& p) { return l.right - column(p); });
    if (!(past & kBorderBottom)) shown = Clip(shown, [&](const Point& p) { return l.bottom - row(p); });
    // Returns before the first write, which keeps `lines` untouched on failure.
    if (shown.size() < 3) return false;
    BorderLines out = l;
    out.top = out.left = HUGE_VAL, out.right = out.bottom = -HUGE_VAL;
    for (const Point& p : shown) {
        out.top = std::min(out.top, row(p)), out.bottom = std::max(out.bottom, row(p));
        out.left = std::min(out.left, column(p)), out.right = std::max(out.right, column(p));
    }
    // The extent was taken for all four sides, but those inside the image keep their given lines.
    if (past & kBorderTop) lines->top = out.top;
    if (past & kBorderLeft) lines->left = out.left;
    if (past & kBorderRight) lines->right = out.right;
    if (past & kBorderBottom) lines->bottom = out.bottom;
    return true;
}
