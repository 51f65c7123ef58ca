// What the page families share: sheet sizes, the draws every page makes (resolution,
// font, layout, scan model), placing a sheet on the feeder with room around it, and the
// delivered page with its common truth. Each family lives in its own file.
#pragma once

#include <string>

#include "tests/pages/synth/feeder_placement.h"
#include "tests/pages/synth/page_families.h"
#include "tests/pages/synth/scan_model.h"
#include "tests/pages/synth/page_random.h"
#include "tests/pages/synth/sheet_content.h"

namespace pelvox::synth {

struct SheetSize {
    double widthInches, heightInches, cornerRadiusInches;
};
constexpr SheetSize kA4{8.27, 11.69, 0}, kLetter{8.5, 11.0, 0}, kA5{5.83, 8.27, 0}, kId1{3.370, 2.125, 0.125};
constexpr SheetSize kA6{4.13, 5.83, 0};   // CI's small pages

// A length in inches as whole pixels at dpi.
inline int InchPixels(double inches, int dpi) { return int(inches * dpi + 0.5); }

// A4, Letter or A5 for full pages, A6 for CI's.
SheetSize DrawPaperSize(const PageRequest& req, PageRandom& r);

struct PageDraws {
    int dpi = 150;
    SheetDesign design;
    ScanModel model;
    bool colour = false;
    double cornerRadius = 0;   // pixels, for cards
};
PageDraws DrawPage(const PageRequest& req, PageRandom& r, const SheetSize& size);

// The sheet at `angle` degrees over `backing`, in a window wider than it that runs past
// it above and below, its centre a little off the middle.
Placement PlaceWithRoom(const PageDraws& d, double angle, Backing backing, PageRandom& r);

// The sheet's content with its paper texture.
Sheet MakeTexturedSheet(const PageDraws& d, PageRandom& r);

// Lamp, sensor and JPEG applied; the page with the truth every family carries.
GeneratedPage Deliver(const PageRequest& req, const PageDraws& d, ColourImage& image, PageRandom& r);

std::string Fmt(const char* format, double a, double b = 0, double c = 0);
std::string QuadText(const Quad& q);

// Two holes 80 mm apart (four on sheets tall enough) 12 mm from the left edge, 3 mm in
// radius, as office punches make them; truth lines "hole.N x y r" in window pixels and the
// mask of where they let the backing show.
std::vector<Hole> OfficePunchHoles(const PageDraws& d, PageRandom& r);
void AddHoleTruth(GeneratedPage& page, const Placement& p, int sheetWidth, int sheetHeight);

GeneratedPage DeskewPage(const PageRequest& req, PageRandom& r);
GeneratedPage BinarisePage(const PageRequest& req, PageRandom& r);
GeneratedPage BlankPage(const PageRequest& req, PageRandom& r);
GeneratedPage PunchHolePage(const PageRequest& req, PageRandom& r);
GeneratedPage OrientationPage(const PageRequest& req, PageRandom& r);
GeneratedPage MultiDocumentPage(const PageRequest& req, PageRandom& r);
GeneratedPage RuledFormPage(const PageRequest& req, PageRandom& r);
GeneratedPage ColourDropoutPage(const PageRequest& req, PageRandom& r);
GeneratedPage SpotPage(const PageRequest& req, PageRandom& r);
GeneratedPage FanFoldPage(const PageRequest& req, PageRandom& r);
GeneratedPage BookPage(const PageRequest& req, PageRandom& r);
GeneratedPage PatchCodePage(const PageRequest& req, PageRandom& r);
GeneratedPage CarrierSheetPage(const PageRequest& req, PageRandom& r);

}  // namespace pelvox::synth
