#include "tests/pages/synth/page_families.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/pages/synth/feeder_placement.h"
#include "tests/pages/synth/scan_model.h"
#include "tests/pages/synth/typesetter.h"

namespace pelvox::synth {
namespace {

constexpr Family kFamilies[] = {Family::kDeskew, Family::kBinarise};
const int kDpis[] = {150, 200, 300, 400, 600};

struct SheetSize {
    double widthInches, heightInches, cornerRadiusInches;
    const char* name;
};
const SheetSize kSizes[] = {
    {8.27, 11.69, 0, "a4"}, {8.5, 11.0, 0, "letter"}, {5.83, 8.27, 0, "a5"}, {3.370, 2.125, 0.125, "id1"}};
const SheetSize kSmall = {4.13, 5.83, 0, "a6"};

std::string Fmt(const char* format, double a, double b = 0)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

std::string QuadText(const Quad& q)
{
    std::string s;
    for (const Point& p : q) s += (s.empty() ? "" : " ") + Fmt("%.3f %.3f", p.x, p.y);
    return s;
}

std::string PageName(const PageRequest& r)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s-%04d", FamilyName(r.family), r.index);
    return buf;
}

struct Common {
    int dpi;
    SheetSpec spec;
    ScanModel model;
    bool colour;
};

Common DrawCommon(const PageRequest& req, SeededRandom& r, const SheetSize& size)
{
    Common c;
    c.dpi = req.small ? 150 : kDpis[r.Below(5)];
    c.spec.dpi = c.dpi;
    c.spec.width = int(std::lround(size.widthInches * c.dpi));
    c.spec.height = int(std::lround(size.heightInches * c.dpi));
    c.spec.font = r.Below(req.small ? kCiFonts : FontCount());
    c.spec.points = r.Uniform(7, 16);
    c.spec.layout = static_cast<Layout>(r.Below(5));
    c.model = DrawScanModel(r);
    c.colour = r.Chance(0.5);
    return c;
}

GeneratedPage Deliverable(const PageRequest& req, const Common& c, ColourImage& image, SeededRandom& r)
{
    ApplySensor(image, c.model, c.dpi, r);
    GeneratedPage page;
    page.name = PageName(req);
    page.family = FamilyName(req.family);
    page.width = image.width;
    page.height = image.height;
    page.dpi = c.dpi;
    page.colour = c.colour;
    page.pixels = Deliver(image, c.colour, c.model);
    page.Add("dpi", std::to_string(c.dpi));
    page.Add("font", FontPath(c.spec.font));
    page.Add("points", Fmt("%.1f", c.spec.points));
    page.Add("layout", std::to_string(static_cast<int>(c.spec.layout)));
    page.Add("jpeg", std::to_string(c.model.jpegQuality));
    return page;
}

GeneratedPage DeskewPage(const PageRequest& req, SeededRandom& r)
{
    const SheetSize& size = req.small ? kSmall : kSizes[req.index % 5 == 4 ? 3 : r.Below(3)];
    Common c = DrawCommon(req, r, size);
    if (size.cornerRadiusInches > 0) c.spec.points = std::min(c.spec.points, 8.0);
    SeededRandom content = r.Fork(1);
    Sheet sheet = MakeSheet(c.spec, content);
    SeededRandom paper = r.Fork(2);
    ApplyPaperTexture(sheet.image, c.model, paper);

    const auto& skews = ListedSkews();
    Placement p;
    p.dpi = c.dpi;
    p.angleDegrees = req.index < int(skews.size()) ? skews[req.index] : r.Uniform(-12, 12);
    p.backing = static_cast<Backing>(req.index % 4);
    p.cornerRadius = size.cornerRadiusInches * c.dpi;
    if (r.Chance(0.2)) {
        p.dogEar = r.Below(4);
        p.dogEarSize = r.Uniform(0.2, 0.6) * c.dpi;
    }
    // The window is wider than the sheet and runs past it above and below.
    const double a = std::fabs(p.angleDegrees) * 3.14159265358979323846 / 180.0;
    const double w = c.spec.width, h = c.spec.height;
    const double spanX = w * std::cos(a) + h * std::sin(a), spanY = w * std::sin(a) + h * std::cos(a);
    p.canvasWidth = int(std::ceil(spanX + c.dpi * 0.8));
    p.canvasHeight = int(std::ceil(spanY + c.dpi * 0.8));
    p.centre = {p.canvasWidth / 2.0 + r.Uniform(-0.15, 0.15) * c.dpi, p.canvasHeight / 2.0 + r.Uniform(-0.15, 0.15) * c.dpi};
    PlacedSheet placed = PlaceOnFeeder(sheet, p);
    GeneratedPage page = Deliverable(req, c, placed.image, r);
    page.Add("angle", Fmt("%.4f", p.angleDegrees));
    page.Add("corners", QuadText(placed.corners));
    page.Add("output", std::to_string(c.spec.width) + " " + std::to_string(c.spec.height));
    page.Add("backing", std::to_string(static_cast<int>(p.backing)));
    page.Add("card", size.cornerRadiusInches > 0 ? "1" : "0");
    page.Add("dogear", std::to_string(p.dogEar));
    return page;
}

GeneratedPage BinarisePage(const PageRequest& req, SeededRandom& r)
{
    Common c = DrawCommon(req, r, req.small ? kSmall : kSizes[r.Below(3)]);
    if (c.spec.layout == Layout::kPhoto) c.spec.layout = Layout::kOneColumn;   // a photo has no ink truth
    // Tinted paper and the coloured box with a stamp on every other page.
    if (req.index % 2 == 1) {
        c.spec.paper = Rgb{float(r.Uniform(200, 235)), float(r.Uniform(225, 250)), float(r.Uniform(195, 230))};
        c.spec.boxAndStamp = true;
    }
    SeededRandom content = r.Fork(1);
    Sheet sheet = MakeSheet(c.spec, content);
    SeededRandom paper = r.Fork(2);
    ApplyPaperTexture(sheet.image, c.model, paper);
    ColourImage image = sheet.image;
    GeneratedPage page = Deliverable(req, c, image, r);
    page.Add("tinted", c.spec.boxAndStamp ? "1" : "0");
    page.masks.emplace_back("ink", MaskOf(sheet.ink));
    return page;
}

}  // namespace

const char* FamilyName(Family f)
{
    switch (f) {
    case Family::kDeskew: return "deskew";
    case Family::kBinarise: return "binarise";
    }
    return "?";
}

bool ParseFamily(const std::string& name, Family* out)
{
    for (Family f : kFamilies)
        if (name == FamilyName(f)) {
            *out = f;
            return true;
        }
    return false;
}

const std::vector<double>& ListedSkews()
{
    static const std::vector<double> skews = {0, 0.3, -0.3, 1.5, -1.5, 5, -5, 10, -10};
    return skews;
}

GeneratedPage MakePage(const PageRequest& req)
{
    SeededRandom r = SeededRandom(req.seed).Fork(uint64_t(req.index) * 16 + uint64_t(req.family) + 1);
    switch (req.family) {
    case Family::kDeskew: return DeskewPage(req, r);
    case Family::kBinarise: return BinarisePage(req, r);
    }
    return {};
}

std::vector<PageRequest> PageSet(uint64_t seed, int perFamily, bool small)
{
    std::vector<PageRequest> set;
    for (Family f : kFamilies)
        for (int i = 0; i < perFamily; ++i) set.push_back({f, seed, i, small});
    return set;
}

}  // namespace pelvox::synth
