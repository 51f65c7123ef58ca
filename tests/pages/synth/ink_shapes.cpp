/*
 * Draws antialiased shapes into a coverage plane. Ring, Disc and Stroke hand Shade a bounding box
 * and a signed distance function, and Shade keeps the larger of old and new coverage, so
 * overlapping shapes join without adding up. FillRect is the exception: it writes hard-edged
 * values straight over what is there.
 */
#include "tests/pages/synth/ink_shapes.h"

#include <algorithm>
#include <cmath>

namespace pelvox::synth {
namespace {

// Coverage from a signed distance to the shape's edge (positive inside), one pixel soft.
template <typename Distance>
void Shade(Plane& p, double x0, double y0, double x1, double y1, Distance inside)
{
    for (int y = std::max(0, int(y0) - 1); y < std::min(p.height, int(y1) + 2); ++y)
        for (int x = std::max(0, int(x0) - 1); x < std::min(p.width, int(x1) + 2); ++x) {
            // The distance is taken at the pixel centre: 0 gives half coverage, and -0.5 or less
            // gives none.
            const float c = float(std::clamp(inside(x + 0.5, y + 0.5) + 0.5, 0.0, 1.0));
            p.at(x, y) = std::max(p.at(x, y), c);
        }
}

}  // namespace

void FillRect(Plane& p, int x0, int y0, int x1, int y1, float value)
{
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) p.at(x, y) = value;
}

void Ring(Plane& p, double cx, double cy, double radius, double thickness)
{
    const double reach = radius + thickness;
    Shade(p, cx - reach, cy - reach, cx + reach, cy + reach,
          [&](double x, double y) { return thickness / 2 - std::fabs(std::hypot(x - cx, y - cy) - radius); });
}

void Disc(Plane& p, double cx, double cy, double radius)
{
    Shade(p, cx - radius, cy - radius, cx + radius, cy + radius,
          [&](double x, double y) { return radius - std::hypot(x - cx, y - cy); });
}

void Stroke(Plane& p, const std::vector<double>& xy, double width)
{
    for (size_t i = 0; i + 3 < xy.size(); i += 2) {
        const double ax = xy[i], ay = xy[i + 1], bx = xy[i + 2], by = xy[i + 3];
        // The floor on len2 keeps two equal points from dividing by zero; t is then 0 and the
        // segment becomes a round dot.
        const double dx = bx - ax, dy = by - ay, len2 = std::max(1e-9, dx * dx + dy * dy);
        Shade(p, std::min(ax, bx) - width, std::min(ay, by) - width, std::max(ax, bx) + width, std::max(ay, by) + width,
              [&](double x, double y) {
                  const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0);
                  return width / 2 - std::hypot(x - ax - t * dx, y - ay - t * dy);
              });
    }
}

}  // namespace pelvox::synth
