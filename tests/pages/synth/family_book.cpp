// Book scans: an open book's two pages face down on the glass, the binding between them,
// the shadow the binding's curve throws over both pages and the lines of text bending
// away from the middle as the pages rise into the binding. Truth: the binding line and
// the two lines where the shadow has faded to a tenth, all as ends in the window.
#include "tests/pages/synth/family_common.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

// Stretches each column about the sheet's middle row by 1 + curl x exp(-distance / reach),
// so straight lines of text curve towards the top and bottom near the binding.
void CurlTowards(ColourImage& image, double binding, double curl, double reach)
{
    const double middle = image.height / 2.0;
    std::vector<float> column(size_t(image.height) * 3);
    for (int x = 0; x < image.width; ++x) {
        const double stretch = 1 + curl * std::exp(-std::fabs(x + 0.5 - binding) / reach);
        for (int y = 0; y < image.height; ++y) {
            const double from = middle + (y + 0.5 - middle) / stretch - 0.5;
            const int y0 = std::clamp(int(std::floor(from)), 0, image.height - 1), y1 = std::min(y0 + 1, image.height - 1);
            const float f = float(std::clamp(from - std::floor(from), 0.0, 1.0));
            for (int c = 0; c < 3; ++c) column[size_t(y) * 3 + c] = image.px(x, y0)[c] * (1 - f) + image.px(x, y1)[c] * f;
        }
        for (int y = 0; y < image.height; ++y)
            for (int c = 0; c < 3; ++c) image.px(x, y)[c] = column[size_t(y) * 3 + c];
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
    const double curl = r.Uniform(0.01, 0.04);
    CurlTowards(sheet.image, binding, curl, reach);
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
    page.Add("curl", Fmt("%.3f", curl));
    return page;
}

}  // namespace pelvox::synth
