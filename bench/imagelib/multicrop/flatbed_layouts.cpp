/*
 * Builds one flatbed page from an index and a salt. The documents are planned first, a grid is
 * sized to their turned boxes, and each document is then rendered in a cell of its own and copied
 * into the page. The random draws come from one generator seeded by index and salt, so adding,
 * dropping or reordering a draw changes what is drawn after it. Truth lines are gathered while
 * rendering and attached once Deliver has made the page.
 */
#include "bench/imagelib/multicrop/flatbed_layouts.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/pages/synth/family_common.h"

namespace {

using namespace pelvox::synth;

struct Kind {
  double widthMm, heightMm, radiusMm;
  Layout layout;
};
// The order matters: Plan draws from the first two, the first four or all five entries.
const Kind kKinds[] = {
    {85.6, 54.0, 3.0, Layout::kOneColumn},  // ID-1 card
    {89.0, 51.0, 0, Layout::kOneColumn},    // business card
    {80.0, 150.0, 0, Layout::kNumbers},     // receipt
    {127.0, 89.0, 0, Layout::kPhoto},       // photo
    {105.0, 148.0, 0, Layout::kTwoColumns}, // A6 note
};
const int kDpis[] = {75, 100, 150, 200, 300, 600};

constexpr double kPi = 3.14159265358979323846;

struct Planned {
  Kind kind;
  double angle;
  double extentX, extentY;  // of the turned document, pixels
  bool dark;
  float paper;  // level of a dark paper
};

// The turned document's box.
void Extents(Planned* p, int dpi) {
  // The box is the same for a turn either way, hence the absolute angle. An ID-1 card at 150 dpi
  // is 505.5 x 318.9 pixels; turned 20 degrees it needs 584.1 x 472.6.
  const double a = std::fabs(p->angle) * kPi / 180, w = p->kind.widthMm * dpi / 25.4, h = p->kind.heightMm * dpi / 25.4;
  p->extentX = w * std::cos(a) + h * std::sin(a);
  p->extentY = w * std::sin(a) + h * std::cos(a);
}

// Cards and business cards only when five or six share the glass.
Planned Plan(int count, int dpi, PageRandom& r, bool hard, bool dark) {
  Planned p;
  p.kind = kKinds[r.Below(count >= 5 ? 2 : count >= 3 ? 4 : 5)];
  p.angle = r.Uniform(-20, 20);
  p.dark = r.Chance(0.2);
  p.paper = 88;
  if (hard) {
    if (r.Chance(0.4)) p.angle = r.Uniform(-0.5, 0.5);
    // The chance is drawn before dark is looked at; the other way round, dark would skip the draw
    // and shift those after it.
    p.dark = r.Chance(0.35) || dark;
    p.paper = float(dark ? r.Uniform(40, 55) : r.Uniform(55, 95));
  }
  Extents(&p, dpi);
  return p;
}

}  // namespace

GeneratedPage MakeFlatbedLayout(int index, uint64_t salt, bool close, bool dark) {
  // With salt 0 the last term vanishes and the seed depends on the index alone.
  PageRandom r(0xF1A7BED1ull ^ (uint64_t(index) * 0x9E3779B97F4A7C15ull) ^ (salt * 0xD1B54A32D192ED03ull));
  const bool hard = salt != 0;
  PageRequest req;
  req.family = Family::kMultiDocument;
  req.index = index;
  PageDraws d = DrawPage(req, r, kA6);
  d.dpi = kDpis[index % 6];
  d.design.dpi = d.dpi;
  // The added index / 6 swaps gray and colour from one document count to the next: at 75 dpi,
  // index 0 is gray and index 6 colour. Index 13 is a colour page of three documents at 100 dpi.
  d.colour = (index + index / 6) % 2 == 1;
  const int count = 1 + (index / 6) % 6;
  const double mm = d.dpi / 25.4, gap = (hard ? (close ? r.Uniform(4, 13) : r.Uniform(12.8, 16)) : index % 3 == 0 ? 5 : 13) * mm, margin = 8 * mm;
  std::vector<Planned> docs;
  for (int n = 0; n < count; ++n) docs.push_back(Plan(count, d.dpi, r, hard, dark));
  if (index % 5 == 0) docs[0].angle = 0;
  if (index % 5 == 1) docs[0].angle = 0.1;
  // Plan measured the box at the drawn angle, so it is measured again after the angle may have
  // been replaced.
  Extents(&docs[0], d.dpi);

  // Two columns (one for a lone document); each column as wide, each row as tall as its
  // largest document.
  const int cols = count == 1 ? 1 : 2, rows = (count + cols - 1) / cols;
  std::vector<double> colW(cols, 0), rowH(rows, 0);
  for (int n = 0; n < count; ++n) {
    colW[n % cols] = std::max(colW[n % cols], docs[n].extentX);
    rowH[n / cols] = std::max(rowH[n / cols], docs[n].extentY);
  }
  std::vector<double> colX(cols, margin), rowY(rows, margin);
  for (int c = 1; c < cols; ++c) colX[c] = colX[c - 1] + colW[c - 1] + gap;
  for (int y = 1; y < rows; ++y) rowY[y] = rowY[y - 1] + rowH[y - 1] + gap;
  const int W = int(std::ceil(colX[cols - 1] + colW[cols - 1] + margin));
  const int H = int(std::ceil(rowY[rows - 1] + rowH[rows - 1] + margin));
  // One level for the page and every cell, so the copied cells leave no visible edge on the lid.
  const float lid = float(r.Uniform(0, 35));
  ColourImage image(W, H, lid, lid, lid);

  std::vector<std::pair<std::string, std::string>> truth;
  for (int n = 0; n < count; ++n) {
    const Planned& p = docs[n];
    PageDraws doc = d;
    doc.design.width = int(std::lround(p.kind.widthMm * mm));
    doc.design.height = int(std::lround(p.kind.heightMm * mm));
    doc.design.layout = p.kind.layout;
    doc.design.points = std::min(d.design.points, 9.0);
    if (p.dark) doc.design.paper = Rgb{p.paper + 7, p.paper - 3, p.paper - 8};
    PageRandom docRandom = r.Fork(10 + uint64_t(n));
    const Sheet sheet = MakeTexturedSheet(doc, docRandom);
    // Placed on its own cell of the glass (the document's box and 2 pixels), then copied in.
    const double cx = colX[n % cols] + colW[n % cols] / 2, cy = rowY[n / cols] + rowH[n / cols] / 2;
    // The smallest gap, 4 mm at 75 dpi, is about 11.8 pixels, so the rims of neighbouring cells do
    // not overlap and copying one cell cannot overwrite another.
    const int x0 = std::max(0, int(cx - p.extentX / 2) - 2), y0 = std::max(0, int(cy - p.extentY / 2) - 2);
    const int x1 = std::min(W, int(std::ceil(cx + p.extentX / 2)) + 2), y1 = std::min(H, int(std::ceil(cy + p.extentY / 2)) + 2);
    ColourImage cell(x1 - x0, y1 - y0, lid, lid, lid);
    Placement pl;
    pl.dpi = d.dpi;
    pl.canvasWidth = cell.width;
    pl.canvasHeight = cell.height;
    pl.centre = {cx - x0, cy - y0};
    pl.angleDegrees = p.angle;
    pl.cornerRadius = p.kind.radiusMm * mm;
    pl.under = &cell;
    const PlacedSheet placed = PlaceOnFeeder(sheet, pl);
    for (int y = 0; y < cell.height; ++y)
      std::copy(placed.image.px(0, y), placed.image.px(0, y) + 3 * cell.width, image.px(x0, y0 + y));
    Quad q = placed.corners;
    // The corners come back in cell coordinates; the truth needs them on the page.
    for (Point& c : q) c.x += x0, c.y += y0;
    truth.emplace_back("document." + std::to_string(n), QuadText(q));
    truth.emplace_back("angle." + std::to_string(n), Fmt("%.4f", p.angle));
    if (p.kind.radiusMm > 0) truth.emplace_back("radius." + std::to_string(n), Fmt("%.3f", pl.cornerRadius));
  }
  GeneratedPage page = Deliver(req, d, image, r);
  // This key does not begin with "document.", so readers that match that prefix pass over it.
  page.Add("documents", std::to_string(count));
  for (const auto& [key, values] : truth) page.Add(key, values);
  return page;
}
