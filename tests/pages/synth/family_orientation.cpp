// Orientation: text pages fed turned by a quarter turn, a half or not at all, as cropped
// sheets. Truth: the turn the content has, clockwise in degrees (turning it back by as
// much counter-clockwise puts it upright).
#include "tests/pages/synth/family_common.h"

namespace pelvox::synth {

GeneratedPage OrientationPage(const PageRequest& req, PageRandom& r)
{
    PageDraws d = DrawPage(req, r, DrawPaperSize(req, r));
    if (d.design.layout == Layout::kForm) d.design.layout = Layout::kTwoColumns;
    const Sheet sheet = MakeTexturedSheet(d, r);
    const int quarters = req.index % 4;
    ColourImage image = TurnQuarters(sheet.image, quarters);
    GeneratedPage page = Deliver(req, d, image, r);
    page.Add("orientation", std::to_string(quarters * 90));
    return page;
}

}  // namespace pelvox::synth
