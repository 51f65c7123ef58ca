// Carrier sheets: a clear plastic sleeve holding a document, with its printed pattern
// just below the leading edge, fed at a small skew. The pattern is either a dark band of
// 0.835 in holding bright 1/8-in bars (the bar layouts, in stored or mirrored order) or a
// solid dark band of 8.593 or 8.396 in. Below the pattern the sleeve holds 12.59 in of
// document area, and a document rests square in it within a quarter degree. Truth: the
// pattern's kind, its order, its two ends on the sleeve's top edge, and the held
// document's corners and angle.
#include <cmath>

#include "tests/pages/synth/family_common.h"
#include "tests/pages/synth/ink_shapes.h"

namespace pelvox::synth {
namespace {

constexpr double kCell = 0.125;        // inches per pattern cell
constexpr int kCells = 68;             // cells along a bar pattern
constexpr double kBarBandBottom = 0.835, kSolidBandBottom = 0.475;
constexpr double kDocumentArea = 12.59;  // sleeve length below the pattern band

struct BarLayout {
    int kind;                   // 5, or 1 for the layout types 1 and 2 share
    double depth[2];            // depth of each bar row below the top edge, inches
    std::vector<int> bright[2]; // cells holding a bright bar, per row
};

const BarLayout kBarLayouts[] = {
    {5, {0.236, 0.472}, {{6, 28, 50}, {13, 14, 17, 18, 19}}},
    {1, {0.345, 0.690}, {{6, 29, 52, 63, 64, 65, 66, 67}, {61}}},
};

// The sleeve's own face: clear plastic shows about luminance 200 with a little haze.
Sheet ClearSleeve(int w, int h, PageRandom& r)
{
    Sheet s{ColourImage(w, h, 200, 200, 200), Plane(w, h)};
    for (float& v : s.image.rgb) v += float(r.Uniform(-3, 3));
    return s;
}

// Bars drawn in a dark band; `mirrored` lays the cells in reverse order.
void DrawBarPattern(Plane& dark, Plane& bright, const BarLayout& l, int left, bool mirrored, int dpi)
{
    const int top = InchPixels(0.10, dpi), bottom = InchPixels(kBarBandBottom, dpi);
    FillRect(dark, left, top, left + InchPixels(kCells * kCell, dpi), bottom);
    for (int row = 0; row < 2; ++row)
        for (int cell : l.bright[row]) {
            const int c = mirrored ? kCells - 1 - cell : cell;
            const int x0 = left + InchPixels(c * kCell, dpi), x1 = left + InchPixels((c + 1) * kCell, dpi);
            FillRect(bright, x0, InchPixels(l.depth[row] - 0.07, dpi), x1, InchPixels(l.depth[row] + 0.07, dpi));
        }
}

}  // namespace

GeneratedPage CarrierSheetPage(const PageRequest& req, PageRandom& r)
{
    // The pattern: bar layout 5, bar layout 1/2 (each stored and mirrored), band 3, band 4.
    const int choice = req.index % 6;
    const bool band = choice >= 4, mirrored = !band && choice % 2 == 1;

    // A short sleeve for CI's pages: the pattern needs the full width either way.
    const double bandBottom = band ? kSolidBandBottom : kBarBandBottom;
    const SheetSize sleeveSize{9.0, req.small ? 3.8 : bandBottom + kDocumentArea, 0};
    PageDraws d = DrawPage(req, r, sleeveSize);
    const int W = d.design.width, H = d.design.height, dpi = d.dpi;
    Sheet sleeve = ClearSleeve(W, H, r);

    const double patternInches = band ? (choice == 4 ? 8.593 : 8.396) : kCells * kCell;
    const int left = (W - InchPixels(patternInches, dpi)) / 2, right = left + InchPixels(patternInches, dpi);
    Plane dark(W, H), bright(W, H);
    int kind;
    if (band) {
        kind = choice == 4 ? 3 : 4;
        FillRect(dark, left, InchPixels(0.04, dpi), right, InchPixels(kSolidBandBottom, dpi));
    } else {
        const BarLayout& layout = kBarLayouts[choice / 2];
        kind = layout.kind;
        DrawBarPattern(dark, bright, layout, left, mirrored, dpi);
    }
    LayInk(sleeve.image, dark, Rgb{18, 18, 20});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (const float b = bright.at(x, y); b > 0)
                for (int c = 0; c < 3; ++c) sleeve.image.px(x, y)[c] += b * (235 - sleeve.image.px(x, y)[c]);

    // The held document lies below the pattern at its own small angle.
    PageDraws doc = d;
    const SheetSize docSize = req.small ? kId1 : DrawPaperSize(req, r);
    doc.design.width = InchPixels(std::min(docSize.widthInches, 8.6), dpi);
    doc.design.height = InchPixels(std::min(docSize.heightInches, 11.3), dpi);
    doc.cornerRadius = docSize.cornerRadiusInches * dpi;
    PageRandom docRandom = r.Fork(20);
    const Sheet held = MakeTexturedSheet(doc, docRandom);
    Placement inner;
    inner.dpi = dpi;
    inner.canvasWidth = W;
    inner.canvasHeight = H;
    inner.angleDegrees = r.Uniform(-0.25, 0.25);
    inner.cornerRadius = doc.cornerRadius;
    const double top = 1.0 * dpi + doc.design.height / 2.0, room = H - 0.1 * dpi - doc.design.height / 2.0;
    inner.centre = {W / 2.0 + r.Uniform(-0.1, 0.1) * dpi, std::min(top + r.Uniform(0, 0.3) * dpi, room)};
    inner.under = &sleeve.image;
    PlacedSheet filled = PlaceOnFeeder(held, inner);
    sleeve.image = std::move(filled.image);
    sleeve.ink = std::move(filled.ink);

    // Black, gray and white backing in turn, shifted every six pages so each pattern meets all three.
    const Backing backing = static_cast<Backing>((req.index + req.index / 6) % 3);
    const Placement p = PlaceWithRoom(d, r.Uniform(-2, 2), backing, r);
    PlacedSheet placed = PlaceOnFeeder(sleeve, p);
    GeneratedPage page = Deliver(req, d, placed.image, r);
    page.Add("angle", Fmt("%.4f", p.angleDegrees));
    page.Add("corners", QuadText(placed.corners));
    page.Add("carrier.type", std::to_string(kind));
    page.Add("carrier.invert", mirrored ? "1" : "0");
    const Point a = SheetToCanvas(p, W, H, {double(left), 0}), b = SheetToCanvas(p, W, H, {double(right), 0});
    page.Add("carrier.pattern", Fmt("%.3f %.3f", a.x, a.y) + " " + Fmt("%.3f %.3f", b.x, b.y));
    Quad docCorners;
    for (int i = 0; i < 4; ++i) docCorners[i] = SheetToCanvas(p, W, H, filled.corners[i]);
    page.Add("documents", "1");
    page.Add("document.0", QuadText(docCorners));
    page.Add("angle.0", Fmt("%.4f", p.angleDegrees + inner.angleDegrees));
    return page;
}

}  // namespace pelvox::synth
