/*
 * Holds the steps the page families share, from random draws to a finished page with its truth. A
 * family draws its page with DrawPage, adjusts the design, makes the sheet, usually places it in a
 * window, and passes the image to Deliver; truth of its own is added after that. All draws come
 * from the caller's PageRandom, so adding or moving one changes what later draws give for the same
 * seed.
 */
#include "tests/pages/synth/family_common.h"

#include <cmath>
#include <cstdio>

#include "tests/pages/synth/typesetter.h"

namespace pelvox::synth {

SheetSize DrawPaperSize(const PageRequest& req, PageRandom& r)
{
    const SheetSize sizes[] = {kA4, kLetter, kA5};
    // Small pages use up no draw here.
    return req.small ? kA6 : sizes[r.Below(3)];
}

PageDraws DrawPage(const PageRequest& req, PageRandom& r, const SheetSize& size)
{
    static const int kDpis[] = {150, 200, 300, 400, 600};
    PageDraws d;
    d.dpi = req.small ? 150 : kDpis[r.Below(5)];
    d.design.dpi = d.dpi;
    d.design.width = int(std::lround(size.widthInches * d.dpi));
    d.design.height = int(std::lround(size.heightInches * d.dpi));
    d.design.font = r.Below(req.small ? kCiFonts : FontCount());
    d.design.points = r.Uniform(7, 16);
    // The layout is drawn for every family; those that need a fixed one overwrite it afterwards.
    d.design.layout = static_cast<Layout>(r.Below(5));
    d.model = DrawScanModel(r);
    d.colour = r.Chance(0.5);
    return d;
}

Placement PlaceWithRoom(const PageDraws& d, double angle, Backing backing, PageRandom& r)
{
    Placement p;
    p.dpi = d.dpi;
    p.angleDegrees = angle;
    p.backing = backing;
    const double a = std::fabs(angle) * 3.14159265358979323846 / 180.0;
    const double w = d.design.width, h = d.design.height;
    // The upright box around the turned sheet, plus 0.4 inch a side. Letter at 300 dpi and 2
    // degrees needs 2548.4 + 115.2 + 240, so 2904 pixels. The angle's size is used because a
    // negative sine would shrink the window.
    p.canvasWidth = int(std::ceil(w * std::cos(a) + h * std::sin(a) + d.dpi * 0.8));
    p.canvasHeight = int(std::ceil(w * std::sin(a) + h * std::cos(a) + d.dpi * 0.8));
    // The shift of up to 0.15 inch leaves at least a quarter inch of backing on each side.
    p.centre = {p.canvasWidth / 2.0 + r.Uniform(-0.15, 0.15) * d.dpi, p.canvasHeight / 2.0 + r.Uniform(-0.15, 0.15) * d.dpi};
    return p;
}

Sheet MakeTexturedSheet(const PageDraws& d, PageRandom& r)
{
    // Content and texture each draw from a fork of their own.
    PageRandom content = r.Fork(1);
    Sheet sheet = MakeSheet(d.design, content);
    PageRandom paper = r.Fork(2);
    ApplyPaperTexture(sheet.image, d.model, paper);
    return sheet;
}

GeneratedPage Deliver(const PageRequest& req, const PageDraws& d, ColourImage& image, PageRandom& r)
{
    // Changes the caller's image in place, and must precede the conversion to pixels below.
    ApplySensor(image, d.model, d.dpi, r);
    GeneratedPage page;
    char name[64];
    std::snprintf(name, sizeof name, "%s-%04d", FamilyName(req.family), req.index);
    page.name = name;
    page.family = FamilyName(req.family);
    page.width = image.width;
    page.height = image.height;
    page.dpi = d.dpi;
    page.colour = d.colour;
    page.pixels = Deliver(image, d.colour, d.model);
    // Scoring turns its inch limits into pixels with this value.
    page.Add("dpi", std::to_string(d.dpi));
    page.Add("font", FontPath(d.design.script, d.design.font));
    page.Add("points", Fmt("%.1f", d.design.points));
    page.Add("layout", std::to_string(static_cast<int>(d.design.layout)));
    page.Add("jpeg", std::to_string(d.model.jpegQuality));
    return page;
}

// All three numbers are passed whatever the format uses, and spare ones are ignored. Formats may
// only hold conversions for doubles, and text past 95 characters is cut.
std::string Fmt(const char* format, double a, double b, double c)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

// Gives eight numbers parted by single spaces, the count QuadOf in the scoring code insists on.
std::string QuadText(const Quad& q)
{
    std::string s;
    for (const Point& p : q) s += (s.empty() ? "" : " ") + Fmt("%.3f %.3f", p.x, p.y);
    return s;
}

std::vector<Hole> OfficePunchHoles(const PageDraws& d, PageRandom& r)
{
    const double mm = d.dpi / 25.4;
    const double x = r.Uniform(10, 14) * mm, radius = r.Uniform(2.6, 3.2) * mm;
    // Four holes span 240 mm, so the sheet must exceed 260 mm: A4 and Letter can have them, A5
    // cannot. Otherwise only the offsets of -40 and 40 are kept.
    const bool four = d.design.height > 260 * mm && r.Chance(0.5);
    std::vector<Hole> holes;
    const double mid = d.design.height / 2.0;
    const double offsets[] = {-120, -40, 40, 120};
    for (double o : offsets)
        if (four || std::fabs(o) < 100) holes.push_back({{x, mid + o * mm}, radius});
    return holes;
}

// Call it after Deliver, since the mask takes its size from the page, and with the placement the
// sheet was placed by.
void AddHoleTruth(GeneratedPage& page, const Placement& p, int w, int h)
{
    std::vector<uint8_t> mask(size_t(page.width) * page.height, 0);
    for (size_t i = 0; i < p.holes.size(); ++i) {
        const Hole& hole = p.holes[i];
        const Point c = SheetToCanvas(p, w, h, hole.centre);
        page.Add("hole." + std::to_string(i), Fmt("%.3f %.3f %.3f", c.x, c.y, hole.radius));
        // The box is clamped to the page, so a hole reaching past the edge marks only its inner
        // part.
        for (int y = std::max(0, int(c.y - hole.radius)); y <= std::min(page.height - 1, int(c.y + hole.radius)); ++y)
            for (int x = std::max(0, int(c.x - hole.radius)); x <= std::min(page.width - 1, int(c.x + hole.radius)); ++x)
                if (std::hypot(x + 0.5 - c.x, y + 0.5 - c.y) <= hole.radius) mask[size_t(y) * page.width + x] = 1;
    }
    page.masks.emplace_back("holes", std::move(mask));
}

}  // namespace pelvox::synth
