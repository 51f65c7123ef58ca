// Synthetic feeder pages that know their sheet: one 64-bit seed makes one case (a pure
// function of it), the page's pixels and, for every pixel, what it is (backing, a shadow
// line beside the sheet, paper, or which content level), with the sheet's outline.
//
// What a case draws: a sheet 1.2 to 5 inches a side (now and then 6 to 8.5 inches tall at
// 150 or 200 dpi; at 400 and 600 dpi at most 2.2 inches) at 150, 200 and 300 dpi often,
// 400 and 600 sometimes; each side of it inside the image (a few pixels to an inch of
// backing), touching the image's border or running past it (the image's extent keeps a
// visible sheet at least 1.2 inches each way); upright (skew exactly 0) about half the time,
// else turned by up to 3 degrees either way; gray or colour; a dark backing (10-60) or a
// light one (150-200, paper then 210-235 and at least 18 levels above the backing); now and
// then a shadow line along an edge on a light backing; paper and backing with a bounded
// noise of 1 to 3 levels (which also makes every place of the page its own, so that a crop
// is found in the page to the pixel); content of flat colours: lines of text-like marks,
// light boxes and bands (150-200), dark boxes and bands, rules, each at 0 to 40 pixels
// (or further in) from an edge, across 10 to 100 % of it; and the rows the strip roads cut
// the page at (strips under 128 lines, cuts through content and through the backing before
// and after the sheet; in two cases of five strips of 128 lines or more only).
//
// Every content level is its own: no other content, and neither paper, backing nor shadow
// with their noise, has it; each edge's content has levels of its own, so what a crop lost
// is counted per edge. Content is drawn by point sampling, so the page holds each level
// exactly where its item lies.
//
// What is not a case, since the image cannot decide it: content within 2 sample pixels
// (2 px at 100 dpi, dpi / 50 px) of the sheet's edge at a level within 18 of the backing
// (the edge there shows no step from backing to sheet); such an item is moved in to that
// distance. A sheet whose visible part is under 1.2 inches either way (the engine's
// smallest document) is not drawn.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace croptruth {

using Colour = std::array<uint8_t, 3>;

// Sides of the page and of the sheet, in this order everywhere.
enum PageSide { kTop, kLeft, kRight, kBottom };
const char* SideName(int side);

// Page pixel centre (x + 0.5, y + 0.5) to sheet coordinates (u along the sheet's top
// edge, v down its left edge), in pixels.
struct Affine {
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
    double U(double x, double y) const { return a * x + b * y + c; }
    double V(double x, double y) const { return d * x + e * y + f; }
};

// A rectangle of flat content on the sheet: [u0, u1) x [v0, v1) in sheet pixels.
struct ContentItem {
    enum Kind { kMarks, kLightBox, kDarkBox, kRule, kText } kind = kMarks;
    int level = 0;
    int edge = -1;  // the sheet edge it lies along (kTop..kBottom), -1 further in
    double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// The draws of one case.
struct CaseSpec {
    uint64_t seed = 0;
    int dpi = 200;
    bool colour = false;
    int width = 0, height = 0;           // the image
    int sheetWidth = 0, sheetHeight = 0;  // the sheet, pixels
    double centreX = 0, centreY = 0;      // where the sheet's centre lands
    double skew = 0;                      // degrees, the sheet turned clockwise as the image shows it
    std::array<int, 4> gap{};             // backing between the sheet's box and the border; <0 past it
    Colour backing{}, paper{};
    int noise = 1;                        // +- levels on paper, backing and shadow
    std::array<int, 4> shadow{};          // width of a shadow line outside each sheet edge, 0 none
    Colour shadowLevel{};
    std::vector<Colour> levels;           // content colours
    std::vector<ContentItem> items;       // later items lie over earlier ones
    std::vector<int> cuts;                // strip cuts (rows) for the strip roads, ascending
};

// What a page pixel is.
enum Label : uint8_t { kBacking = 0, kShadow = 1, kPaper = 2, kFirstLevel = 3 };
constexpr uint8_t kCoreFlag = 0x80;  // a content pixel 2 px or more inside its item
inline int LevelOf(uint8_t label) { return (label & 0x7F) >= kFirstLevel ? (label & 0x7F) - kFirstLevel : -1; }

struct TruthPage {
    int width = 0, height = 0, channels = 1, dpi = 200;
    std::vector<uint8_t> pixels;  // tight rows
    std::vector<uint8_t> labels;  // one a pixel
    int sheetWidth = 0, sheetHeight = 0;
    Affine toSheet;
    // The angle the engines report for the page (degrees, positive when the sheet's top
    // edge rises to the right).
    double angle = 0;
    bool upright = true;
    std::vector<Colour> levels;
    std::vector<int> levelEdge;  // per level: the sheet edge its content lies along, or -1
    Colour backing{};

    const uint8_t* pixel(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)]; }
    uint8_t label(int x, int y) const { return labels[size_t(y) * size_t(width) + size_t(x)]; }
    // The page side a sheet edge faces.
    int PageSideOf(int sheetEdge) const;
    // Whether the image shows backing beyond the sheet on a page side (some of the
    // sheet's edge there lies inside the image).
    bool ShowsEdge(int pageSide) const;
    // Distance (px) of a page pixel's centre from the nearest sheet edge that lies inside
    // the image there: the edges the crop has to find.
    double EdgeDistance(int x, int y) const;
};

CaseSpec DrawCase(uint64_t seed);
TruthPage RenderPage(const CaseSpec& spec);

// The page as the rear of a duplex sheet shows it (left and right swapped), and the page
// turned over its diagonal (rows become columns: a portrait page becomes a landscape one).
TruthPage Mirrored(const TruthPage& page);
TruthPage Transposed(const TruthPage& page);

// One line that says what the case is, for a failure's report.
std::string Describe(const CaseSpec& spec);

}  // namespace croptruth
