// Punch holes: office-punched text pages at a small skew over each backing in turn.
// Truth: each hole's centre and radius in the window, and the mask of the holes.
#include "tests/pages/synth/family_common.h"

namespace pelvox::synth {

GeneratedPage PunchHolePage(const PageRequest& req, PageRandom& r)
{
    const PageDraws d = DrawPage(req, r, DrawPaperSize(req, r));
    const Sheet sheet = MakeTexturedSheet(d, r);
    Placement p = PlaceWithRoom(d, r.Uniform(-2, 2), static_cast<Backing>(req.index % 4), r);
    p.holes = OfficePunchHoles(d, r);
    PlacedSheet placed = PlaceOnFeeder(sheet, p);
    GeneratedPage page = Deliver(req, d, placed.image, r);
    page.Add("angle", Fmt("%.4f", p.angleDegrees));
    page.Add("corners", QuadText(placed.corners));
    page.Add("backing", std::to_string(static_cast<int>(p.backing)));
    AddHoleTruth(page, p, d.design.width, d.design.height);
    return page;
}

}  // namespace pelvox::synth
