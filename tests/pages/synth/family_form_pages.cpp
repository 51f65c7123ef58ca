// Forms: ruled forms (rules and a table, text written over them) and colour-dropout
// forms (the form printed in a drop colour, entries in black ink), and text pages with
// spots. Truth: masks of the rules, the text, the drop colour, the spots.
#include <cmath>

#include "tests/pages/synth/family_common.h"
#include "tests/pages/synth/ink_shapes.h"
#include "tests/pages/synth/typesetter.h"

namespace pelvox::synth {
namespace {

// Draws marks into separate ink planes, lays them on a textured sheet, and turns those same planes
// into truth masks. Each page maker settles the layout before MakeTexturedSheet, calls LayInk,
// then hands a copy of the image to Deliver. The two form makers share DrawForm, which keeps
// rules, labels and entries apart so that each maker can group them its own way. No page here is
// placed at a skew, so the planes and the sheet image share one pixel grid.
struct FormPlanes {
    Plane rules, labels, entries;
};

// Rows of labelled rules with entries written on them, then a ruled table below.
FormPlanes DrawForm(const PageDraws& d, PageRandom& r)
{
    const int w = d.design.width, h = d.design.height, margin = d.dpi * 3 / 4;
    FormPlanes f{Plane(w, h), Plane(w, h), Plane(w, h)};
    Typesetter t(d.design.font, std::min(d.design.points, 11.0), d.dpi);
    const int rule = std::max(1, d.dpi / 150), pitch = t.LineHeight() * 2;
    int y = margin + pitch;
    // The labelled lines stop at the first y at or past half the height, and that same y becomes
    // the top of the table, so the two parts never overlap.
    for (; y < h / 2; y += pitch) {
        const int x = margin + t.Draw(f.labels, margin, y, RandomWords(r, 2, false) + ":") + t.Width("  ");
        FillRect(f.rules, x, y + rule, w - margin, y + 2 * rule);
        // Entries sit on the rule and their descenders cross it.
        if (r.Chance(0.8)) t.Draw(f.entries, x + t.Width(" "), y + rule, RandomWords(r, 1 + r.Below(3), r.Chance(0.5)));
    }
    // Integer division can leave the table up to columns - 1 pixels short of the right margin:
    // 1051 pixels in 4 columns gives 262 each, 1048 in all. The horizontal rules therefore end at
    // columns * colWidth, not at the margin.
    const int columns = 3 + r.Below(2), colWidth = (w - 2 * margin) / columns;
    const int top = y, bottom = h - margin;
    for (int row = top; row <= bottom; row += pitch) FillRect(f.rules, margin, row, margin + columns * colWidth + rule, row + rule);
    // Subtracting the remainder ends the uprights on the last horizontal rule: with top 800,
    // bottom 1500 and pitch 150 that is 1400, not 1500.
    for (int c = 0; c <= columns; ++c) FillRect(f.rules, margin + c * colWidth, top, margin + c * colWidth + rule, bottom - (bottom - top) % pitch + rule);
    for (int row = top; row + pitch <= bottom; row += pitch)
        for (int c = 0; c < columns; ++c)
            if (r.Chance(0.6)) t.Draw(f.entries, margin + c * colWidth + rule * 4, row + pitch * 2 / 3, RandomWords(r, 1, r.Chance(0.7)));
    return f;
}

// Takes the larger coverage at each pixel, so overlaps do not add up. It indexes b by a's length,
// so both planes must have the same size.
Plane Union(const Plane& a, const Plane& b)
{
    Plane u = a;
    for (size_t i = 0; i < u.v.size(); ++i) u.v[i] = std::max(a.v[i], b.v[i]);
    return u;
}

}  // namespace

GeneratedPage RuledFormPage(const PageRequest& req, PageRandom& r)
{
    PageDraws d = DrawPage(req, r, DrawPaperSize(req, r));
    d.design.layout = Layout::kBlank;
    Sheet sheet = MakeTexturedSheet(d, r);
    const FormPlanes f = DrawForm(d, r);
    const Plane text = Union(f.labels, f.entries);
    LayInk(sheet.image, f.rules, Rgb{30, 30, 35});
    LayInk(sheet.image, text, Rgb{25, 25, 30});
    ColourImage image = sheet.image;
    GeneratedPage page = Deliver(req, d, image, r);
    page.masks.emplace_back("lines", MaskOf(f.rules));
    page.masks.emplace_back("text", MaskOf(text));
    return page;
}

GeneratedPage ColourDropoutPage(const PageRequest& req, PageRandom& r)
{
    PageDraws d = DrawPage(req, r, DrawPaperSize(req, r));
    d.design.layout = Layout::kBlank;
    d.colour = true;   // dropout works on colour scans
    static const Rgb kDropColours[] = {{235, 90, 90}, {90, 190, 110}, {110, 140, 235}};
    static const char* const kDropNames[] = {"red", "green", "blue"};
    const int drop = req.index % 3;
    Sheet sheet = MakeTexturedSheet(d, r);
    const FormPlanes f = DrawForm(d, r);
    // Labels belong to the printed form and take the drop colour with the rules; only the entries
    // count as ink. Entries are laid last, so they stay dark where they cross a rule.
    const Plane form = Union(f.rules, f.labels);
    LayInk(sheet.image, form, kDropColours[drop]);
    LayInk(sheet.image, f.entries, Rgb{25, 25, 30});
    ColourImage image = sheet.image;
    GeneratedPage page = Deliver(req, d, image, r);
    page.Add("drop", kDropNames[drop]);
    page.masks.emplace_back("drop", MaskOf(form));
    page.masks.emplace_back("ink", MaskOf(f.entries));
    return page;
}

GeneratedPage SpotPage(const PageRequest& req, PageRandom& r)
{
    PageDraws d = DrawPage(req, r, DrawPaperSize(req, r));
    if (d.design.layout == Layout::kPhoto) d.design.layout = Layout::kOneColumn;
    Sheet sheet = MakeTexturedSheet(d, r);
    Plane spots(d.design.width, d.design.height);
    const double mm = d.dpi / 25.4;
    const int n = 20 + r.Below(60);
    // Radii are in millimetres scaled by dpi: at 300 dpi they run from about 0.9 to 4.7 pixels.
    for (int i = 0; i < n; ++i) Disc(spots, r.Uniform(0, d.design.width), r.Uniform(0, d.design.height), r.Uniform(0.08, 0.4) * mm);
    LayInk(sheet.image, spots, Rgb{30, 30, 30});
    ColourImage image = sheet.image;
    GeneratedPage page = Deliver(req, d, image, r);
    page.masks.emplace_back("spots", MaskOf(spots));
    // The spots were laid on the image alone, so sheet.ink still holds just the page's own
    // content.
    page.masks.emplace_back("ink", MaskOf(sheet.ink));
    return page;
}

}  // namespace pelvox::synth
