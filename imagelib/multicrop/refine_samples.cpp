/*
 * Collects points on a document's outline by scanning the full-size gray page inward from the
 * sides of a window around the detected box. MakeWindow brings the box from scaled to page pixels,
 * BrightBorders draws in sides that lie on a bright page border, and ForEachSample picks the rows
 * and columns to scan. A sampled line gives up to two points, one from either end. Above a
 * resolution of 100 the hit needs a run of bright pixels, otherwise the first bright pixel is
 * enough.
 */
#include "imagelib/multicrop/refine_samples.h"

#include <cmath>
#include <cstdlib>

namespace {

struct Gray {
  const uint8_t* g;
  int64_t W, H;
  // Pixels outside the page read as 0, so the probes may run past the border without checks of
  // their own.
  int At(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < W && y < H ? g[y * W + x] : 0; }
  // Strictly above: 40 is dark, 41 is bright.
  bool Bright(int64_t x, int64_t y) const { return At(x, y) > 40; }
};

struct Window {
  int64_t xlo, xhi, ylo, yhi;
  bool left, right, top, bottom;  // clamped at the page border
};

Window MakeWindow(const McdPage& page, int32_t lw, int32_t lh, const int32_t* det, const McdCuts& c) {
  const int64_t W = static_cast<int64_t>(page.xsize), H = static_cast<int64_t>(page.ysize);
  const bool high = page.resolution_X > 100;
  const double sx = page.ScaleRatio_X, sy = page.ScaleRatio_Y;
  const int32_t minx = det[0], maxx = det[1], miny = det[2], maxy = det[3];
  Window w{};
  // The box is widened by 5 scaled pixels, brought to page pixels and widened again by the cut:
  // minx 50, ratio 3 and cut 10 give 45 * 3 - 10 = 125.
  w.xlo = static_cast<int64_t>((minx - 5) * sx - c.cl);
  w.xhi = static_cast<int64_t>((maxx + 5) * sx + c.cr);
  w.ylo = static_cast<int64_t>((miny - 5) * sy - c.ct);
  w.yhi = static_cast<int64_t>((maxy + 5) * sy + c.cb);
  // The flags must be taken before the sides are clamped below; BrightBorders reads them to know
  // which sides reached the page border.
  w.left = high ? w.xlo <= 2 : w.xlo < 2;
  w.top = high ? w.ylo <= 2 : w.ylo < 2;
  w.right = w.xhi >= W - 2;
  w.bottom = high ? w.yhi >= H - 2 : w.yhi >= H - 1;
  const int64_t lo = high ? 2 : 0;
  if (w.left || minx < 2) w.xlo = lo;
  if (w.top || miny < 2) w.ylo = lo;
  // A box close to the label image's edge pins the side as well, but does not set the flag.
  if (w.right || maxx > lw - 3) w.xhi = high ? W - 2 : W - 1;
  if (w.bottom || maxy > lh - 3) w.yhi = high ? H - 2 : H - 1;
  return w;
}

int64_t StripMean(const Gray& g, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
  int64_t sum = 0, n = 0;
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x = x0; x <= x1; ++x, ++n) sum += g.At(x, y);
  // An empty strip gives 0 and so never counts as bright.
  return n ? sum / n : 0;
}

// A border strip brighter than 128 moves the window side in to the cut.
void BrightBorders(const Gray& g, const int32_t* rect, const McdCuts& c, Window* w) {
  const int64_t W = g.W, H = g.H;
  // True when the rectangle's width differs from the page's by more than a quarter: on a page 1000
  // wide, a width of 600 passes and 800 does not. A document nearly as wide as the page could
  // itself make the strip bright.
  const bool acrossX = std::llabs(std::llabs(rect[0] - rect[2]) - W) > W / 4;
  const bool acrossY = std::llabs(std::llabs(rect[1] - rect[3]) - H) > H / 4;
  if (w->top && acrossX && StripMean(g, 0, W - 1, 0, 2) > 128) w->ylo = static_cast<int64_t>(c.ct);
  if (w->bottom && acrossX && StripMean(g, 0, W - 1, H - 3, H - 1) > 128)
    w->yhi = static_cast<int64_t>((H - 1) - c.cb);
  if (w->left && acrossY && StripMean(g, 0, 2, 0, H - 1) > 128) w->xlo = static_cast<int64_t>(c.cl);
  if (w->right && acrossY && StripMean(g, W - 3, W - 1, 0, H - 1) > 128)
    w->xhi = static_cast<int64_t>((W - 1) - c.cr);
}

// Sample lines over s..e: about 100 per axis, nudged by half a step near the start.
template <typename F>
void ForEachSample(int64_t s, int64_t e, F&& take) {
  const int64_t step = (e - s + 1) / 100 + 1, half = std::max<int64_t>(step / 2, 1);
  const int64_t M = std::llabs(e - std::llabs(e - 15 * step));
  int64_t p = s;
  // Since p goes on from the nudged position, a nudge shifts the later samples too. For 0 to 999
  // the step is 11 and half is 5: the samples are 0, 6, 12 and so on to 60, then 76, 92 and onward
  // 16 apart. Steps of 3 or less are not nudged, and an empty range takes no sample.
  for (int j = 0; p <= e; ++j) {
    int64_t at;
    if (j >= 1 && j <= 10 && half != 1) at = p - half;
    else if (j >= 11 && j <= 70 && half != 1 && p + half < e) at = p + half;
    else at = p > M && half != 1 ? p - half : p;
    take(at);
    p = at + step;
  }
}

// The high-resolution hit test from one side: four bright pixels on and two beside, or a
// step above 40 followed by four bright ones. (dx, dy) points inward along the line;
// the two offsets are those of the two pixels beside.
struct Beside {
  int x1, y1, x2, y2;
};

bool HighHit(const Gray& g, int64_t x, int64_t y, int dx, int dy, Beside b) {
  bool run = true;
  for (int k = 1; k <= 4; ++k) run = run && g.Bright(x + k * dx, y + k * dy);
  const bool side = g.Bright(x + b.x1, y + b.y1) && g.Bright(x + b.x2, y + b.y2);
  // The difference counts in either direction. From 10 to 60 is a step; from 30 to 60 is not, and
  // then both pixels beside must be bright.
  const bool step = std::abs(g.At(x, y) - g.At(x + dx, y + dy)) > 40;
  return run && (side || step);
}

}  // namespace

void McdSampleOutline(const McdPage& page, int32_t lw, int32_t lh, const int32_t det_box[4],
                      const int32_t rect[4], const McdCuts& c, McdOutline* out) {
  const Gray g{page.gray_image, static_cast<int64_t>(page.xsize), static_cast<int64_t>(page.ysize)};
  Window w = MakeWindow(page, lw, lh, det_box, c);
  BrightBorders(g, rect, c, &w);
  const bool high = page.resolution_X > 100;
  const int64_t in = high ? 4 : 0;
  const auto add = [&](int64_t x, int64_t y) {
    // Points are appended after those already in `out`, and once it is full further ones are
    // dropped silently.
    if (out->n < kMcdMaxOutline) {
      out->x[out->n] = static_cast<int32_t>(x);
      out->y[out->n++] = static_cast<int32_t>(y);
    }
  };
  // Low resolution: the first bright pixel of a row or column from `from` toward `to`.
  const auto firstBright = [&](bool column, int64_t line, int64_t from, int64_t to) {
    const int64_t d = from <= to ? 1 : -1;
    // Runs up to and including `to` in either direction; a line without a bright pixel adds no
    // point.
    for (int64_t p = from; p != to + d; p += d) {
      const int64_t x = column ? line : p, y = column ? p : line;
      if (g.Bright(x, y)) return add(x, y);
    }
  };
  const int64_t W = g.W, H = g.H;
  // Row points come first and column points after them, so the list does not follow the outline
  // around.
  ForEachSample(w.ylo + in, w.yhi - in, [&](int64_t y) {
    if (high) {
      // Stops 4 short of the far side so that the four-pixel run stays inside the window.
      for (int64_t x = w.xlo; x <= w.xhi - 4; ++x)
        if (HighHit(g, x, y, 1, 0, {1, 1, 2, 1})) {
          // A hit within the cut snaps to the page edge if the edge pixel is bright: with a cut of
          // 10, a hit at 7 gives 0, otherwise 8, the first pixel of the bright run.
          x < c.cl && g.Bright(0, y) ? add(0, y) : add(x + 1, y);
          break;
        }
      for (int64_t x = w.xhi; x >= w.xlo + 4; --x)
        if (HighHit(g, x, y, -1, 0, {-1, -1, -2, -1})) {
          x > W - c.cr && g.Bright(W - 1, y) ? add(W - 1, y) : add(x - 1, y);
          break;
        }
      return;
    }
    firstBright(false, y, w.xlo, w.xhi);
    firstBright(false, y, w.xhi, w.xlo);
  });
  // The same scan turned by a quarter: columns are sampled, and the hits come from the top and
  // then the bottom, with ct and cb as the snapping distances.
  ForEachSample(w.xlo + in, w.xhi - in, [&](int64_t x) {
    if (high) {
      for (int64_t y = w.ylo; y <= w.yhi - 4; ++y)
        if (HighHit(g, x, y, 0, 1, {1, 1, 2, 1})) {
          y < c.ct && g.Bright(x, 0) ? add(x, 0) : add(x, y + 1);
          break;
        }
      for (int64_t y = w.yhi; y >= w.ylo + 4; --y)
        if (HighHit(g, x, y, 0, -1, {-1, -1, -1, -2})) {
          y > H - c.cb && g.Bright(x, H - 1) ? add(x, H - 1) : add(x, y - 1);
          break;
        }
      return;
    }
    firstBright(true, x, w.ylo, w.yhi);
    firstBright(true, x, w.yhi, w.ylo);
  });
}
