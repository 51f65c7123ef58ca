// The four edge lines after the skew decision: rebuilt as an exact rectangle through the
// edge points for a found angle, or axis-parallel bounds checked against the background.
#include "imagelib/multicrop/edge_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imagelib/multicrop/edge_state.h"

int32_t MCDPickOfThree(int32_t a, int32_t b, int32_t c, int32_t tol) {
  // Three that agree are the edge and the first point of a rounded corner or of the next
  // side, which lies inside the edge: the smallest placed the side through the document
  // and cut it short (14-20 px at 600 dpi). The middle one is on the edge.
  if (std::abs(a - b) < tol && std::abs(b - c) < tol && std::abs(c - a) < tol)
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
  int32_t p, q;
  if (a <= b && a <= c) p = b, q = c;
  else if (b <= c) p = a, q = c;
  else p = a, q = b;
  return std::abs(p - q) < tol ? std::min(p, q) : std::max(p, q);
}

int32_t MCDExtremeOfThree(int32_t a, int32_t b, int32_t c, int32_t, int32_t mode) {
  return mode == 1 ? std::max({a, b, c}) : std::min({a, b, c});
}

namespace {

struct Pt {
  int32_t x, y;
};

struct Points {
  McdEdgeState* s;
  Pt P(int k) const { return {s->pt_x[k], s->pt_y[k]}; }
  Pt Q(int k) const { return {s->pt2_x[k], s->pt2_y[k]}; }
};

void RebuildSlopes(McdEdgeState* s) {
  const double T = std::tan(s->angle);
  int r = 0;
  while (r < 3 && !s->flag_theta_is_right[r]) ++r;
  const double fitted = s->slope[r];
  const bool steep = std::fabs(fitted) - std::fabs(T) >= 0.04;
  const bool alike = (fitted > 0 && T > 0) || (fitted < 0 && T < 0);
  const double Tp = steep ? (alike ? -T : T) : (alike ? T : -T);
  const double own = steep ? -1 / Tp : Tp, other = steep ? Tp : -1 / Tp;
  for (int k = 0; k < 4; ++k) s->slope[k] = (k % 2 == r % 2) ? own : other;
}

double Intercept(double slope, Pt p) { return p.y - p.x * slope; }

void PickedPlacement(McdEdgeState* s, int k, int32_t tol) {
  const Points pts{s};
  const double m = s->slope[k];
  const double a = s->angle;
  if (std::fabs(m) < 130) {
    static const int kRef[4] = {2, 3, 0, 1};
    const Pt R = pts.P(kRef[k]);
    const Pt C[4][3] = {{pts.P(0), pts.Q(0), pts.Q(3)}, {pts.P(1), pts.Q(1), pts.Q(0)},
                        {pts.P(2), pts.Q(2), pts.Q(1)}, {pts.P(3), pts.Q(3), pts.Q(2)}};
    int32_t d[3];
    for (int i = 0; i < 3; ++i) d[i] = static_cast<int32_t>(std::fabs(Intercept(m, C[k][i]) - Intercept(m, R)));
    const int32_t pick = MCDPickOfThree(d[0], d[1], d[2], tol);
    for (int i = 0; i < 3; ++i)
      if (d[i] == pick) return void(s->intercept[k] = Intercept(m, C[k][i]));
    return;
  }
  static const int kRef[4] = {2, 3, 0, 1};
  const Pt R = pts.P(kRef[k]);
  const Pt C[4][3] = {{pts.P(0), pts.P(3), pts.Q(3)}, {pts.P(1), pts.Q(1), pts.Q(0)},
                      {pts.P(2), pts.P(1), pts.Q(1)}, {pts.P(3), pts.Q(3), pts.Q(2)}};
  int32_t d[3];
  for (int i = 0; i < 3; ++i) d[i] = std::abs(C[k][i].x - R.x);
  const int32_t pick = MCDPickOfThree(d[0], d[1], d[2], tol);
  int ci = 0;
  while (ci < 2 && d[ci] != pick) ++ci;
  // Position along the deskewed x axis.
  for (int j = 0; j < 3; ++j) {
    const int32_t gap = std::abs(d[ci] - d[j]);
    if (j != ci && gap >= 6 && gap <= 9) {
      s->intercept[k] = (C[k][ci].x + C[k][j].x) * 0.5 * std::cos(a) + (C[k][ci].y + C[k][j].y) * 0.5 * std::sin(-a);
      return;
    }
  }
  s->intercept[k] = C[k][ci].x * std::cos(a) + C[k][ci].y * std::sin(-a);
}

void OutermostPlacement(McdEdgeState* s, int k) {
  const Points pts{s};
  const double m = s->slope[k];
  const auto extreme = [&](std::initializer_list<Pt> list, bool largest) {
    double v = Intercept(m, *list.begin());
    for (const Pt& p : list) v = largest ? std::max(v, Intercept(m, p)) : std::min(v, Intercept(m, p));
    return v;
  };
  switch (k) {
    case 0: s->intercept[0] = extreme({pts.P(3), pts.Q(3), pts.Q(0), pts.P(0)}, false); break;
    case 1: s->intercept[1] = extreme({pts.P(0), pts.Q(0), pts.Q(1), pts.P(1)}, false); break;
    case 2: s->intercept[2] = extreme({pts.P(2), pts.Q(2), pts.Q(1)}, true); break;
    default: s->intercept[3] = extreme({pts.P(1), pts.Q(1), pts.P(3), pts.Q(3), pts.Q(2)}, true); break;
  }
}

// Mean gray of three lines of a strip between two points; true when it is background.
bool DarkStrip(const McdPage& page, bool vertical, Pt P, Pt Q) {
  const int64_t W = static_cast<int64_t>(page.xsize), H = static_cast<int64_t>(page.ysize);
  const int64_t along = vertical ? H : W;
  int64_t r0 = (vertical ? P.y : P.x) + 40, r1 = (vertical ? Q.y : Q.x) - 40;
  r0 = std::min(std::max<int64_t>(r0, 0), along - 1);
  r1 = std::min(std::max<int64_t>(r1, 0), along - 1);
  if (r0 >= r1) return false;
  const int32_t a = vertical ? P.x : P.y, b = vertical ? Q.x : Q.y;
  const int32_t lo = std::min(a, b), w = std::abs(a - b);
  const int64_t across[3] = {(a + b) / 2, static_cast<int64_t>(w * 0.25 + lo), static_cast<int64_t>(w * 0.75 + lo)};
  int64_t mean[3];
  for (int i = 0; i < 3; ++i) {
    const int64_t c = std::clamp<int64_t>(across[i], 0, (vertical ? W : H) - 1);
    int64_t sum = 0;
    for (int64_t r = r0; r < r1; ++r) sum += vertical ? page.gray_image[r * W + c] : page.gray_image[c * W + r];
    mean[i] = sum / (r1 - r0);
  }
  if (page.background_in == 0) return mean[0] < 30 && mean[1] < 30 && mean[2] < 30;
  return page.background_in < 200 && mean[0] <= page.background_in + 19 && mean[1] <= page.background_in + 19;
}

// One edge of the border re-check: the strip between two points, the two near-border
// sub-tests, and the four point coordinates that move onto the bound when it is dark.
struct Recheck {
  int k;
  bool vertical;
  int32_t *px, *py, *qx, *qy;  // strip from P to Q
  int32_t *near0, *far0;       // sub-test 1: *near0 < near; sub-test 2: size - near < *far0
  int32_t *v0, *v1;            // bound = min (edges 1, 2) or max (edges 3, 0) of these
  bool largest;
  int32_t* moved[4];
};

void RunRecheck(const McdPage& page, McdEdgeState* s, const Recheck& r, int32_t lim, double ratio,
                int32_t nearPx, int64_t size) {
  if (!(lim < static_cast<int32_t>(std::fabs(s->intercept[r.k] - ratio * s->saved_intercept[r.k])))) return;
  for (bool sub : {false, true}) {
    const bool test = sub ? size - nearPx < *r.far0 : *r.near0 < nearPx;
    if (!test || !DarkStrip(page, r.vertical, {*r.px, *r.py}, {*r.qx, *r.qy})) continue;
    const int32_t v = r.largest ? std::max(*r.v0, *r.v1) : std::min(*r.v0, *r.v1);
    s->intercept[r.k] = v;
    for (int32_t* m : r.moved) *m = v;
  }
}

void BorderRecheck(const McdPage& page, McdEdgeState* s) {
  const int32_t limX = static_cast<int32_t>(page.resolution_X * 0.03149606299212599);
  const int32_t limY = static_cast<int32_t>(page.resolution_Y * 0.03149606299212599);
  const int32_t nearY = static_cast<int32_t>(page.resolution_Y * 0.11811023622047245);
  const int32_t nearX = static_cast<int32_t>(page.resolution_X * 0.11811023622047245);
  const int64_t W = static_cast<int64_t>(page.xsize), H = static_cast<int64_t>(page.ysize);
  int32_t *px = s->pt_x, *py = s->pt_y, *qx = s->pt2_x, *qy = s->pt2_y;
  const Recheck right{1, true, &qx[0], &qy[0], &px[2], &py[2], &qy[0], &py[2], &qx[0], &px[2], false,
                      {&qx[0], &px[1], &qx[1], &px[2]}};
  const Recheck left{3, true, &px[0], &py[0], &qx[2], &qy[2], &py[0], &qy[2], &px[0], &qx[2], true,
                     {&px[0], &qx[2], &px[3], &qx[3]}};
  const Recheck bottom{2, false, &px[3], &py[3], &qx[1], &qy[1], &px[3], &qx[1], &qy[1], &py[3], false,
                       {&qy[1], &py[2], &qy[2], &py[3]}};
  const Recheck top{0, false, &qx[3], &qy[3], &px[1], &py[1], &qx[3], &px[1], &py[1], &qy[3], true,
                    {&py[0], &qy[0], &py[1], &qy[3]}};
  RunRecheck(page, s, right, limX, page.ScaleRatio_X, nearY, H);
  RunRecheck(page, s, left, limX, page.ScaleRatio_X, nearY, H);
  RunRecheck(page, s, bottom, limY, page.ScaleRatio_Y, nearX, W);
  RunRecheck(page, s, top, limY, page.ScaleRatio_Y, nearX, W);
}

}  // namespace

void McdPlaceEdges(const McdPage& page, McdDocuments* docs, int32_t i, McdEdgeState* s) {
  // Candidates agree within 1 mm. At 2 mm the point on a rounded card corner (1.6 mm
  // inside its edge at 600 dpi) agreed with the two on the edge and, the nearest, placed
  // the edge through the card.
  const int32_t tol = static_cast<int32_t>(page.resolution_Y * 0.03937007874015748);
  if ((s->outcome == McdSkew::kMean || s->outcome == McdSkew::kSingle) && s->angle != 0) {
    RebuildSlopes(s);
    docs->theta[i] = s->angle;
    s->flag_skewed = true;
    const double a = std::fabs(s->angle);
    for (int k = 0; k < 4; ++k) {
      if (a <= 0.002 || a >= 0.026) PickedPlacement(s, k, tol);
      else OutermostPlacement(s, k);
    }
    return;
  }
  if (s->outcome == McdSkew::kAxisParallel) {
    docs->theta[i] = 0;
    const double slopes[4] = {0, 1000, 0, 1000};
    std::copy(slopes, slopes + 4, s->slope);
    s->intercept[0] = MCDExtremeOfThree(s->pt_y[0], s->pt2_y[0], s->pt_y[1], tol, 0);
    s->intercept[1] = MCDExtremeOfThree(s->pt_x[1], s->pt2_x[1], s->pt_x[2], tol, 1);
    s->intercept[2] = MCDExtremeOfThree(s->pt_y[2], s->pt2_y[2], s->pt_y[3], tol, 1);
    s->intercept[3] = MCDExtremeOfThree(s->pt_x[3], s->pt2_x[3], s->pt_x[0], tol, 0);
  }
  BorderRecheck(page, s);
}
