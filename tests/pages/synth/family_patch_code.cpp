// Patch-code sheets: a separator sheet with a four-bar code along all four edges and its
// label, fed at a small skew. Bar i is wide (1/8 in) for a 1 bit and narrow (1/16 in)
// for a 0, one every 3/16 in, starting at a margin of 0.6 in (down to a multiple of 8
// pixels) plus 1/8 in from each edge. Truth: the code's number and its four bits.
#include "tests/pages/synth/family_common.h"
#include "tests/pages/synth/ink_shapes.h"
#include "tests/pages/synth/typesetter.h"

namespace pelvox::synth {
namespace {

// Bits 3..0 of the codes 1 to 10; each has two or three bits set.
constexpr int kPatterns[] = {12, 9, 10, 6, 5, 3, 14, 13, 11, 7};

// The bars across the top and the bottom, and down both sides between them.
void DrawBars(Plane& ink, int pattern, int dpi)
{
    const int pitch = InchPixels(0.1875, dpi), narrow = InchPixels(0.0625, dpi), wide = InchPixels(0.125, dpi);
    const int margin = InchPixels(0.6, dpi) / 8 * 8 + wide;
    const int w = ink.width, h = ink.height;
    for (int i = 0; i < 4; ++i) {
        const int from = margin + i * pitch, to = from + ((pattern >> (3 - i)) & 1 ? wide : narrow);
        FillRect(ink, margin, from, w - margin, to);
        FillRect(ink, margin, h - to, w - margin, h - from);
        const int band = margin + dpi;
        FillRect(ink, from, band, to, h - band);
        FillRect(ink, w - to, band, w - from, h - band);
    }
}

}  // namespace

GeneratedPage PatchCodePage(const PageRequest& req, PageRandom& r)
{
    PageDraws d = DrawPage(req, r, DrawPaperSize(req, r));
    d.design.layout = Layout::kBlank;
    Sheet sheet = MakeTexturedSheet(d, r);
    const int code = 1 + req.index % 10, pattern = kPatterns[code - 1];
    Plane ink(d.design.width, d.design.height);
    DrawBars(ink, pattern, d.dpi);
    Typesetter label(0, 28, d.dpi);
    label.Draw(ink, d.design.width / 3, d.design.height / 2, "Patch " + std::to_string(code));
    LayInk(sheet.image, ink, Rgb{20, 20, 25});
    sheet.ink = ink;   // the blank layout has no ink of its own

    const Placement p = PlaceWithRoom(d, r.Uniform(-1.5, 1.5), static_cast<Backing>(req.index % 4), r);
    PlacedSheet placed = PlaceOnFeeder(sheet, p);
    GeneratedPage page = Deliver(req, d, placed.image, r);
    page.Add("angle", Fmt("%.4f", p.angleDegrees));
    page.Add("corners", QuadText(placed.corners));
    page.Add("patch", std::to_string(code));
    std::string bits;
    for (int i = 3; i >= 0; --i) bits += (pattern >> i) & 1 ? '1' : '0';
    page.Add("patch.bars", bits);
    page.masks.emplace_back("ink", MaskOf(placed.ink));
    return page;
}

}  // namespace pelvox::synth
