// Book scans: an open book's two pages face down on the glass, the binding between them
// and the shadow the binding's curve throws over both pages. Truth: the binding line and
// the two lines where the shadow has faded to a tenth, all as ends in the window.
#include "tests/pages/synth/family_common.h"

#include <cmath>

namespace pelvox::synth {
namespace {

constexpr SheetSize kSpread{11.69, 8.27, 0}, kSmallSpread{5.83, 4.13, 0};
constexpr double kFadedShadow = 0.1;

// Darkens the sheet by depth x exp(-distance / reach) from the binding column.
void DarkenTowards(ColourImage& image, double binding, double depth, double reach)
{
    for (int x = 0; x < image.width; ++x) {
        const float keep = float(1 - depth * std::exp(-std::fabs(x + 0.5 - binding) / reach));
        for (int y = 0; y < image.height; ++y)
            for (int c = 0; c < 3; ++c) image.px(x, y)[c] *= keep;
    }
}

}  // namespace

GeneratedPage BookPage(const PageRequest& req, PageRandom& r)
{
    PageDraws d = DrawPage(req, r, req.small ? kSmallSpread : kSpread);
    d.design.layout = Layout::kTwoColumns;   // a page of text either side of the binding
    Sheet sheet = MakeTexturedSheet(d, r);
    const double binding = d.design.width / 2.0;
    const double depth = r.Uniform(0.3, 0.6), reach = r.Uniform(0.1, 0.3) * d.dpi;
    DarkenTowards(sheet.image, binding, depth, reach);

    const Placement p = PlaceWithRoom(d, r.Uniform(-2, 2), static_cast<Backing>(req.index % 4), r);
    PlacedSheet placed = PlaceOnFeeder(sheet, p);
    GeneratedPage page = Deliver(req, d, placed.image, r);
    page.Add("angle", Fmt("%.4f", p.angleDegrees));
    page.Add("corners", QuadText(placed.corners));
    const auto column = [&](double x) {
        const Point a = SheetToCanvas(p, d.design.width, d.design.height, {x, 0});
        const Point b = SheetToCanvas(p, d.design.width, d.design.height, {x, double(d.design.height)});
        return Fmt("%.3f %.3f", a.x, a.y) + " " + Fmt("%.3f %.3f", b.x, b.y);
    };
    const double faded = reach * std::log(depth / kFadedShadow);
    page.Add("binding", column(binding));
    page.Add("shadow.left", column(binding - faded));
    page.Add("shadow.right", column(binding + faded));
    page.Add("shadow.depth", Fmt("%.3f", depth));
    return page;
}

}  // namespace pelvox::synth
