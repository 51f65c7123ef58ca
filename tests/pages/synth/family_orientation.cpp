// Orientation: pages fed turned by a quarter turn, a half or not at all, as cropped sheets
// lying up to a degree askew. Each run of four pages is one kind (full text, two columns,
// a few lines, numbers, a form, text beside a photo, Chinese, Japanese, Korean) in its four
// turns, set in fonts the glyph templates were not made from. Truth: the turn the content
// has, clockwise in degrees (turning it back by as much counter-clockwise puts it upright),
// and the kind.
#include "tests/pages/synth/family_common.h"

namespace pelvox::synth {
namespace {

struct OrientationKind {
    const char* name;
    Layout layout;
    Script script;
    bool fewLines = false;   // 3-6 lines at the top, the rest of the sheet empty
};

constexpr OrientationKind kKinds[] = {
    {"full-text", Layout::kOneColumn, Script::kLatin},  {"two-columns", Layout::kTwoColumns, Script::kLatin},
    {"sparse", Layout::kOneColumn, Script::kLatin, true},   {"numbers", Layout::kNumbers, Script::kLatin},
    {"form", Layout::kForm, Script::kLatin},            {"photo", Layout::kPhoto, Script::kLatin},
    {"chinese", Layout::kOneColumn, Script::kChinese},  {"japanese", Layout::kOneColumn, Script::kJapanese},
    {"korean", Layout::kOneColumn, Script::kHangul}};
constexpr int kKindCount = int(sizeof kKinds / sizeof kKinds[0]);

// Latin fonts the templates were not made from: DejaVu and URW (CI has DejaVu only).
int HeldOutLatinFont(const PageRequest& req, PageRandom& r)
{
    static const int kHeldOut[] = {0, 1, 2, 3, 7, 8, 9};
    return req.small ? r.Below(kCiFonts) : kHeldOut[r.Below(int(sizeof kHeldOut / sizeof kHeldOut[0]))];
}

}  // namespace

GeneratedPage OrientationPage(const PageRequest& req, PageRandom& r)
{
    const OrientationKind& kind = kKinds[req.index / 4 % kKindCount];
    PageDraws d = DrawPage(req, r, DrawPaperSize(req, r));
    d.design.layout = kind.layout;
    d.design.script = kind.script;
    d.design.font = HeldOutLatinFont(req, r);
    d.design.points = r.Uniform(8, 16);
    if (kind.fewLines) d.design.lines = 3 + r.Below(4);
    const Sheet sheet = MakeTexturedSheet(d, r);
    Placement p;
    p.dpi = d.dpi;
    p.canvasWidth = d.design.width;
    p.canvasHeight = d.design.height;
    p.centre = {p.canvasWidth / 2.0, p.canvasHeight / 2.0};
    p.angleDegrees = r.Uniform(-1, 1);
    p.backing = Backing::kWhiteShadow;
    const PlacedSheet placed = PlaceOnFeeder(sheet, p);
    const int quarters = req.index % 4;
    ColourImage image = TurnQuarters(placed.image, quarters);
    GeneratedPage page = Deliver(req, d, image, r);
    page.Add("orientation", std::to_string(quarters * 90));
    page.Add("kind", kind.name);
    page.Add("skew", Fmt("%.3f", p.angleDegrees));
    return page;
}

}  // namespace pelvox::synth
