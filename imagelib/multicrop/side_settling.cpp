#include "imagelib/multicrop/side_settling.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imagelib/multicrop/mcd_log.h"

namespace {

// Page pixel coordinates of the turned frame (the frame the output is cut in).
struct Frame {
  double c, s;
  explicit Frame(double theta) : c(std::cos(theta)), s(std::sin(theta)) {}
  void ToPage(double u, double v, double* x, double* y) const { *x = u * c - v * s, *y = u * s + v * c; }
  void ToTurned(double x, double y, double* u, double* v) const { *u = x * c + y * s, *v = y * c - x * s; }
};

struct Gray {
  const uint8_t* g;
  int64_t W, H;
  // Bilinear value at a position between pixel centres; false off the page.
  bool At(double x, double y, double* v) const {
    if (!(x >= 0 && y >= 0 && x <= W - 1 && y <= H - 1)) return false;
    const int64_t x0 = std::min<int64_t>(static_cast<int64_t>(x), W - 2), y0 = std::min<int64_t>(static_cast<int64_t>(y), H - 2);
    const double fx = x - x0, fy = y - y0;
    const uint8_t* p = g + y0 * W + x0;
    *v = (1 - fy) * ((1 - fx) * p[0] + fx * p[1]) + fy * ((1 - fx) * p[W] + fx * p[W + 1]);
    return true;
  }
};

// Sides 0 left, 1 top, 2 right, 3 bottom; edges (continuous, pixel corners) in the
// turned frame: u of the left and right sides, v of the top and bottom ones.
struct Rect {
  double edge[4];
};

struct SideFit {
  bool ok = false;
  double at = 0;     // the edge at the middle of the side
  double slope = 0;  // across per along
  int points = 0;
  int outward = 0, inward = 0;  // how far the profiles reached
  double lid = 0;                // its mean level
};

constexpr double kLidAtMost = 80;  // the black lid and its shadow; brighter is no lid
constexpr double kContrast = 12;   // lid to paper, least (a dark photo: 27 to 43)

// Where a profile from the lid inward crosses halfway to the paper: its index, with the
// fraction between samples. The paper is the brightest value within `span` of the first
// one clearly above the lid, so what is printed further in does not count. False when
// the profile does not start on the lid or shows no edge.
bool HalfCrossing(const std::vector<double>& p, int span, double* at, double* lidLevel, double* paperLevel = nullptr) {
  const int n = static_cast<int>(p.size());
  double outer[3] = {p[0], p[1], p[2]};
  std::sort(outer, outer + 3);
  const double lid = *lidLevel = outer[1];
  if (lid > kLidAtMost) return false;
  int first = 3;
  while (first < n && p[first] < lid + kContrast) ++first;
  if (first == n) return false;
  const int last = std::min(n, first + span + 1);
  const double paper = *std::max_element(p.begin() + first, p.begin() + last);
  if (paperLevel) *paperLevel = paper;
  const double half = (lid + paper) / 2;
  for (int j = 1; j < last; ++j)
    if (p[j] >= half) {
      *at = j - 1 + (half - p[j - 1]) / (p[j] - p[j - 1]);
      return true;
    }
  return false;
}

// The crossing nearest the document of a profile that starts far out: the first place,
// going out from the document, with the lid (at most `lid`) on its outer side for `run`
// samples (or up to the profile's outer end, the page's border) and a crossing after it.
// Ink inside a dark photo is as dark as the lid, but not for 2.5 mm.
bool OuterCrossing(const std::vector<double>& p, int span, int run, double lid, double* at, double* lidLevel) {
  const int n = static_cast<int>(p.size());
  int dark = 0;  // samples at or below lid, counted from the document outward
  for (int s = n - 3; s >= 0; --s) {
    dark = p[s] <= lid ? dark + 1 : 0;
    if (dark < span + 3 || (dark < run && s > 0)) continue;
    const int start = s + dark - span - 3;
    const std::vector<double> rest(p.begin() + start, p.end());
    // Only the first stretch of lid: beyond it may lie a neighbour's far edge.
    return HalfCrossing(rest, span, at, lidLevel) && (*at += start, true);
  }
  return false;
}

// Least squares of across on along, once more without the points more than 1.5 px off.
bool FitLine(const std::vector<double>& a, const std::vector<double>& c, double mid, SideFit* f) {
  std::vector<bool> use(a.size(), true);
  for (int pass = 0; pass < 2; ++pass) {
    double n = 0, sa = 0, sc = 0, saa = 0, sac = 0;
    for (size_t k = 0; k < a.size(); ++k)
      if (use[k]) {
        const double x = a[k] - mid;
        n += 1, sa += x, sc += c[k], saa += x * x, sac += x * c[k];
      }
    const double den = n * saa - sa * sa;
    if (n < 8 || den <= 0) return false;
    f->slope = (n * sac - sa * sc) / den;
    f->at = (sc - f->slope * sa) / n;
    f->points = static_cast<int>(n);
    if (pass == 0)
      for (size_t k = 0; k < a.size(); ++k) use[k] = std::fabs(f->at + f->slope * (a[k] - mid) - c[k]) <= 1.5;
  }
  return true;
}

// Profiles across side k, from `out` pixels outside its present place to `in` inside, at
// up to 64 places along it, leaving out the corners (a card's rounded corner is about
// 3 mm). The side is fitted when 60 % of the places lie on one straight edge.
// With `far` (a run of lid, in samples), the edge nearest the document with that much lid
// no brighter than `lid` outside it is taken; without it, a `lid` above 0 is the most the
// profiles' outer end may read, and the paper must rise clearly above it (the faint rise
// onto a brighter patch of lid is no edge).
SideFit MeasureSide(const Gray& g, const Frame& fr, const Rect& r, int k, int out, int in, int span, double corner,
                    int far = 0, double lid = 0) {
  const bool vertical = k == 0 || k == 2;
  const double outward = k < 2 ? -1 : 1;
  const double lo = vertical ? r.edge[1] : r.edge[0], hi = vertical ? r.edge[3] : r.edge[2];
  const double trim = std::max(0.1 * (hi - lo), corner);
  SideFit f;
  if (hi - lo - 2 * trim < 16) return f;
  const int count = static_cast<int>(std::min(64.0, (hi - lo - 2 * trim) / 2));
  // Pixel k's value sits at coordinate k: the edge between pixels lies half a pixel lower.
  const double base = r.edge[k] - 0.5;
  std::vector<double> along, across, p(out + in + 1);
  double lids = 0;
  for (int n = 0; n < count; ++n) {
    const double a = lo + trim + (hi - lo - 2 * trim) * (n + 0.5) / count;
    // A far profile starts where it enters the page.
    bool inside = true;
    int start = 0;
    for (int j = 0; j <= out + in && inside; ++j) {
      const double c = base + outward * (out - j);
      double x, y;
      vertical ? fr.ToPage(c, a - 0.5, &x, &y) : fr.ToPage(a - 0.5, c, &x, &y);
      inside = g.At(x, y, &p[j]);
      if (!inside && far && j < out) inside = true, start = j + 1;
    }
    double j, level, paper = 0;
    if (!inside) continue;
    if (far) {
      const std::vector<double> q(p.begin() + start, p.end());
      if (!OuterCrossing(q, span, far, lid, &j, &level)) continue;
      j += start;
    } else if (!HalfCrossing(p, span, &j, &level, &paper) || (lid > 0 && (level > lid || paper < level + 2 * kContrast))) {
      continue;
    }
    lids += level;
    along.push_back(a);
    across.push_back(base + outward * (out - j) + 0.5);
  }
  f.ok = FitLine(along, across, (lo + hi) / 2, &f) && 10 * f.points >= 6 * count;
  f.inward = in;
  f.outward = out;
  f.lid = along.empty() ? 0 : lids / along.size();
  return f;
}

// The turn that lines the measured sides up with the axes, when two sides agree on it
// within 0.15 degree. The long sides (at least three quarters of the longest) are asked
// first: a short side's slope is less sure (at 75 dpi a card's short sides gave turns 0.6
// degree apart). Only when fewer than two long sides show their edge (a frame turned
// by degrees puts their ends out of reach) do the others decide.
bool SidesTurn(const SideFit* f, const Rect& r, double* delta) {
  const double length[2] = {r.edge[3] - r.edge[1], r.edge[2] - r.edge[0]};  // of sides 0/2, 1/3
  const double longest = std::max(length[0], length[1]);
  for (const double least : {0.75 * longest, 0.0}) {
    double sum = 0, weight = 0, lo = 1, hi = -1;
    int measured = 0;
    for (int k = 0; k < 4; ++k) {
      if (!f[k].ok || length[k % 2] < least) continue;
      const double d = (k % 2 == 0 ? -1 : 1) * std::atan(f[k].slope);
      sum += d * f[k].points, weight += f[k].points;
      lo = std::min(lo, d), hi = std::max(hi, d);
      ++measured;
    }
    if (measured < 2) continue;
    *delta = sum / weight;
    // Or the two ends of the longest side 1.5 px apart, for small documents at 75-100 dpi
    // (their edges are a few hundred pixels).
    return hi - lo < std::max(0.0026, 1.5 / longest);
  }
  return false;
}

}  // namespace

void McdSettleSides(const McdPage& page, McdDocuments* docs, int32_t i) {
  const Gray g{page.gray_image, static_cast<int64_t>(page.xsize), static_cast<int64_t>(page.ysize)};
  if (!g.g || g.W < 8 || g.H < 8 || docs->end_x[i] - docs->str_x[i] < 16 || docs->end_y[i] - docs->str_y[i] < 16)
    return;
  const int dpi = std::min(page.resolution_X, page.resolution_Y);
  const int reach = std::max(6, dpi / 25);
  const double corner = 0.16 * dpi;
  const int deep = dpi / 5, far = dpi * 8 / 5;  // 5 and 40 mm
  double theta = docs->theta[i];
  Rect r{{double(docs->str_x[i]), double(docs->str_y[i]), double(docs->end_x[i]), double(docs->end_y[i])}};
  SideFit f[4];
  // A turn found on one pass is checked on the next, in the turned frame; at most 3
  // degrees in all. After a turn, the sides are looked for as far as the turn moved the
  // ends of the longest one.
  const double longest = std::max(r.edge[2] - r.edge[0], r.edge[3] - r.edge[1]);
  int reachNow = reach;
  for (int pass = 0; pass < 3; ++pass) {
    reachNow = reach + static_cast<int>(std::ceil(std::fabs(theta - docs->theta[i]) * longest / 2));
    const Frame fr(theta);
    for (int k = 0; k < 4; ++k) {
      f[k] = MeasureSide(g, fr, r, k, reachNow, reachNow, reach / 2, corner);
      // A side placed out on the lid (a corner near the page's cut strip was taken into
      // it, 26 px at 300 dpi) is looked for further in.
      if (!f[k].ok) f[k] = MeasureSide(g, fr, r, k, reachNow, reachNow + deep, reach / 2, corner);
    }
    // A side on the paper (a dark photo's paper is as dark as the lid's limit, and the
    // detection took a part of it for lid: 383 px at 300 dpi) is looked for up to 40 mm
    // further out, on a lid as dark as the fitted sides saw.
    double lid = 0;
    int fitted = 0;
    for (const SideFit& s : f)
      if (s.ok) lid += s.lid, ++fitted;
    for (int k = 0; k < 4; ++k) {
      if (!f[k].ok && fitted > 0)
        f[k] = MeasureSide(g, fr, r, k, reachNow + far, reachNow, reach / 2, corner, dpi / 10, lid / fitted + 10);
      // A side placed through a patch of lid bright enough for the detection to join it
      // to the document (81 px out at 300 dpi) is looked for as deep as a quarter of the
      // document, where the lid outside reads at most a little above the fitted sides'.
      // Only an edge beyond the searches above counts.
      if (!f[k].ok && fitted > 0) {
        const int across = static_cast<int>((k % 2 ? r.edge[3] - r.edge[1] : r.edge[2] - r.edge[0]) / 4);
        if (across > reachNow + deep) {
          const SideFit d = MeasureSide(g, fr, r, k, reachNow, across, reach / 2, corner, 0, lid / fitted + 2 * kContrast);
          if (d.ok && (k < 2 ? d.at - r.edge[k] : r.edge[k] - d.at) > reachNow + deep) f[k] = d;
        }
      }
      MDBG(3, "", "\t\t", "  side %d: %s at %f slope %f points %d\n", k, f[k].ok ? "fitted" : "not fitted", f[k].at,
           f[k].slope, f[k].points);
    }
    double delta = 0;
    if (pass == 2 || !SidesTurn(f, r, &delta) || std::fabs(delta) < 0.0002 ||
        std::fabs(theta + delta - docs->theta[i]) > 0.052)
      break;
    // The rectangle's centre into the refitted frame; its size stays.
    double x, y, u, v;
    fr.ToPage((r.edge[0] + r.edge[2]) / 2, (r.edge[1] + r.edge[3]) / 2, &x, &y);
    theta += delta;
    Frame(theta).ToTurned(x, y, &u, &v);
    const double hw = (r.edge[2] - r.edge[0]) / 2, hh = (r.edge[3] - r.edge[1]) / 2;
    r = {{u - hw, v - hh, u + hw, v + hh}};
    for (SideFit& s : f) s.ok = false;
  }
  for (int k = 0; k < 4; ++k)
    if (f[k].ok && (k < 2 ? r.edge[k] - f[k].at : f[k].at - r.edge[k]) <= f[k].outward &&
        (k < 2 ? f[k].at - r.edge[k] : r.edge[k] - f[k].at) <= f[k].inward)
      r.edge[k] = f[k].at;
  const int32_t rounded[4] = {static_cast<int32_t>(std::lround(r.edge[0])), static_cast<int32_t>(std::lround(r.edge[1])),
                              static_cast<int32_t>(std::lround(r.edge[2])), static_cast<int32_t>(std::lround(r.edge[3]))};
  if (rounded[2] - rounded[0] < 16 || rounded[3] - rounded[1] < 16) return;
  MDBG(3, "", "\t\t", "\n  [%s:%d]  \n  sides settled(%d): %d %d %d %d -> %d %d %d %d, theta %f -> %f\n", MCD_FILE,
       __LINE__, i, docs->str_x[i], docs->str_y[i], docs->end_x[i], docs->end_y[i], rounded[0], rounded[1],
       rounded[2], rounded[3], docs->theta[i], theta);
  // Each corner moves to the new rectangle's corner on its own side of the centre.
  const Frame before(docs->theta[i]), after(theta);
  const double cu = (docs->str_x[i] + docs->end_x[i]) / 2.0, cv = (docs->str_y[i] + docs->end_y[i]) / 2.0;
  for (int k = 0; k < 4; ++k) {
    double u, v;
    before.ToTurned(docs->point_x[4 * i + k], docs->point_y[4 * i + k], &u, &v);
    after.ToPage(u < cu ? rounded[0] : rounded[2], v < cv ? rounded[1] : rounded[3], &docs->point_x[4 * i + k],
                 &docs->point_y[4 * i + k]);
  }
  docs->theta[i] = theta;
  docs->str_x[i] = rounded[0], docs->str_y[i] = rounded[1], docs->end_x[i] = rounded[2], docs->end_y[i] = rounded[3];
  // The box on the page (the crop without deskew hands it out as it lies) was placed on
  // the first pixel above the lid's limit: 1-3 px out on a blurred edge, and short of a
  // dark paper or a turned document's corner tip. Each of its sides goes through the
  // settled rectangle's outermost corner when that corner is the document's own: 0.8 mm in
  // from it the page is nearer the paper (read 3 mm in) than the lid. A card's rounded
  // corner (3.2 mm) leaves lid up to 1.3 mm in, and the box side is then only drawn in.
  double lid = 0;
  int fitted = 0;
  for (const SideFit& s : f)
    if (s.ok) lid += s.lid, ++fitted;
  const double* px = docs->point_x + 4 * i;
  const double* py = docs->point_y + 4 * i;
  const double mx = (px[0] + px[1] + px[2] + px[3]) / 4, my = (py[0] + py[1] + py[2] + py[3]) / 4;
  const auto own = [&](int k) {
    const double dx = mx - px[k], dy = my - py[k], mm = dpi / 25.4 / std::max(1.0, std::hypot(dx, dy));
    double near, paper;
    return fitted > 0 && g.At(px[k] + dx * 0.8 * mm - 0.5, py[k] + dy * 0.8 * mm - 0.5, &near) &&
           g.At(px[k] + dx * 3 * mm - 0.5, py[k] + dy * 3 * mm - 0.5, &paper) && paper > lid / fitted + kContrast &&
           near > (lid / fitted + paper) / 2;
  };
  const auto settle = [&](const double* c, int32_t* side, bool low, int32_t limit) {
    const int k = static_cast<int>((low ? std::min_element(c, c + 4) : std::max_element(c, c + 4)) - c);
    const int32_t at = low ? std::max<int32_t>(0, std::lround(c[k])) : std::min<int32_t>(limit, std::lround(c[k]) - 1);
    *side = own(k) ? at : low ? std::max(*side, at) : std::min(*side, at);
  };
  settle(px, &docs->min_x[i], true, 0);
  settle(py, &docs->min_y[i], true, 0);
  settle(px, &docs->max_x[i], false, static_cast<int32_t>(g.W - 1));
  settle(py, &docs->max_y[i], false, static_cast<int32_t>(g.H - 1));
}
