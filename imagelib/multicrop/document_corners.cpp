// Corners of a document from its edge lines, its box on the page, and the output
// rectangle in the deskewed frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imagelib/multicrop/edge_state.h"
#include "imagelib/multicrop/edge_trace.h"
#include "imagelib/multicrop/least_square.h"
#include "imagelib/multicrop/mcd_log.h"

namespace {

bool Steep(double m) { return std::fabs(m) >= 130; }

// x from an edge point chosen by the sign of the steep edge's slope.
struct SteepPick {
  const int32_t* vertical;  // slope exactly 1000 (or -1000 for corner 3's second edge)
  const int32_t* negative;
  const int32_t* positive;
};

double PickX(double m, SteepPick p, bool absVertical) {
  const bool vertical = absVertical ? std::fabs(m) == kMcdVertical : m == kMcdVertical;
  if (vertical) return *p.vertical;
  return m < 0 ? *p.negative : *p.positive;
}

void Corners(const McdEdgeState& s, double* cx, double* cy) {
  const int32_t *px = s.pt_x, *qx = s.pt2_x;
  // For each corner: first edge's pick, second edge's pick.
  const SteepPick first[4] = {{&px[0], &px[0], &qx[3]}, {&px[1], &px[2], &qx[1]},
                              {&px[1], &px[2], &qx[1]}, {&px[3], &px[0], &qx[3]}};
  const SteepPick second[4] = {{&px[1], &px[1], &qx[0]}, {&px[1], &px[1], &qx[0]},
                               {&px[3], &px[3], &qx[2]}, {&px[0], &px[3], &qx[2]}};
  for (int k = 0; k < 4; ++k) {
    const int e0 = k, e1 = (k + 1) % 4;
    const double m0 = s.slope[e0], b0 = s.intercept[e0], m1 = s.slope[e1], b1 = s.intercept[e1];
    double x, y;
    if (Steep(m0)) {
      x = PickX(m0, first[k], false);
      y = m1 * x + b1;
    } else if (Steep(m1)) {
      x = PickX(m1, second[k], k == 3);
      y = m0 * x + b0;
    } else {
      x = (b1 - b0) / (m0 - m1);
      y = m0 * x + b0;
    }
    cx[k] = x;
    cy[k] = y;
  }
}

// Page side searches: a line is taken once six positions in a row are not background.
struct SideSearch {
  const uint8_t* g;
  int64_t W, H;
  // A line and its inward neighbour both lie on the page: a box near a side (or past it)
  // must not send the search off the image.
  static int64_t OnPage(int64_t v, int inward, int64_t n) {
    return std::clamp<int64_t>(v, inward < 0 ? 1 : 0, inward < 0 ? n - 1 : n - 2);
  }
  bool Background(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t dx, int64_t dy) const {
    const int p1 = g[y1 * W + x1], q1 = g[(y1 + dy) * W + x1 + dx];
    const int p2 = g[y2 * W + x2], q2 = g[(y2 + dy) * W + x2 + dx];
    return (p1 <= 50 && p1 - q1 <= 36) || (p2 <= 50 && p2 - q2 <= 36);
  }
  // Columns c from `from` toward `to` (exclusive of the step past it); positions y in
  // [y0, y1). inward: +1 or -1 column toward the document.
  bool Column(int64_t from, int64_t to, int64_t y0, int64_t y1, int inward, int32_t* side) const {
    from = OnPage(from, inward, W);
    to = OnPage(to, inward, W);
    const int d = from <= to ? 1 : -1;
    for (int64_t c = from; d > 0 ? c <= to : c >= to; c += d) {
      int run = 0;
      for (int64_t y = y0; y < y1; ++y) {
        run = Background(c, y, c + inward, y, 0, 1) ? 0 : run + 1;
        if (run > 5) return *side = static_cast<int32_t>(c), true;
      }
    }
    return false;
  }
  bool Row(int64_t from, int64_t to, int64_t x0, int64_t x1, int inward, int32_t* side) const {
    from = OnPage(from, inward, H);
    to = OnPage(to, inward, H);
    const int d = from <= to ? 1 : -1;
    for (int64_t r = from; d > 0 ? r <= to : r >= to; r += d) {
      int run = 0;
      for (int64_t x = x0; x < x1; ++x) {
        run = Background(x, r, x, r + inward, 1, 0) ? 0 : run + 1;
        if (run > 5) return *side = static_cast<int32_t>(r), true;
      }
    }
    return false;
  }
};

struct Box {
  int32_t *minx, *maxx, *miny, *maxy;
};

// Positions along the lines stay where the pixel pairs lie inside the page.
int64_t Limit(int64_t v, int64_t lo, int64_t hi) { return std::clamp(v, lo, hi); }

void TightenBox(const McdPage& page, Box b, int32_t R0, int32_t B0, int32_t L0, int32_t T0) {
  const int64_t W = static_cast<int64_t>(page.xsize), H = static_cast<int64_t>(page.ysize);
  if (W < 3 || H < 3) return;
  const int32_t mmx = McdMillimetre(page.resolution_X), mmy = McdMillimetre(page.resolution_Y);
  const SideSearch q{page.gray_image, W, H};
  const auto ys = [&](int64_t* y0, int64_t* y1) {
    *y0 = Limit(*b.miny, 0, H - 2);
    *y1 = Limit(*b.maxy - 1, 0, H - 1);
  };
  const auto xs = [&](int64_t* x0, int64_t* x1) {
    *x0 = Limit(*b.minx, 0, W - 2);
    *x1 = Limit(*b.maxx - 1, 0, W - 1);
  };
  int64_t a0, a1;
  ys(&a0, &a1);
  q.Column(std::min<int64_t>(R0 + mmx, W - 1), std::max(R0 - mmx, 1) + 1, a0, a1, -1, b.maxx);
  xs(&a0, &a1);
  q.Row(std::min<int64_t>(B0 + mmy, H - 1), std::max(B0 - mmy, 1) + 1, a0, a1, -1, b.maxy);
  ys(&a0, &a1);
  q.Column(std::max(L0 - mmx, 0), std::min<int64_t>(L0 + mmx, W - 2) - 1, a0, a1, 1, b.minx);
  xs(&a0, &a1);
  q.Row(std::max(T0 - mmy, 0), std::min<int64_t>(T0 + mmy, H - 2) - 1, a0, a1, 1, b.miny);
}

// The same searches limited to 3 mm around the side's edge points.
void NarrowSearch(const McdPage& page, const McdEdgeState& s, Box b) {
  const int64_t W = static_cast<int64_t>(page.xsize), H = static_cast<int64_t>(page.ysize);
  if (W < 3 || H < 3) return;
  const int64_t mmx = McdMillimetre(page.resolution_X), mmy = McdMillimetre(page.resolution_Y);
  const SideSearch q{page.gray_image, W, H};
  const auto capW = [&](int64_t v) { return v >= W - 1 ? W - 2 : v; };
  const auto capH = [&](int64_t v) { return v >= H - 1 ? H - 2 : v; };
  const int64_t R0 = *b.maxx, B0 = *b.maxy, L0 = *b.minx, T0 = *b.miny;
  q.Column(capW(R0 + mmx), std::max<int64_t>(R0 - mmx, 1) + 1, std::max<int64_t>(s.pt_y[1] - 3 * mmy, 1),
           capH(s.pt2_y[1] + 3 * mmy), -1, b.maxx);
  q.Row(capH(B0 + mmy), std::max<int64_t>(B0 - mmy, 1) + 1, std::max<int64_t>(s.pt2_x[2] - 3 * mmx, 1),
        capW(s.pt_x[2] + 3 * mmx), -1, b.maxy);
  q.Column(std::max<int64_t>(L0 - mmx, 1), capW(L0 + mmx) - 1, std::max<int64_t>(s.pt2_y[3] - 3 * mmy, 1),
           capH(s.pt_y[3] + 3 * mmy), 1, b.minx);
  q.Row(std::max<int64_t>(T0 - mmy, 1), capH(T0 + mmy) - 1, std::max<int64_t>(s.pt_x[0] - 3 * mmx, 1),
        capW(s.pt2_x[0] + 3 * mmx) - 1, 1, b.miny);
}

double Mean(double u, double v) { return (u + v) * 0.5; }

// Low and high of four deskewed values (a, b, c, d as the corners are named per axis).
void Range(double a, double b, double c, double d, int32_t tolerance, double* lo, double* hi) {
  const auto agree = [](double u, double v) { return std::fabs(u - v) < 5; };
  const auto disagree = [](double u, double v) { return std::fabs(u - v) > 5; };
  struct Pair {
    double u0, u1, v0, v1;  // first pair (with a), second pair
  };
  // Rows 1..9 pair a with b, c or d; the other two values form the second pair.
  const Pair pairs[3] = {{a, b, c, d}, {a, c, b, d}, {a, d, b, c}};
  // The order test: the second pair (c for row 1, b otherwise) at or below a.
  const auto low = [&](const Pair& p) { return (&p == &pairs[0] ? c : b) <= a; };
  const auto both = [&](const Pair& p) {
    if (!agree(p.u0, p.u1) || !agree(p.v0, p.v1)) return false;
    *lo = low(p) ? Mean(p.v0, p.v1) : Mean(p.u0, p.u1);
    *hi = low(p) ? Mean(p.u0, p.u1) : Mean(p.v0, p.v1);
    return true;
  };
  const auto mixed = [&](const Pair& p) {
    if (agree(p.u0, p.u1) && disagree(p.v0, p.v1)) {
      *lo = low(p) ? std::min(p.v0, p.v1) : Mean(p.u0, p.u1);
      *hi = low(p) ? Mean(p.u0, p.u1) : std::max(p.v0, p.v1);
      return true;
    }
    if (disagree(p.u0, p.u1) && agree(p.v0, p.v1)) {
      *lo = low(p) ? Mean(p.v0, p.v1) : std::min(p.u0, p.u1);
      *hi = low(p) ? std::max(p.u0, p.u1) : Mean(p.v0, p.v1);
      return true;
    }
    return false;
  };
  if (both(pairs[0]) || both(pairs[1]) || mixed(pairs[0]) || mixed(pairs[1]) || both(pairs[2]) ||
      mixed(pairs[2]))
    return;
  double v[4] = {a, b, c, d};
  std::sort(v, v + 4);
  *lo = static_cast<int32_t>(std::fabs(v[0] - v[1])) <= tolerance ? v[1] : v[0];
  *hi = static_cast<int32_t>(std::fabs(v[2] - v[3])) <= tolerance ? v[2] : v[3];
}

int32_t RoundLow(double v) {
  const int32_t n = static_cast<int32_t>(v);
  return v - n >= 0.5 ? n + 1 : n;
}

int32_t RoundHigh(double v, int64_t size) {
  const int32_t n = static_cast<int32_t>(v);
  if (v - n >= 0.5) return n + 2;
  return n == size - 1 ? n : n + 1;
}

}  // namespace

void McdCornersAndBounds(const McdPage& page, McdDocuments* docs, int32_t i, McdEdgeState* s) {
  MDBG(3, "", "\t\t", "\n  [%s:%d]  \n  angle(%d): %f (%f)\n", MCD_FILE, __LINE__, i, s->angle,
       s->angle * 180 / 3.1415926);
  McdTraceLines(*s, MCD_FILE, __LINE__);
  double* px = docs->point_x + 4 * i;
  double* py = docs->point_y + 4 * i;
  const int64_t W = static_cast<int64_t>(page.xsize), H = static_cast<int64_t>(page.ysize);
  bool wild = false;
  if (s->flag_skewed) {
    Corners(*s, px, py);
    McdTraceCorners(px, py, MCD_FILE, __LINE__);
    for (int k = 0; k < 4 && !wild; ++k)
      wild = px[k] < -1000 || px[k] > W + 1000 || py[k] < -1000 || py[k] > H + 1000;
  }
  Box b{&docs->min_x[i], &docs->max_x[i], &docs->min_y[i], &docs->max_y[i]};
  const double sx = page.ScaleRatio_X, sy = page.ScaleRatio_Y;
  *b.maxx = static_cast<int32_t>(*b.maxx * sx + page.reduce_left * sx);
  *b.maxy = static_cast<int32_t>(*b.maxy * sy + page.reduce_top * sy);
  *b.minx = static_cast<int32_t>(*b.minx * sx + page.reduce_left * sx);
  *b.miny = static_cast<int32_t>(*b.miny * sy + page.reduce_top * sy);
  const int32_t R0 = *b.maxx, B0 = *b.maxy, L0 = *b.minx, T0 = *b.miny;
  TightenBox(page, b, R0, B0, L0, T0);
  if (wild || !s->flag_skewed) {
    px[0] = *b.maxx, py[0] = *b.miny;
    px[1] = *b.maxx, py[1] = *b.maxy;
    px[2] = *b.minx, py[2] = *b.maxy;
    px[3] = *b.minx, py[3] = *b.miny;
    docs->theta[i] = 0;
  } else if (page.option == 2) {
    *b.maxx = R0, *b.maxy = B0, *b.minx = L0, *b.miny = T0;
    NarrowSearch(page, *s, b);
  }
  docs->theta[i] = 0 - docs->theta[i];
  const double t = docs->theta[i];
  double dx[4], dy[4];
  for (int k = 0; k < 4; ++k) {
    dx[k] = t == 0 ? px[k] : std::cos(t) * px[k] + std::sin(t) * py[k];
    dy[k] = t == 0 ? py[k] : std::cos(t) * py[k] - std::sin(t) * px[k];
  }
  const int32_t tolerance = static_cast<int32_t>(page.resolution_Y * 0.05118110236220473);
  double lo, hi;
  Range(dx[3], dx[2], dx[1], dx[0], tolerance, &lo, &hi);
  docs->str_x[i] = RoundLow(lo);
  docs->end_x[i] = RoundHigh(hi, W);
  Range(dy[3], dy[0], dy[1], dy[2], tolerance, &lo, &hi);
  docs->str_y[i] = RoundLow(lo);
  docs->end_y[i] = RoundHigh(hi, H);
  for (int k = 0; k < 4; ++k) {
    docs->slope[4 * i + k] = s->slope[k];
    docs->intercept[4 * i + k] = s->intercept[k];
  }
}
