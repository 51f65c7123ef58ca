// Binarisation: text pages, every other one on tinted paper with a pale red box and a red
// stamp over the text. Truth: the ink mask, every mark a binariser should keep black.
#include "tests/pages/synth/family_common.h"

namespace pelvox::synth {

GeneratedPage BinarisePage(const PageRequest& req, PageRandom& r)
{
    PageDraws d = DrawPage(req, r, DrawPaperSize(req, r));
    if (d.design.layout == Layout::kPhoto) d.design.layout = Layout::kOneColumn;   // a photo has no ink truth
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
