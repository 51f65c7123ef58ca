// Deskew and crop: a sheet at a listed or random skew over each backing in turn, now and
// then an ID-1 card or a dog-eared corner. Truth: the angle, the four corners, the size of
// the cropped sheet.
#include "tests/pages/synth/family_common.h"

namespace pelvox::synth {

GeneratedPage DeskewPage(const PageRequest& req, PageRandom& r)
{
    const bool card = !req.small && req.index % 5 == 4;
    const SheetSize size = card ? kId1 : DrawPaperSize(req, r);
    PageDraws d = DrawPage(req, r, size);
    if (card) d.design.points = std::min(d.design.points, 8.0);
    const Sheet sheet = MakeTexturedSheet(d, r);
    const auto& skews = ListedSkews();
    const double angle = req.index < int(skews.size()) ? skews[req.index] : r.Uniform(-12, 12);
    Placement p = PlaceWithRoom(d, angle, static_cast<Backing>(req.index % 4), r);
    p.cornerRadius = size.cornerRadiusInches * d.dpi;
    if (r.Chance(0.2)) {
        p.dogEar = r.Below(4);
        p.dogEarSize = r.Uniform(0.2, 0.6) * d.dpi;
    }
    PlacedSheet placed = PlaceOnFeeder(sheet, p);
    GeneratedPage page = Deliver(req, d, placed.image, r);
    page.Add("angle", Fmt("%.4f", p.angleDegrees));
    page.Add("corners", QuadText(placed.corners));
    page.Add("output", std::to_string(d.design.width) + " " + std::to_string(d.design.height));
    page.Add("backing", std::to_string(static_cast<int>(p.backing)));
    page.Add("card", card ? "1" : "0");
    page.Add("dogear", std::to_string(p.dogEar));
    return page;
}

}  // namespace pelvox::synth
