// Binarisation: text pages, every other one on tinted paper with a pale red box and a red
// stamp over the text. From index 40 on, pages a user scans on dark paper, in turn: kraft
// paper, dark pastel card, a form on recycled paper with shaded fields (gray 110-130)
// behind its text, and thin light text on recycled paper. The first 40 pages of a salt are
// the same as before those were added. Truth: the ink mask, every mark a binariser should
// keep black.
#include "tests/pages/synth/family_common.h"

#include <algorithm>

#include "tests/pages/synth/ink_shapes.h"

namespace pelvox::synth {
namespace {

constexpr int kDarkPagesFrom = 40;

enum class DarkPaper { kKraft, kPastelCard, kShadedForm, kThinLightText };

// The colour that, laid over `paper`, leaves the luminance `level` in every channel's
// proportion of `tint` (LayInk darkens by multiplying).
Rgb OverPaper(const Rgb& paper, float level, const Rgb& tint = Rgb{1, 1, 1})
{
    auto channel = [&](float p, float t) { return std::clamp(level * t * 255.f / p, 0.f, 255.f); };
    return Rgb{channel(paper.r, tint.r), channel(paper.g, tint.g), channel(paper.b, tint.b)};
}

Rgb KraftPaper(PageRandom& r)
{
    return Rgb{float(r.Uniform(165, 195)), float(r.Uniform(130, 160)), float(r.Uniform(90, 120))};
}

Rgb PastelCard(PageRandom& r)
{
    static const Rgb kCards[] = {{190, 135, 150}, {135, 155, 200}, {135, 175, 140}, {160, 140, 190}, {200, 170, 110}};
    const Rgb c = kCards[r.Below(5)];
    const float k = float(r.Uniform(0.9, 1.05));
    return Rgb{c.r * k, c.g * k, c.b * k};
}

Rgb RecycledPaper(PageRandom& r, double lo, double hi)
{
    const float v = float(r.Uniform(lo, hi));
    return Rgb{v + float(r.Uniform(-6, 6)), v + float(r.Uniform(-4, 4)), v + float(r.Uniform(-8, 4))};
}

// Three to five fields across the text, each 0.4-1.5 in tall, gray or muted red or green.
Plane ShadedFields(const SheetDesign& s, PageRandom& r)
{
    Plane fields(s.width, s.height);
    const int margin = s.dpi * 3 / 4;
    const int count = 3 + r.Below(3);
    for (int i = 0; i < count; ++i) {
        const int top = margin + int(r.Uniform(0, 0.85) * (s.height - 2 * margin));
        const int height = int(r.Uniform(0.4, 1.5) * s.dpi);
        const int left = margin + int(r.Uniform(0, 0.3) * (s.width - 2 * margin));
        const int right = s.width - margin - int(r.Uniform(0, 0.2) * (s.width - 2 * margin));
        FillRect(fields, left, top, right, std::min(top + height, s.height - margin));
    }
    return fields;
}

// The sheet of a dark-paper page: paper, shaded fields under the ink, the ink, the texture.
Sheet DarkPaperSheet(PageDraws& d, DarkPaper kind, PageRandom& r)
{
    Rgb paper;
    float inkLevel = 25;
    switch (kind) {
    case DarkPaper::kKraft: paper = KraftPaper(r); break;
    case DarkPaper::kPastelCard: paper = PastelCard(r); break;
    case DarkPaper::kShadedForm:
        paper = RecycledPaper(r, 165, 190);
        if (r.Chance(0.5)) d.design.layout = Layout::kForm;
        break;
    case DarkPaper::kThinLightText:
        paper = RecycledPaper(r, 150, 180);
        inkLevel = float(r.Uniform(70, 105));
        d.design.points = r.Uniform(7, 9.5);
        break;
    }
    d.design.paper = paper;
    PageRandom content = r.Fork(1);
    Sheet sheet = MakeSheet(d.design, content);
    sheet.image = ColourImage(d.design.width, d.design.height, paper.r, paper.g, paper.b);
    if (kind == DarkPaper::kShadedForm) {
        static const Rgb kTints[] = {{1, 1, 1}, {1.3f, 0.88f, 0.88f}, {0.8f, 1.12f, 0.9f}};
        PageRandom fields = r.Fork(3);
        const Rgb tint = kTints[fields.Below(3)];
        LayInk(sheet.image, ShadedFields(d.design, fields), OverPaper(paper, float(fields.Uniform(110, 130)), tint));
    }
    LayInk(sheet.image, sheet.ink, OverPaper(paper, inkLevel));
    PageRandom texture = r.Fork(2);
    ApplyPaperTexture(sheet.image, d.model, texture);
    return sheet;
}

}  // namespace

GeneratedPage BinarisePage(const PageRequest& req, PageRandom& r)
{
    PageDraws d = DrawPage(req, r, DrawPaperSize(req, r));
    if (d.design.layout == Layout::kPhoto) d.design.layout = Layout::kOneColumn;   // a photo has no ink truth
    if (req.index >= kDarkPagesFrom) {
        const DarkPaper kind = static_cast<DarkPaper>((req.index - kDarkPagesFrom) % 4);
        const Sheet sheet = DarkPaperSheet(d, kind, r);
        ColourImage image = sheet.image;
        GeneratedPage page = Deliver(req, d, image, r);
        page.Add("tinted", "1");
        page.Add("dark", std::to_string(static_cast<int>(kind)));
        page.masks.emplace_back("ink", MaskOf(sheet.ink));
        return page;
    }
    if (req.index % 2 == 1) {
        d.design.paper = Rgb{float(r.Uniform(200, 235)), float(r.Uniform(225, 250)), float(r.Uniform(195, 230))};
        d.design.boxAndStamp = true;
    }
    const Sheet sheet = MakeTexturedSheet(d, r);
    ColourImage image = sheet.image;
    GeneratedPage page = Deliver(req, d, image, r);
    page.Add("tinted", d.design.boxAndStamp ? "1" : "0");
    page.masks.emplace_back("ink", MaskOf(sheet.ink));
    return page;
}

}  // namespace pelvox::synth
