// Blank and nearly blank pages: nothing, or one small mark of content (a text line, a page
// number, a signature, a stamp, a pencil note), over what must not count as content
// (show-through, punch holes, dust, coloured paper). Truth: the blank flag and what is on
// the page.
#include <cmath>

#include "tests/pages/synth/family_common.h"
#include "tests/pages/synth/ink_shapes.h"
#include "tests/pages/synth/typesetter.h"

namespace pelvox::synth {
namespace {

// The values index kMarkNames, so both lists must keep the same order. kMarkCount stays last, and
// kNothing first, for BlankPage to pick among the kinds of content by arithmetic.
enum Mark { kNothing, kTextLine, kPageNumber, kSignature, kStamp, kPencilNote, kMarkCount };
const char* const kMarkNames[] = {"nothing", "text-line", "page-number", "signature", "stamp", "pencil-note"};

void Signature(Plane& ink, const PageDraws& d, PageRandom& r)
{
    const double x0 = d.design.width * r.Uniform(0.45, 0.6), y0 = d.design.height * r.Uniform(0.75, 0.88);
    const double len = d.dpi * r.Uniform(1.2, 2.0), height = d.dpi * 0.25;
    const double f1 = r.Uniform(8, 14), f2 = r.Uniform(2, 4);
    std::vector<double> xy;
    for (int i = 0; i <= 200; ++i) {
        const double t = i / 200.0;
        // The sideways swing peaks at no less than 0.075 x 8 x 6.283 = 3.8 inches per unit of t,
        // more than the 2 inches of advance at most, so the pen runs backwards in places and forms
        // loops.
        xy.push_back(x0 + len * t + height * 0.3 * std::cos(f1 * t * 6.283));
        xy.push_back(y0 + height * std::sin(f1 * t * 6.283) * std::sin(f2 * t * 3.1416));
    }
    Stroke(ink, xy, std::max(1.0, d.dpi / 120.0));
}

// Drawn on the sheet, and into `content` when it is content.
void DrawMark(Mark m, Sheet& sheet, const PageDraws& d, PageRandom& r)
{
    // The mark gets a plane of its own, so one shape can be laid in its colour on the image and
    // also merged into the sheet's ink.
    Plane mark(d.design.width, d.design.height);
    Rgb colour{25, 25, 30};
    switch (m) {
    case kNothing: return;
    case kTextLine: {
        Typesetter t(d.design.font, d.design.points, d.dpi);
        t.Draw(mark, d.dpi * 3 / 4, int(d.design.height * r.Uniform(0.1, 0.9)), RandomWords(r, 3 + r.Below(5), false));
        break;
    }
    case kPageNumber: {
        Typesetter t(d.design.font, d.design.points, d.dpi);
        const std::string n = "- " + std::to_string(1 + r.Below(300)) + " -";
        // Centred by its measured width, half an inch up from the bottom edge.
        t.Draw(mark, (d.design.width - t.Width(n)) / 2, d.design.height - d.dpi / 2, n);
        break;
    }
    case kSignature:
        Signature(mark, d, r);
        colour = Rgb{30, 40, 140};
        break;
    case kStamp: {
        const double cx = d.design.width * r.Uniform(0.3, 0.7), cy = d.design.height * r.Uniform(0.3, 0.7);
        Ring(mark, cx, cy, d.dpi * 0.5, d.dpi / 40.0 + 1);
        // The stamp keeps font 0 at 12 points whatever the page's own design, so its lettering
        // does not vary with the page.
        Typesetter t(0, 12, d.dpi);
        t.Draw(mark, int(cx - t.Width("RECEIVED") / 2), int(cy + t.Ascent() / 2), "RECEIVED");
        colour = Rgb{190, 40, 50};
        break;
    }
    case kPencilNote: {
        Typesetter t(d.design.font, 9, d.dpi);
        t.Draw(mark, int(d.design.width * r.Uniform(0.1, 0.5)), int(d.design.height * r.Uniform(0.1, 0.3)), RandomWords(r, 2, false));
        colour = Rgb{150, 150, 155};
        break;
    }
    case kMarkCount: return;
    }
    LayInk(sheet.image, mark, colour);
    // Taking the larger value keeps overlapping coverage from adding up. Show-through and dust
    // skip this step and so never enter the ink.
    for (size_t i = 0; i < mark.v.size(); ++i) sheet.ink.v[i] = std::max(sheet.ink.v[i], mark.v[i]);
}

// Text from the other side, mirrored and faint.
void ShowThrough(Sheet& sheet, const PageDraws& d, PageRandom& r)
{
    SheetDesign back = d.design;
    back.layout = Layout::kOneColumn;
    back.paper = Rgb{};
    // MakeTexturedSheet forks 1 and 2 for the front, so the other side takes a number of its own.
    PageRandom backRandom = r.Fork(3);
    const Sheet other = MakeSheet(back, backRandom);
    Plane mirrored(d.design.width, d.design.height);
    // Column x takes column width - 1 - x: on a sheet 1275 pixels wide, column 0 gets 1274. Only
    // the ink of the other side is used, not its paper.
    for (int y = 0; y < d.design.height; ++y)
        for (int x = 0; x < d.design.width; ++x) mirrored.at(x, y) = other.ink.at(d.design.width - 1 - x, y);
    LayInk(sheet.image, mirrored, Rgb{60, 60, 60}, float(r.Uniform(0.06, 0.15)));
}

void Dust(Sheet& sheet, const PageDraws& d, PageRandom& r)
{
    Plane spots(d.design.width, d.design.height);
    const int n = 5 + r.Below(25);
    for (int i = 0; i < n; ++i)
        Disc(spots, r.Uniform(0, d.design.width), r.Uniform(0, d.design.height), r.Uniform(0.1, 0.3) * d.dpi / 25.4);
    LayInk(sheet.image, spots, Rgb{40, 40, 40});
}

}  // namespace

GeneratedPage BlankPage(const PageRequest& req, PageRandom& r)
{
    PageDraws d = DrawPage(req, r, DrawPaperSize(req, r));
    // Replaces the layout DrawPage drew, and must come before the sheet is made, as must the paper
    // colour below.
    d.design.layout = Layout::kBlank;
    const bool coloured = r.Chance(0.25), showThrough = r.Chance(0.4), holes = r.Chance(0.3), dust = r.Chance(0.5);
    if (coloured) d.design.paper = Rgb{float(r.Uniform(215, 250)), float(r.Uniform(200, 245)), float(r.Uniform(170, 235))};
    Sheet sheet = MakeTexturedSheet(d, r);
    if (showThrough) ShowThrough(sheet, d, r);
    if (dust) Dust(sheet, d, r);
    // Half the pages carry content, spread over the kinds of mark.
    const Mark mark = req.index % 2 == 0 ? kNothing : static_cast<Mark>(1 + (req.index / 2) % (kMarkCount - 1));
    DrawMark(mark, sheet, d, r);
    Placement p = PlaceWithRoom(d, r.Uniform(-1.5, 1.5), static_cast<Backing>(r.Below(4)), r);
    // Holes are part of the placement, so they must be set before PlaceOnFeeder uses it.
    if (holes) p.holes = OfficePunchHoles(d, r);
    PlacedSheet placed = PlaceOnFeeder(sheet, p);
    GeneratedPage page = Deliver(req, d, placed.image, r);
    // The mark alone decides the flag; show-through, holes, dust and coloured paper leave it at 1.
    page.Add("blank", mark == kNothing ? "1" : "0");
    page.Add("content", kMarkNames[mark]);
    page.Add("over", std::string(showThrough ? " show-through" : "") + (holes ? " holes" : "") + (dust ? " dust" : "") +
                         (coloured ? " coloured-paper" : ""));
    page.Add("corners", QuadText(placed.corners));
    return page;
}

}  // namespace pelvox::synth
