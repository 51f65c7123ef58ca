#include "tests/pages/synth/feeder_placement.h"

#include <algorithm>
#include <cmath>

namespace pelvox::synth {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Signed distance (positive inside) of sheet point (x, y) from the edge of a w x h sheet
// with rounded corners and, optionally, one corner folded away.
double InsideDistance(double x, double y, int w, int h, const Placement& p)
{
    double d = std::min(std::min(x, w - x), std::min(y, h - y));
    const double r = p.cornerRadius;
    if (r > 0) {
        const double cx = std::clamp(x, r, w - r), cy = std::clamp(y, r, h - r);
        if (cx != x && cy != y) d = std::min(d, r - std::hypot(x - cx, y - cy));
    }
    if (p.dogEar >= 0) {
        // The fold runs across the corner at 45 degrees; beyond it the sheet is gone.
        const double ux = (p.dogEar == 1 || p.dogEar == 2) ? w - x : x;
        const double uy = (p.dogEar >= 2) ? h - y : y;
        d = std::min(d, (ux + uy - p.dogEarSize) / std::sqrt(2.0));
    }
    for (const Hole& h : p.holes) d = std::min(d, std::hypot(x - h.centre.x, y - h.centre.y) - h.radius);
    return d;
}

}  // namespace

float BackingLevel(Backing b, int x, int, int dpi)
{
    switch (b) {
    case Backing::kBlack: return 22.f;
    case Backing::kGray: return 128.f;
    case Backing::kWhiteShadow: return 238.f;
    // A striped plate under the line sensor: fine line pairs (75 a inch) across the page,
    // the same on every line down it.
    case Backing::kLinePairs: return float(115 + 85 * std::cos(2 * kPi * x * 75.0 / std::max(1, dpi)));
    }
    return 0.f;
}

Point SheetToCanvas(const Placement& p, int w, int h, Point s)
{
    const double a = p.angleDegrees * kPi / 180.0;
    const double dx = s.x - w / 2.0, dy = s.y - h / 2.0;
    return {p.centre.x + dx * std::cos(a) - dy * std::sin(a), p.centre.y + dx * std::sin(a) + dy * std::cos(a)};
}

Quad SheetCorners(const Placement& p, int w, int h)
{
    return {SheetToCanvas(p, w, h, {0, 0}), SheetToCanvas(p, w, h, {double(w), 0}),
            SheetToCanvas(p, w, h, {double(w), double(h)}), SheetToCanvas(p, w, h, {0, double(h)})};
}

PlacedSheet PlaceOnFeeder(const Sheet& sheet, const Placement& p)
{
    const int W = p.canvasWidth, H = p.canvasHeight, w = sheet.image.width, h = sheet.image.height;
    const int dpi = p.dpi;
    PlacedSheet out{ColourImage(W, H, 0, 0, 0), Plane(W, H), Plane(W, H), SheetCorners(p, w, h)};
    const double a = p.angleDegrees * kPi / 180.0, ca = std::cos(a), sa = std::sin(a);
    Plane channels[3];
    for (int c = 0; c < 3; ++c) {
        channels[c] = Plane(w, h);
        for (size_t i = 0; i < channels[c].v.size(); ++i) channels[c].v[i] = sheet.image.rgb[i * 3 + c];
    }
    const double shadowWidth = dpi / 12.0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Pixel centres map back into the sheet by the inverse turn.
            const double dx = x + 0.5 - p.centre.x, dy = y + 0.5 - p.centre.y;
            const double sx = dx * ca + dy * sa + w / 2.0, sy = -dx * sa + dy * ca + h / 2.0;
            const double inside = InsideDistance(sx, sy, w, h, p);
            const float cover = float(std::clamp(inside + 0.5, 0.0, 1.0));
            float back[3];
            if (p.under) {
                for (int c = 0; c < 3; ++c) back[c] = p.under->px(x, y)[c];
            } else {
                back[0] = BackingLevel(p.backing, x, y, dpi);
                if (p.backing == Backing::kWhiteShadow && inside < 0)
                    back[0] *= float(1.0 - 0.55 * std::exp(inside / shadowWidth));   // the ring the sheet casts
                back[1] = back[2] = back[0];
            }
            float* px = out.image.px(x, y);
            out.sheet.at(x, y) = cover;
            if (cover <= 0) {
                for (int c = 0; c < 3; ++c) px[c] = back[c];
                continue;
            }
            out.ink.at(x, y) = cover * sheet.ink.Sample(sx - 0.5, sy - 0.5);
            for (int c = 0; c < 3; ++c)
                px[c] = cover * channels[c].Sample(sx - 0.5, sy - 0.5, 255.f) + (1 - cover) * back[c];
        }
    return out;
}

}  // namespace pelvox::synth
