// Fan-fold paper: a length of continuous form taken off the stack, with one or two
// perforation rows across it where its pages fold, and the tractor holes down both edges.
// Truth: each perforation row's ends in the window, and the tractor holes with their mask.
#include "tests/pages/synth/family_common.h"
#include "tests/pages/synth/ink_shapes.h"

namespace pelvox::synth {
namespace {

constexpr SheetSize kFanFold{9.5, 11.0, 0};
constexpr double kHolePitchInches = 0.5, kHoleInsetInches = 0.25, kHoleRadiusInches = 0.078;

// Cuts 1/16 in long with 1/32 in ties: the cuts' edges catch the lamp as a dotted line.
void DrawPerforation(Plane& cuts, int y, int dpi)
{
    const int cut = std::max(2, dpi / 16), tie = std::max(1, dpi / 32), thick = std::max(1, dpi / 150);
    for (int x = 0; x < cuts.width; x += cut + tie) FillRect(cuts, x, y, x + cut, y + thick);
}

}  // namespace

GeneratedPage FanFoldPage(const PageRequest& req, PageRandom& r)
{
    const PageDraws d = DrawPage(req, r, req.small ? kA6 : kFanFold);
    Sheet sheet = MakeTexturedSheet(d, r);
    const int rows = d.design.height > 8 * d.dpi && r.Chance(0.5) ? 2 : 1;
    std::vector<double> ys;
    Plane cuts(d.design.width, d.design.height);
    for (int i = 0; i < rows; ++i) {
        const double y = std::floor(d.design.height * (rows == 1 ? r.Uniform(0.25, 0.75) : r.Uniform(0.15, 0.35) + 0.5 * i));
        DrawPerforation(cuts, int(y), d.dpi);
        ys.push_back(y);
    }
    LayInk(sheet.image, cuts, Rgb{150, 150, 150}, 0.6f);

    Placement p = PlaceWithRoom(d, r.Uniform(-1.5, 1.5), static_cast<Backing>(req.index % 4), r);
    const double inset = kHoleInsetInches * d.dpi, pitch = kHolePitchInches * d.dpi;
    for (double y = pitch / 2; y < d.design.height; y += pitch)
        for (double x : {inset, d.design.width - inset}) p.holes.push_back({{x, y}, kHoleRadiusInches * d.dpi});
    PlacedSheet placed = PlaceOnFeeder(sheet, p);
    GeneratedPage page = Deliver(req, d, placed.image, r);
    page.Add("angle", Fmt("%.4f", p.angleDegrees));
    page.Add("corners", QuadText(placed.corners));
    page.Add("perforations", std::to_string(rows));
    // The row is a line on the sheet: its ends on the sheet's edges, where the window shows them.
    for (int i = 0; i < rows; ++i) {
        const double mid = ys[size_t(i)] + 0.5 * std::max(1, d.dpi / 150);
        const Point a = SheetToCanvas(p, d.design.width, d.design.height, {0, mid});
        const Point b = SheetToCanvas(p, d.design.width, d.design.height, {double(d.design.width), mid});
        page.Add("perforation." + std::to_string(i), Fmt("%.3f %.3f", a.x, a.y) + " " + Fmt("%.3f %.3f", b.x, b.y));
    }
    AddHoleTruth(page, p, d.design.width, d.design.height);
    return page;
}

}  // namespace pelvox::synth
