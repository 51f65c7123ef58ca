// Final refinement of a document's angle and rectangle on the full-size page: outline
// samples, the angle sweep, small-angle checks against the page border, and the choice
// whether the refined result replaces the corner stage's.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imagelib/multicrop/angle_sweep.h"
#include "imagelib/multicrop/edge_state.h"
#include "imagelib/multicrop/mcd_log.h"

namespace {

struct Gray {
  const uint8_t* g;
  int64_t W, H;
  int At(int64_t x, int64_t y) const { return g[y * W + x]; }
  // Mean of column `at` over rows from..to-1 (of row `at` over columns for !column); 0
  // for an empty span or a line outside the page.
  int64_t LineMean(bool column, int64_t at, int64_t from, int64_t to) const {
    from = std::max<int64_t>(from, 0), to = std::min(to, column ? H : W);
    if (at < 0 || at >= (column ? W : H) || from >= to) return 0;
    int64_t sum = 0;
    for (int64_t p = from; p < to; ++p) sum += column ? At(at, p) : At(p, at);
    return sum / (to - from);
  }
  // Mean of a block, -1 when it is empty.
  int64_t BlockMean(int64_t x0, int64_t x1, int64_t y0, int64_t y1) const {
    x0 = std::max<int64_t>(x0, 0), x1 = std::min(x1, W), y0 = std::max<int64_t>(y0, 0), y1 = std::min(y1, H);
    if (x0 >= x1 || y0 >= y1) return -1;
    int64_t sum = 0;
    for (int64_t y = y0; y < y1; ++y)
      for (int64_t x = x0; x < x1; ++x) sum += At(x, y);
    return sum / ((x1 - x0) * (y1 - y0));
  }
  // A line along the document: mean above 65 or more than 2 % of it at 71 or brighter.
  bool DocumentLike(bool column, int64_t at, int64_t from, int64_t to) const {
    const int64_t n = to - from + 1;
    int64_t sum = 0, bright = 0;
    for (int64_t p = from; p < to; ++p) {
      const int64_t x = column ? at : p, y = column ? p : at;
      if (x < 0 || y < 0 || x >= W || y >= H) continue;
      const int v = At(x, y);
      sum += v;
      bright += v >= 71;
    }
    return sum / n > 65 || bright * 100 > 2 * n;
  }
};

// 35 pixels beside an outline point: ten along the line inward, a 5 x 5 block beyond.
int64_t PointMean(const Gray& g, int side, int64_t px, int64_t py) {
  int64_t sum = 0;
  const auto add = [&](int64_t x, int64_t y) {
    if (x >= 0 && y >= 0 && x < g.W && y < g.H) sum += g.At(x, y);
  };
  for (int k = 1; k <= 10; ++k) {
    if (side == 0) add(px + k, py);
    if (side == 2) add(px - k, py);
    if (side == 1) add(px, py + k);
    if (side == 3) add(px, py - k);
  }
  for (int u = 0; u < 5; ++u)
    for (int v = 0; v < 5; ++v) {
      if (side == 0) add(px + 6 + u, py + v);
      if (side == 2) add(px - 10 + u, py + v);
      if (side == 1) add(px + u, py + 6 + v);
      if (side == 3) add(px + u, py - 10 + v);
    }
  return sum / 35;
}

struct Levels {
  int32_t L, T, R, B;
  bool marked[4] = {};  // left, top, right, bottom
};

void PointAndBorderRules(const Gray& g, const McdSweep& sw, Levels* lv) {
  const int64_t W = g.W, H = g.H;
  const double a = sw.angle;
  int32_t* level[4] = {&lv->L, &lv->T, &lv->R, &lv->B};
  for (int side = 0; side < 4; ++side) {
    const int64_t px = sw.side_x[side], py = sw.side_y[side];
    const bool horizontal = side == 0 || side == 2;
    const int64_t d = std::llabs((horizontal ? px : py) - *level[side]);
    const int64_t threshold = d > 100 ? 30 : 80;
    bool applies = d >= 11;
    if (side == 0) applies = applies && px != 0 && py < H - 6 && px < W - 12;
    if (side == 2) applies = applies && px != 0 && py < H - 6 && px >= 11;
    if (side == 1) applies = applies && py != 0 && py < H - 12 && px < W - 6;
    if (side == 3) applies = applies && py != 0 && py > 10 && px < W - 6;
    if (applies && PointMean(g, side, px, py) > threshold) {
      const int64_t pos = horizontal ? px : py;
      const bool outward = side < 2 ? pos < *level[side] : pos > *level[side];
      if (outward) {
        *level[side] = static_cast<int32_t>(pos);
        lv->marked[side] = true;
      }
    }
    int64_t strip = -1;
    int32_t moved = 0;
    if (side == 0 && px == 0 && lv->L >= 1 && lv->L <= 10) {
      strip = g.BlockMean(0, lv->L, lv->T, std::min<int64_t>(lv->B, H));
      moved = static_cast<int32_t>(-py * std::sin(a));
    } else if (side == 2 && px == W - 1 && lv->R < px && px <= lv->R + 10) {
      strip = g.BlockMean(lv->R, px, lv->T, std::min<int64_t>(lv->B, H));
      moved = static_cast<int32_t>(px * std::cos(a) - py * std::sin(a));
    } else if (side == 1 && py == 0 && lv->T >= 1 && lv->T <= 10) {
      strip = g.BlockMean(lv->L, std::min<int64_t>(lv->R, W), 0, lv->T);
      moved = static_cast<int32_t>(px * std::sin(a));
    } else if (side == 3 && py == H - 1 && lv->B < py && py <= lv->B + 10) {
      strip = g.BlockMean(lv->L, std::min<int64_t>(lv->R, W), lv->B, py);
      moved = static_cast<int32_t>(px * std::sin(a) + py * std::cos(a));
    }
    if (strip > 80) {
      *level[side] = moved;
      lv->marked[side] = true;
    }
  }
}

// The rectangle check of a small angle: page-border sides, an inward re-test and an
// outward scan for document lines beyond the refined sides.
void RectangleCheck(const Gray& g, const McdCuts& cut, const int32_t* rect, double a, Levels* lv) {
  const int64_t W = g.W, H = g.H;
  const double c = std::cos(-a), s = std::sin(-a);
  const auto px = [&](double u, double v) { return static_cast<int64_t>(u * c - v * s); };
  const auto py = [&](double u, double v) { return static_cast<int64_t>(u * s + v * c); };
  const int64_t x0 = px(rect[0], rect[1]), y0 = py(rect[0], rect[1]);
  const int64_t x1 = px(rect[2], rect[3]), y1 = py(rect[2], rect[3]);
  if (!(0 < x0 && x0 < x1 && x1 < W && 0 < y0 && y0 < y1 && y1 < H)) return;
  const int64_t xL = px(lv->L, lv->T), yT = py(lv->L, lv->T), xR = px(lv->R, lv->B), yB = py(lv->R, lv->B);
  bool bright[4] = {};
  // Page-border test: left, top, right, bottom.
  const auto border = [&](int side, bool runs, bool column, int64_t line, int64_t lo, int64_t hi, int64_t size,
                          double cutLo, int32_t* level, int32_t edge) {
    if (!runs) return;
    const auto mean = [&](int64_t f, int64_t t) { return g.LineMean(column, line, f, t); };
    const int64_t mA = mean(lo, hi);
    const int64_t mB = size - hi > lo ? mean(hi, size) : mean(0, lo);
    const bool extra = !(lo <= cutLo) || size - hi > cutLo;
    if (mB <= 64 && mA >= 66 && !lv->marked[side]) *level = edge;
    bright[side] = mA >= 66 && mB >= 66 && extra;
  };
  border(0, xL <= cut.cl && x0 <= cut.cl, true, 0, y0, y1, H, cut.ct, &lv->L, 0);
  border(1, yT <= cut.ct && y0 <= cut.ct, false, 0, x0, x1, W, cut.cl, &lv->T, 0);
  border(2, xR >= W - cut.cr && x1 >= W - cut.cr, true, W - 1, y0, y1, H, cut.ct, &lv->R, static_cast<int32_t>(W - 1));
  border(3, yB >= H - cut.cb && y1 >= H - cut.cb, false, H - 1, x0, x1, W, cut.cl, &lv->B, static_cast<int32_t>(H - 1));
  // Inward re-test; a line outside the page is not read.
  const auto inward = [&](bool runs, bool column, int64_t line, int64_t lo, int64_t hi, int32_t* level, int32_t back) {
    if (runs && line >= 0 && line < (column ? W : H) &&
        g.LineMean(column, line, lo, hi) < 65)
      *level = back;
  };
  inward(xL <= cut.cl && x0 >= cut.cl, true, 2 * std::llabs(x0 - xL) / 3, y0, y1, &lv->L, rect[0]);
  inward(yT <= cut.ct && y0 >= cut.ct, false, 2 * std::llabs(y0 - yT) / 3, x0, x1, &lv->T, rect[1]);
  inward(xR >= W - cut.cr && x1 <= W - cut.cr, true, W - 2 * std::llabs(x1 - xR) / 3, y0, y1, &lv->R, rect[2]);
  inward(yB >= H - cut.cb && y1 <= H - cut.cb, false, H - 2 * std::llabs(y1 - yB) / 3, x0, x1, &lv->B, rect[3]);
  const int32_t l = bright[0] ? rect[0] : lv->L, t = bright[1] ? rect[1] : lv->T;
  const int32_t r = bright[2] ? rect[2] : lv->R, b = bright[3] ? rect[3] : lv->B;
  int64_t xa = px(l, t), ya = py(l, t), xb = px(r, b), yb = py(r, b);
  // Outward scan: each document-like line moves the side, too many misses stop it.
  const auto scan = [&](int64_t* side, int64_t to, int dir, bool column, int64_t lo, int64_t hi, int64_t limit) {
    int64_t misses = 0;
    for (int64_t line = *side; dir < 0 ? line >= to : line <= to; line += dir) {
      if (g.DocumentLike(column, line, lo, hi)) {
        *side = line;
        misses = 0;
      } else if (++misses > limit) {
        break;
      }
    }
  };
  if (xa - x0 > 10) scan(&xa, x0, -1, true, y0, y1, W >> 3);
  if (ya - y0 > 10) scan(&ya, y0, -1, false, x0, x1, H >> 3);
  if (x1 - xb > 10) scan(&xb, x1, 1, true, y0, y1, W >> 3);
  if (y1 - yb > 10) scan(&yb, y1, 1, false, x0, x1, H >> 3);
  const double ca = std::cos(a), sa = std::sin(a);
  const int32_t nL = static_cast<int32_t>(xa * ca - ya * sa), nT = static_cast<int32_t>(xa * sa + ya * ca);
  const int32_t nR = static_cast<int32_t>(xb * ca - yb * sa), nB = static_cast<int32_t>(xb * sa + yb * ca);
  lv->L = nL == l + 1 ? l : nL;
  lv->T = nT == t + 1 ? t : nT;
  lv->R = nR == r - 1 ? r : nR;
  lv->B = nB == b - 1 ? b : nB;
}

void AssignSingle(const Levels& lv, double a, McdDocuments* d, int32_t i) {
  d->str_x[i] = lv.L, d->str_y[i] = lv.T, d->end_x[i] = lv.R, d->end_y[i] = lv.B;
  d->theta[i] = -a;
  const double c = std::cos(a), s = std::sin(-a);
  const int32_t u[4] = {lv.L, lv.L, lv.R, lv.R}, v[4] = {lv.T, lv.B, lv.T, lv.B};
  double* px = d->point_x + 4 * i;
  double* py = d->point_y + 4 * i;
  for (int k = 0; k < 4; ++k) {
    px[k] = static_cast<int32_t>(u[k] * c - v[k] * s);
    py[k] = static_cast<int32_t>(u[k] * s + v[k] * c);
  }
  d->min_x[i] = static_cast<int32_t>(*std::min_element(px, px + 4));
  d->max_x[i] = static_cast<int32_t>(*std::max_element(px, px + 4));
  d->min_y[i] = static_cast<int32_t>(*std::min_element(py, py + 4));
  d->max_y[i] = static_cast<int32_t>(*std::max_element(py, py + 4));
}

// Where a rectangle's sides reach on the page: the outermost page x of its left and right
// sides, the outermost page y of its top and bottom ones. `theta` turns the page into the
// rectangle's frame.
struct PageSides {
  double left, top, right, bottom;
  PageSides(double l, double t, double r, double b, double theta) {
    const double c = std::cos(theta), s = std::sin(theta);
    const auto x = [&](double u, double v) { return u * c - v * s; };
    const auto y = [&](double u, double v) { return u * s + v * c; };
    left = std::min(x(l, t), x(l, b)), right = std::max(x(r, t), x(r, b));
    top = std::min(y(l, t), y(r, t)), bottom = std::max(y(l, b), y(r, b));
  }
};

// Several documents: the refined rectangle replaces the old one only at the page border.
// Whether a side lies there is read on the page: a turned document's frame values run
// past the page's width and height far from its border (a photo in the lower right,
// turned 11 degrees, took a refined rectangle that cut off a third of it).
void AssignNearBorder(const Levels& lv, double a, const McdCuts& cut, int64_t W, int64_t H, McdDocuments* d,
                      int32_t i) {
  const double dl = 2 * cut.cl, dt = 2 * cut.ct, rl = W - 2 * cut.cr, bl = H - 2 * cut.cb;
  const PageSides now(lv.L, lv.T, lv.R, lv.B, -a);
  const auto test = [&](int n) {
    const int32_t sx = d->str_x[i], sy = d->str_y[i], ex = d->end_x[i], ey = d->end_y[i];
    const PageSides was(sx, sy, ex, ey, d->theta[i]);
    switch (n) {
      case 1: return was.left < dl && now.left < dl && sx < lv.L;
      case 2: return was.top < dt && now.top < dt && sy < lv.T;
      case 3: return was.right > rl && now.right > rl && lv.R < ex;
      case 4: return was.bottom > bl && now.bottom > bl && lv.B < ey;
      case 5: return now.left < 2 && was.left < dl && lv.L < sx;
      case 6: return now.top < 2 && was.top < dt && lv.T < sy;
      case 7: return was.right > rl && now.right > rl && lv.R > ex;
      default: return was.bottom > bl && now.bottom > bl && lv.B > ey;
    }
  };
  for (int n = 1; n <= 8; ++n)
    if (test(n)) {
      d->str_x[i] = lv.L, d->str_y[i] = lv.T, d->end_x[i] = lv.R, d->end_y[i] = lv.B;
      d->theta[i] = -a;
    }
}

}  // namespace

void McdRefineRectangle(const McdPage& page, int32_t label_width, int32_t label_height, McdDocuments* docs,
                        int32_t i, uint8_t single_doc, const McdEdgeState& s) {
  const int64_t W = static_cast<int64_t>(page.xsize), H = static_cast<int64_t>(page.ysize);
  if (W < 1 || H < 1) return;
  const McdCuts cut{page.reduce_left * page.ScaleRatio_X, page.reduce_top * page.ScaleRatio_Y,
                    page.reduce_right * page.ScaleRatio_X, page.reduce_bottom * page.ScaleRatio_Y};
  const int32_t det[4] = {s.L, s.R, s.T, s.B};
  const int32_t rect[4] = {docs->str_x[i], docs->str_y[i], docs->end_x[i], docs->end_y[i]};
  McdMarker("DetectEdge in (L15472)");
  McdOutline outline;
  McdSampleOutline(page, label_width, label_height, det, rect, cut, &outline);
  McdSweep sw = McdSweepAngle(outline, docs->theta[i], rect, W, H);
  McdMarker("DetectEdge in (L16050)");
  if (std::fabs(sw.angle) < 1e-9) sw.angle = 0;
  Levels lv{sw.L, sw.T, sw.R, sw.B};
  const Gray g{page.gray_image, W, H};
  const bool single = single_doc == 1 || single_doc == 2;
  if (sw.angle == 0 || std::fabs(sw.angle) < 0.006) {
    if (single) PointAndBorderRules(g, sw, &lv);
    McdMarker("DetectEdge in (L16220)");
    RectangleCheck(g, cut, rect, sw.angle, &lv);
  }
  McdMarker("DetectEdge in (L16641)");
  if (single) AssignSingle(lv, sw.angle, docs, i);
  else AssignNearBorder(lv, sw.angle, cut, W, H, docs, i);
}
