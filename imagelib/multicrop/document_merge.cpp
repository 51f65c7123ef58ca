/*
 * Edits the parallel arrays of the measured documents in place, with the count passed by pointer
 * so that each step sees the removals before it. Pairs are merged until a pass changes nothing,
 * and the grown rectangles are then tested for nesting. Margins follow, and the size filter comes
 * after them because clamping to the page can shrink a rectangle. The rectangles (str, end) lie in
 * each document's turned frame, while the boxes (min, max) are clamped last against the page
 * itself.
 */
#include "imagelib/multicrop/document_merge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imagelib/services/logger.h"
#include "imagelib/multicrop/mcd_log.h"

namespace {

// Whole pixels of a length along one axis, and the untruncated form the card-size tests use.
struct Millimetres {
  // Dots per inch: at 300, X(10) is 118.11 cut to 118, while ExactX keeps the fraction.
  uint16_t rx, ry;
  int32_t X(double mm) const { return static_cast<int32_t>(rx * mm / 25.4); }
  int32_t Y(double mm) const { return static_cast<int32_t>(ry * mm / 25.4); }
  double ExactX(double mm) const { return rx * mm / 25.4; }
  double ExactY(double mm) const { return ry * mm / 25.4; }
};

bool Between(double lo, double v, double hi) { return lo < v && v < hi; }

// One pair seen along one axis: "along" is the axis on which the two lie one after the
// other, "across" the one on which they are aligned. Stacked pairs read y along, x across.
struct Axis {
  // These point into the document arrays themselves, so the pair tests see what an earlier merge
  // wrote without the Axis being rebuilt.
  const int32_t *lo, *hi;      // along
  const int32_t *xlo, *xhi;    // across
  int32_t gapLimit;            // DX or DY
  bool vertical;               // along is y
};

// True when the pair (j, i), aligned across, looks like one document along the axis.
bool OneDocument(const Axis& a, const Millimetres& mm, int32_t j, int32_t i) {
  const auto along = [&](double v) { return a.vertical ? mm.Y(v) : mm.X(v); };
  const auto across = [&](double v) { return a.vertical ? mm.X(v) : mm.Y(v); };
  const auto alongExact = [&](double v) { return a.vertical ? mm.ExactY(v) : mm.ExactX(v); };
  const auto acrossExact = [&](double v) { return a.vertical ? mm.ExactX(v) : mm.ExactY(v); };
  // The end of one against the start of the other, in both orders, because j need not come first.
  // The absolute value lets a small overlap count like a small gap.
  if (std::abs(a.hi[j] - a.lo[i]) < a.gapLimit || std::abs(a.hi[i] - a.lo[j]) < a.gapLimit) return true;
  const int32_t wj = std::abs(a.xhi[j] - a.xlo[j]), wi = std::abs(a.xhi[i] - a.xlo[i]), w = std::max(wj, wi);
  const int32_t hj = std::abs(a.hi[j] - a.lo[j]), hi = std::abs(a.hi[i] - a.lo[i]);
  const int32_t first = a.lo[j] <= a.lo[i] ? j : i, second = first == j ? i : j;
  // The length runs from the start of the first to the end of the second, so it includes the gap
  // between them.
  const int32_t h = std::abs(a.hi[second] - a.lo[first]), gap = std::abs(a.lo[second] - a.hi[first]);
  // A zero-size rectangle has no ratio.
  const double r = h == 0 || w == 0 ? 0 : (h > w ? double(h) / w : double(w) / h);
  // The middles of the ranges, 5 mm of strip, 12.5 mm of gap and 36.5 mm of rest, add up to 54 mm.
  const auto thinAndThick = [&](int32_t u, int32_t v) {
    return Between(along(2), u, along(8)) && Between(along(33.5), v, along(39.5));
  };
  // A card's two halves: the strip above a magnetic band and the rest.
  if (Between(across(82), wj, across(88)) && Between(across(82), wi, across(88)) &&
      Between(along(9.5), gap, along(15.5)) && (thinAndThick(hj, hi) || thinAndThick(hi, hj)))
    return true;
  // A whole card with its long side along the axis. At 300 dpi, h = 1010 and w = 638 give r =
  // 1.58, inside the limits of 921 to 1205 and 543 to 768 pixels.
  if (Between(1.3, r, 1.75) && Between(alongExact(78), h, alongExact(102)) && Between(acrossExact(46), w, acrossExact(65)))
    return true;
  // The same side ranges swapped, for a card whose long side lies across; r is not tested here.
  return Between(alongExact(46), h, alongExact(65)) && Between(acrossExact(78), w, acrossExact(102));
}

// A point of int32 coordinates turned by a, truncated.
void Turn(int32_t* x, int32_t* y, double a) {
  // The turn is about the page origin, not the document's centre. Both results are computed before
  // either is stored, since each needs the old x and y.
  const double c = std::cos(a), s = std::sin(a);
  const int32_t nx = static_cast<int32_t>(*x * c + *y * s), ny = static_cast<int32_t>(-*x * s + *y * c);
  *x = nx, *y = ny;
}

void TurnDocument(McdDocuments* d, int32_t k, double a) {
  Turn(&d->str_x[k], &d->str_y[k], a);
  Turn(&d->end_x[k], &d->end_y[k], a);
  Turn(&d->min_x[k], &d->min_y[k], a);
  Turn(&d->max_x[k], &d->max_y[k], a);
}

// Leaves the union in j; the caller must then remove i. Both must share one frame before minima
// and maxima mean anything, so one is turned by the difference of the angles: a j at angle 0 takes
// over i's angle, otherwise i is turned into j's frame.
void Merge(McdDocuments* d, int32_t j, int32_t i) {
  if (d->theta[j] == 0) {
    TurnDocument(d, j, d->theta[i] - d->theta[j]);
    d->theta[j] = d->theta[i];
  } else {
    TurnDocument(d, i, d->theta[j] - d->theta[i]);
  }
  for (int32_t* a : {d->str_x, d->str_y, d->min_x, d->min_y}) a[j] = std::min(a[j], a[i]);
  for (int32_t* a : {d->end_x, d->end_y, d->max_x, d->max_y}) a[j] = std::max(a[j], a[i]);
  // Corner 0 becomes the corner of either with the smallest sum, i's first on ties.
  int32_t best = 4 * i;
  // Sums are compared as truncated integers, so 100.2 and 100.9 tie and the earlier index in this
  // list stays.
  for (int32_t c : {4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3, 4 * j, 4 * j + 1, 4 * j + 2, 4 * j + 3})
    if (static_cast<int32_t>(d->point_x[c] + d->point_y[c]) < static_cast<int32_t>(d->point_x[best] + d->point_y[best]))
      best = c;
  d->point_x[4 * j] = d->point_x[best];
  d->point_y[4 * j] = d->point_y[best];
}

void MergeSameDocuments(const McdPage& page, McdDocuments* d, int32_t* n) {
  // A distance of 0 switches merging off altogether, the card-size tests included.
  if (page.between_two_doc_dist_mm == 0 || *n < 2) return;
  const Millimetres mm{page.resolution_X, page.resolution_Y};
  double dist = page.between_two_doc_dist_mm;
  // A setting of 5 mm becomes 3.9 mm, or 46 pixels at 300 dpi, so a gap of 45 merges and one of 46
  // does not. Settings below 1.1 are used as they are.
  if (dist >= 1.1) dist -= 1.1;
  const int32_t tx = mm.X(4) + 1, ty = mm.Y(4) + 1;
  const Axis stacked{d->str_y, d->end_y, d->str_x, d->end_x, mm.Y(dist), true};
  const Axis beside{d->str_x, d->end_x, d->str_y, d->end_y, mm.X(dist), false};
  int32_t before;
  // A merged rectangle may now match a document it was compared with before, so passes repeat
  // until one removes nothing. Every other pass lowers the count, which guarantees an end.
  do {
    before = *n;
    for (int32_t i = 1; i < *n; ++i)
      for (int32_t j = 0; j < i; ++j) {
        // 0.022 radians is about 1.26 degrees.
        const bool angle = std::fabs(d->theta[j] - d->theta[i]) < 0.022;
        const bool columns = std::abs(d->str_x[j] - d->str_x[i]) <= tx && std::abs(d->end_x[j] - d->end_x[i]) <= tx;
        const bool rows = std::abs(d->str_y[j] - d->str_y[i]) <= ty && std::abs(d->end_y[j] - d->end_y[i]) <= ty;
        // Aligned columns take precedence: a pair that passes that test is judged as stacked and
        // never tried side by side.
        const bool one = columns && angle ? OneDocument(stacked, mm, j, i) : rows && angle && OneDocument(beside, mm, j, i);
        if (!one) continue;
        Merge(d, j, i);
        McdRemoveMeasured(d, i, (*n)--);
        // The inner loop goes on with the document before i and the remaining j; the outer
        // increment then returns to the freed index.
        --i;
      }
  } while (*n != before && *n >= 2);
}

void RemoveMeasuredAndLabel(McdDocuments* d, int32_t k, int32_t count) {
  McdRemoveLabel(d, k, count);
  McdRemoveMeasured(d, k, count);
}

// AdjCrop margins, kept only while the rectangle stays above 10 mm, then clamped to the
// page as the document's turned frame sees it.
void ApplyAdjCrop(const McdPage& page, McdDocuments* d, int32_t n) {
  // With all four margins 0 the clamping below is skipped too.
  if (!page.AdjCrop_Top && !page.AdjCrop_Bottom && !page.AdjCrop_Left && !page.AdjCrop_Right) return;
  const Millimetres mm{page.resolution_X, page.resolution_Y};
  const double W = static_cast<double>(page.xsize), H = static_cast<double>(page.ysize);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x0 = d->str_x[i] - page.AdjCrop_Left, x1 = d->end_x[i] + page.AdjCrop_Right;
    const int32_t y0 = d->str_y[i] - page.AdjCrop_Top, y1 = d->end_y[i] + page.AdjCrop_Bottom;
    // A rectangle that would become too small keeps its old sides, with neither margins nor
    // clamping.
    if (!(x1 - x0 > mm.X(10) && y1 - y0 > mm.Y(10))) continue;
    const double c = std::cos(d->theta[i]), s = std::sin(d->theta[i]);
    // The four page corners in the document's frame. A page of 1000 x 2000 at 0.1 radians gives x
    // from 0 to 1194 and y from -99 to 1990, so negative coordinates are valid here.
    const int32_t xs[4] = {0, static_cast<int32_t>(W * c), static_cast<int32_t>(W * c + H * s), static_cast<int32_t>(H * s)};
    const int32_t ys[4] = {0, static_cast<int32_t>(-W * s), static_cast<int32_t>(H * c - W * s), static_cast<int32_t>(H * c)};
    const auto [xlo, xhi] = std::minmax_element(xs, xs + 4);
    const auto [ylo, yhi] = std::minmax_element(ys, ys + 4);
    d->str_x[i] = std::clamp(x0, *xlo, *xhi);
    d->end_x[i] = std::clamp(x1, *xlo, *xhi);
    d->str_y[i] = std::clamp(y0, *ylo, *yhi);
    d->end_y[i] = std::clamp(y1, *ylo, *yhi);
  }
}

void RemoveSmall(const McdPage& page, McdDocuments* d, int32_t* n) {
  const Millimetres mm{page.resolution_X, page.resolution_Y};
  for (int32_t i = 0; i < *n;) {
    // The index advances only past a kept document, which relies on McdRemoveMeasured closing the
    // gap. At 300 dpi a side of 118 pixels is removed and one of 119 stays.
    if (d->end_x[i] - d->str_x[i] > mm.X(10) && d->end_y[i] - d->str_y[i] > mm.Y(10)) ++i;
    else McdRemoveMeasured(d, i, (*n)--);
  }
}

void ClampBoxes(const McdPage& page, McdDocuments* d, int32_t n) {
  const int64_t W = static_cast<int64_t>(page.xsize), H = static_cast<int64_t>(page.ysize);
  for (int32_t i = 0; i < n; ++i) {
    if (d->min_x[i] < 0) d->min_x[i] = 0;
    // The maximum is the last pixel inside the box, hence W - 1 and not W.
    if (d->max_x[i] >= W) d->max_x[i] = static_cast<int32_t>(W - 1);
    if (d->min_y[i] < 0) d->min_y[i] = 0;
    if (d->max_y[i] >= H) d->max_y[i] = static_cast<int32_t>(H - 1);
  }
}

void TraceDocuments(const char* title, const McdDocuments* d, int32_t n) {
  if (GetDebugLevel() <= 1) return;
  MDBG(2, "", "\t", "\n [%s:%d] \n %s \n (*area_num): %d\n", MCD_FILE, __LINE__, title, n);
  for (int32_t i = 0; i < n; ++i)
    MDBG(2, "", "\t",
         "\n [%s:%d] \n *(*str_x+%d): %d\n *(*str_y+%d): %d\n *(*end_x+%d): %d\n *(*end_y+%d): %d\n"
         " *(*min_x+%d): %d\n *(*min_y+%d): %d\n *(*max_x+%d): %d\n *(*max_y+%d): %d\n *(*theta+%d): %f\n",
         MCD_FILE, __LINE__, i, d->str_x[i], i, d->str_y[i], i, d->end_x[i], i, d->end_y[i], i, d->min_x[i], i,
         d->min_y[i], i, d->max_x[i], i, d->max_y[i], i, d->theta[i]);
}

}  // namespace

void McdMergeAndTrim(const McdPage& page, McdDocuments* d, int32_t* n) {
  MergeSameDocuments(page, d, n);
  TraceDocuments("Find doc. that may be the same one! :", d, *n);
  if (*n >= 2) McdRemoveNested(d, n, d->str_x, d->str_y, d->end_x, d->end_y, RemoveMeasuredAndLabel);
  TraceDocuments("Find doc cantain to another 2 :", d, *n);
  ApplyAdjCrop(page, d, *n);
  RemoveSmall(page, d, n);
  ClampBoxes(page, d, *n);
}
