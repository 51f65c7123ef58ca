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
};

constexpr double kLidAtMost = 80;  // the black lid and its shadow; brighter is no lid
constexpr double kContrast = 30;   // lid to paper, least

// Where a profile from the lid inward crosses halfway to the paper: its index, with the
// fraction between samples. False when it does not start on the lid or shows no edge.
bool HalfCrossing(const std::vector<double>& p, int reach, double* at) {
  const int n = static_cast<int>(p.size());
  double outer[3] = {p[0], p[1], p[2]};
  std::sort(outer, outer + 3);
  const double lid = outer[1];
  std::vector<double> inner(p.begin() + reach / 2 + reach, p.end());
  if (inner.size() < 3) return false;
  std::sort(inner.begin(), inner.end());
  const double paper = inner[inner.size() * 3 / 4];
  if (lid > kLidAtMost || paper - lid < kContrast) return false;
  const double half = (lid + paper) / 2;
  for (int j = 1; j < n; ++j)
    if (p[j] >= half) {
      *at = j - 1 + (half - p[j - 1]) / (p[j] - p[j - 1]);
      return true;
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

// Profiles across side k, from reach pixels outside its present place to reach inside,
// at up to 64 places along it, leaving out the corners (a card's rounded corner is
// about 3 mm).
SideFit MeasureSide(const Gray& g, const Frame& fr, const Rect& r, int k, int reach, double corner) {
  const bool vertical = k == 0 || k == 2;
  const double outward = k < 2 ? -1 : 1;
  const double lo = vertical ? r.edge[1] : r.edge[0], hi = vertical ? r.edge[3] : r.edge[2];
  const double trim = std::max(0.1 * (hi - lo), corner);
  SideFit f;
  if (hi - lo - 2 * trim < 16) return f;
  const int count = static_cast<int>(std::min(64.0, (hi - lo - 2 * trim) / 2));
  // Pixel k's value sits at coordinate k: the edge between pixels lies half a pixel lower.
  const double base = r.edge[k] - 0.5;
  std::vector<double> along, across, p(2 * reach + 1);
  int tried = 0;
  for (int n = 0; n < count; ++n) {
    const double a = lo + trim + (hi - lo - 2 * trim) * (n + 0.5) / count;
    bool inside = true;
    for (int j = 0; j <= 2 * reach && inside; ++j) {
      const double c = base + outward * (reach - j);
      double x, y;
      vertical ? fr.ToPage(c, a - 0.5, &x, &y) : fr.ToPage(a - 0.5, c, &x, &y);
      inside = g.At(x, y, &p[j]);
    }
    ++tried;
    double j;
    if (!inside || !HalfCrossing(p, reach, &j)) continue;
    along.push_back(a);
    across.push_back(base + outward * (reach - j) + 0.5);
  }
  if (2 * static_cast<int>(along.size()) < tried) return f;
  f.ok = FitLine(along, across, (lo + hi) / 2, &f);
  return f;
}

// The turn that lines the measured sides up with the axes, when they agree on it.
bool SidesTurn(const SideFit* f, double* delta) {
  double sum = 0, weight = 0, lo = 1, hi = -1;
  int measured = 0;
  for (int k = 0; k < 4; ++k) {
    if (!f[k].ok) continue;
    const double d = (k % 2 == 0 ? -1 : 1) * std::atan(f[k].slope);
    sum += d * f[k].points, weight += f[k].points;
    lo = std::min(lo, d), hi = std::max(hi, d);
    ++measured;
  }
  if (measured < 2) return false;
  *delta = sum / weight;
  // 0.15 degree between the sides, at most 1.5 degrees of turn.
  return hi - lo < 0.0026 && std::fabs(*delta) < 0.026;
}

}  // namespace

void McdSettleSides(const McdPage& page, McdDocuments* docs, int32_t i) {
  const Gray g{page.gray_image, static_cast<int64_t>(page.xsize), static_cast<int64_t>(page.ysize)};
  if (!g.g || g.W < 8 || g.H < 8 || docs->end_x[i] - docs->str_x[i] < 16 || docs->end_y[i] - docs->str_y[i] < 16)
    return;
  const int dpi = std::min(page.resolution_X, page.resolution_Y);
  const int reach = std::max(6, dpi / 25);
  const double corner = 0.16 * dpi;
  double theta = docs->theta[i];
  Rect r{{double(docs->str_x[i]), double(docs->str_y[i]), double(docs->end_x[i]), double(docs->end_y[i])}};
  SideFit f[4];
  for (int pass = 0; pass < 2; ++pass) {
    const Frame fr(theta);
    for (int k = 0; k < 4; ++k) f[k] = MeasureSide(g, fr, r, k, reach, corner);
    double delta = 0;
    if (pass == 1 || !SidesTurn(f, &delta) || std::fabs(delta) < 0.0002) break;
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
    if (f[k].ok && std::fabs(f[k].at - r.edge[k]) <= reach) r.edge[k] = f[k].at;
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
}
