// Multi-document flatbed: two to four receipts, cards, business cards and photos lying
// apart at their own angles on the glass. Truth: each document's corners and angle.
#include <cmath>
#include <utility>

#include "tests/pages/synth/family_common.h"

namespace pelvox::synth {
namespace {

// Composes several small sheets on one glass image, placing each over the result of the one
// before. The glass is first filled with its backing, then each document gets a shuffled quarter,
// a random angle and a kind that fits there. Its corners and angle are kept as text lines until
// Deliver has made the page that receives them. The settings in d describe the whole glass, while
// a copy carries each document's own size and layout.
struct DocumentKind {
    SheetSize size;
    Layout layout;
};
const DocumentKind kDocuments[] = {
    {{3.1, 5.0, 0}, Layout::kNumbers},       // receipt
    {kId1, Layout::kOneColumn},              // ID-1 card
    {{3.5, 2.0, 0}, Layout::kOneColumn},     // business card
    {{3.5, 5.0, 0}, Layout::kPhoto},         // photo
};

}  // namespace

GeneratedPage MultiDocumentPage(const PageRequest& req, PageRandom& r)
{
    const SheetSize glass = req.small ? SheetSize{8.0, 8.0, 0} : kLetter;
    PageDraws d = DrawPage(req, r, glass);
    const int W = d.design.width, H = d.design.height;
    ColourImage image(W, H, 0, 0, 0);
    const Backing backing = static_cast<Backing>(req.index % 3);   // black, gray, white lid
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) image.px(x, y)[0] = image.px(x, y)[1] = image.px(x, y)[2] = BackingLevel(backing, x, y, d.dpi);

    // Each document lies in its own quarter of the glass, so none overlaps another.
    int cells[] = {0, 1, 2, 3};
    // Shuffles the quarters so that the first documents do not always fill the top row; no quarter
    // is used twice.
    for (int i = 3; i > 0; --i) std::swap(cells[i], cells[r.Below(i + 1)]);
    const double cellW = W / 2.0, cellH = H / 2.0, gap = d.dpi * 0.1;
    std::vector<std::string> truth;
    const int wanted = 2 + r.Below(3);
    int placedCount = 0;
    for (int n = 0; n < wanted; ++n) {
        const double angle = r.Uniform(-12, 12), a = std::fabs(angle) * 3.14159265358979323846 / 180;
        PageDraws doc = d;
        double extX = 0, extY = 0;
        bool fits = false;
        // The angle stays fixed while up to eight kinds are tried. The extents are half the turned
        // sheet's bounding box plus the gap. In a quarter 4 in square, a 3.5 x 2 in card needs 3.7
        // in across at 0 degrees and fits, but about 4.04 in at 12 degrees and does not.
        for (int attempt = 0; attempt < 8 && !fits; ++attempt) {
            const DocumentKind& kind = kDocuments[r.Below(4)];
            doc.design.width = int(std::lround(kind.size.widthInches * d.dpi));
            doc.design.height = int(std::lround(kind.size.heightInches * d.dpi));
            doc.design.layout = kind.layout;
            doc.cornerRadius = kind.size.cornerRadiusInches * d.dpi;
            extX = (doc.design.width * std::cos(a) + doc.design.height * std::sin(a)) / 2 + gap;
            extY = (doc.design.width * std::sin(a) + doc.design.height * std::cos(a)) / 2 + gap;
            fits = 2 * extX < cellW && 2 * extY < cellH;
        }
        // A document that never fits is dropped, so the page can hold fewer than wanted. Ids come
        // from placedCount, not n, and so stay consecutive.
        if (!fits) continue;
        doc.design.points = std::min(d.design.points, 9.0);
        const double cx = (cells[n] % 2) * cellW, cy = (cells[n] / 2) * cellH;
        const Point c{r.Uniform(cx + extX, cx + cellW - extX), r.Uniform(cy + extY, cy + cellH - extY)};
        ++placedCount;
        PageRandom docRandom = r.Fork(10 + uint64_t(n));
        const Sheet sheet = MakeTexturedSheet(doc, docRandom);
        Placement p;
        p.dpi = d.dpi;
        p.canvasWidth = W;
        p.canvasHeight = H;
        p.centre = c;
        p.angleDegrees = angle;
        p.cornerRadius = doc.cornerRadius;
        // With under set, PlaceOnFeeder takes uncovered pixels from this image instead of the
        // backing, which keeps the earlier documents. It writes to a new image, so the source is
        // replaced only after the call.
        p.under = &image;
        PlacedSheet placed = PlaceOnFeeder(sheet, p);
        image = std::move(placed.image);
        const std::string id = std::to_string(placedCount - 1);
        truth.push_back("document." + id + " " + QuadText(placed.corners));
        truth.push_back("angle." + id + " " + Fmt("%.4f", p.angleDegrees));
    }
    GeneratedPage page = Deliver(req, d, image, r);
    page.Add("documents", std::to_string(placedCount));
    for (const std::string& line : truth) {
        // Keys hold no spaces, so the first space parts the key from its value.
        const size_t sp = line.find(' ');
        page.Add(line.substr(0, sp), line.substr(sp + 1));
    }
    return page;
}

}  // namespace pelvox::synth
