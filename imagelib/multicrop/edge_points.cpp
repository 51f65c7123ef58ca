// Extreme points, stretch choice, sampling and fit of a document's four edge lines, and
// the mapping of the points onto the page.
#include <algorithm>
#include <cmath>

#include "imagelib/multicrop/edge_state.h"
#include "imagelib/multicrop/edge_trace.h"
#include "imagelib/multicrop/least_square.h"
#include "imagelib/multicrop/mcd_log.h"

namespace {

constexpr int32_t kLong = 40;  // a stretch longer than this is sampled

// Tells document pixels from the rest of the label image. With any set, every value but 255
// counts; otherwise just the document's own label does, so a neighbour reaching into the box is
// passed over. Coordinates are not checked here: the caller has to keep the box inside the image.
struct LabelView {
  const uint8_t* img;
  int32_t W;
  int32_t label;
  bool any;  // single document: every labelled pixel counts
  bool Doc(int32_t x, int32_t y) const {
    const uint8_t v = img[static_cast<int64_t>(y) * W + x];
    return any ? v != 255 : v == label;
  }
};

// First document pixel along a row (x from a toward b) or column; false when none.
bool FirstInRow(const LabelView& v, int32_t y, int32_t a, int32_t b, int32_t* x) {
  const int32_t d = a <= b ? 1 : -1;
  for (int32_t c = a; c != b + d; c += d)
    if (v.Doc(c, y)) return *x = c, true;
  return false;
}
bool FirstInColumn(const LabelView& v, int32_t x, int32_t a, int32_t b, int32_t* y) {
  const int32_t d = a <= b ? 1 : -1;
  for (int32_t r = a; r != b + d; r += d)
    if (v.Doc(x, r)) return *y = r, true;
  return false;
}

struct Search {
  bool rows;
  bool forward;     // lines taken from T / L
  bool fromStart;   // within a line from L / T
};

// Walks from one side of the box toward mid, which is left out, and takes the first document pixel
// of the first line that has one. Rows 10 to 12 give mid 11, so one row is searched from each
// side; rows 10 to 11 give mid 10, the forward search has no line, and the measurement fails.
bool FindPoint(const LabelView& v, const McdEdgeState& s, int32_t mid, Search q, int32_t* px,
               int32_t* py) {
  const int32_t first = q.rows ? (q.forward ? s.T : s.B) : (q.forward ? s.L : s.R);
  for (int32_t line = first; q.forward ? line < mid : line > mid; line += q.forward ? 1 : -1) {
    if (q.rows) {
      if (FirstInRow(v, line, q.fromStart ? s.L : s.R, q.fromStart ? s.R : s.L, px)) return *py = line, true;
    } else if (FirstInColumn(v, line, q.fromStart ? s.T : s.B, q.fromStart ? s.B : s.T, py)) {
      return *px = line, true;
    }
  }
  return false;
}

struct Samples {
  int32_t x[35] = {};
  int32_t y[35] = {};
  int32_t n = 0;
};

// Lines laid from lo to hi across a stretch of the given extent; each scanned over the box.
void SampleLines(const LabelView& v, const McdEdgeState& s, bool rows, int32_t lo, int32_t hi,
                 int32_t extent, bool fromStart, int32_t limit, Samples* out) {
  // Lines are 5% of the stretch apart, and as much is kept free at both ends. An extent of 59
  // gives step 2 and offsets 2, 4 .. 56, which is 28 lines; with a limit of 22, sampling stops at
  // offset 44 if every line hits.
  const int32_t step = static_cast<int32_t>(0.05 * extent);
  for (int32_t line = lo + step; line < hi - step && out->n < limit; line += std::max(step, 1)) {
    int32_t hit;
    if (rows ? FirstInRow(v, line, fromStart ? s.L : s.R, fromStart ? s.R : s.L, &hit)
             : FirstInColumn(v, line, fromStart ? s.T : s.B, fromStart ? s.B : s.T, &hit)) {
      out->x[out->n] = rows ? hit : line;
      out->y[out->n++] = rows ? line : hit;
    }
  }
}

struct Choice {
  int flag;
  bool rows;
  bool sampled;
};

bool Long(int32_t a) { return a > kLong; }

// Picks the stretch that stands for one edge, going clockwise from the top: the slanted run before
// the flat one, the flat one, then the slanted run after it. The longer of a slanted run's height
// and width decides between rows and columns, so that more lines cross it. carry tells the next
// edge that its leading run is already used: if ew[3] = 60 is the first long extent, edge 0 takes
// flag 3 and edge 1 starts at ew[5].
Choice ChooseStretch(int edge, const int32_t* ew, bool* carry) {
  const bool prevTaken = *carry;
  *carry = false;
  switch (edge) {
    case 0:
      if (Long(ew[0]) || Long(ew[1])) return ew[0] > ew[1] ? Choice{0, true, true} : Choice{1, false, true};
      if (Long(ew[2])) return {2, false, true};
      if (Long(ew[3]) || Long(ew[4])) return *carry = true, Choice{3, !(ew[3] > ew[4]), true};
      break;
    case 1:
      if (!prevTaken && (Long(ew[3]) || Long(ew[4]))) return {3, ew[3] < ew[4], true};
      if (Long(ew[5])) return {4, true, true};
      if (Long(ew[6]) || Long(ew[7]))
        return *carry = true, ew[6] > ew[7] ? Choice{5, true, true} : Choice{6, false, true};
      break;
    case 2:
      if (!prevTaken && (Long(ew[6]) || Long(ew[7]))) return ew[6] >= ew[7] ? Choice{5, true, true} : Choice{6, false, true};
      if (Long(ew[8])) return {7, false, true};
      if (Long(ew[9]) || Long(ew[10])) return *carry = true, Choice{8, !(ew[9] > ew[10]), true};
      break;
    default:
      if (!prevTaken && (Long(ew[9]) || Long(ew[10]))) return {8, ew[9] < ew[10], true};
      if (Long(ew[11])) return {9, true, true};
      if (Long(ew[0]) || Long(ew[1])) return ew[0] > ew[1] ? Choice{0, true, true} : Choice{1, false, true};
      break;
  }
  return {0, true, false};
}

void SampleStretch(const LabelView& v, const McdEdgeState& s, const int32_t* ew, Choice c,
                   int32_t limit, Samples* out) {
  // Each scan starts from the box side that the stretch faces, so the first hit is on the
  // document's outline: flag 3, at the upper right, scans rows from the right and columns from the
  // top.
  switch (c.flag) {
    case 0: SampleLines(v, s, true, s.T, s.pt2_y[3], ew[0], true, limit, out); break;
    case 1: SampleLines(v, s, false, s.L, s.pt_x[0], ew[1], true, limit, out); break;
    case 2: SampleLines(v, s, false, s.pt_x[0], s.pt2_x[0], ew[2], true, limit, out); break;
    case 3:
      if (c.rows) SampleLines(v, s, true, s.T, s.pt_y[1], ew[4], false, limit, out);
      else SampleLines(v, s, false, s.pt2_x[0], s.R, ew[3], true, limit, out);
      break;
    case 4: SampleLines(v, s, true, s.pt_y[1], s.pt2_y[1], ew[5], false, limit, out); break;
    case 5: SampleLines(v, s, true, s.pt2_y[1], s.B, ew[6], false, limit, out); break;
    case 6: SampleLines(v, s, false, s.pt_x[2], s.R, ew[7], false, limit, out); break;
    case 7: SampleLines(v, s, false, s.pt2_x[2], s.pt_x[2], ew[8], false, limit, out); break;
    case 8:
      if (c.rows) SampleLines(v, s, true, s.pt_y[3], s.B, ew[10], true, limit, out);
      else SampleLines(v, s, false, s.L, s.pt2_x[2], ew[9], false, limit, out);
      break;
    default: SampleLines(v, s, true, s.pt2_y[3], s.pt_y[3], ew[11], true, limit, out); break;
  }
}

// The extreme points bounding each stretch: first end, last end.
void EndsOf(int flag, McdEdgeState* s, int32_t** e) {
  int32_t* px = s->pt_x;
  int32_t* py = s->pt_y;
  int32_t* qx = s->pt2_x;
  int32_t* qy = s->pt2_y;
  struct Ref {
    int32_t *fx, *fy, *lx, *ly;
  };
  const Ref refs[10] = {
      {&px[0], &py[0], &qx[3], &qy[3]}, {&qx[3], &qy[3], &px[0], &py[0]},
      {&px[0], &py[0], &qx[0], &qy[0]}, {&qx[0], &qy[0], &px[1], &py[1]},
      {&px[1], &py[1], &qx[1], &qy[1]}, {&qx[1], &qy[1], &px[2], &py[2]},
      {&px[2], &py[2], &qx[1], &qy[1]}, {&qx[2], &qy[2], &px[2], &py[2]},
      {&px[3], &py[3], &qx[2], &qy[2]}, {&qx[3], &qy[3], &px[3], &py[3]}};
  e[0] = refs[flag].fx;
  e[1] = refs[flag].fy;
  e[2] = refs[flag].lx;
  e[3] = refs[flag].ly;
}

int32_t ToPage(int32_t v, double reduce, double ratio, uint64_t size) {
  // The cut margin is added before scaling: v = 10, reduce = 4 and ratio = 2.5 give 35, and a page
  // of 30 pixels limits that to 29. size must be at least 1, or the bounds of clamp cross.
  const int64_t p = static_cast<int64_t>((v + reduce) * ratio);
  return static_cast<int32_t>(std::clamp<int64_t>(p, 0, static_cast<int64_t>(size) - 1));
}

// Refinement of a mapped point against the dark background of the page.
struct Refiner {
  const uint8_t* g;
  int64_t W, H;
  int32_t mmx, mmy;

  // There is no bounds check here: RefinePoint must leave room in the window for the predecessor
  // and the inward neighbour.
  int At(int64_t x, int64_t y) const { return g[y * W + x]; }
  // A low value still counts as document when it jumps by more than 36 from its predecessor: 45
  // after 5 is not dark, 45 after 20 is.
  static bool Dark(int v, int pred) { return v <= 50 && v - pred <= 36; }

  // rows: lines are rows. lineDir / pixDir: +1 from the low end, -1 from the high end.
  // (ix, iy): offset of the inward neighbour. Six document positions in a row confirm the
  // edge; the point is the first of them, where the document starts (the sixth lies five
  // pixels inside and pulled every line placed through it inward).
  bool Run(bool rows, int64_t x0, int64_t x1, int64_t y0, int64_t y1, int lineDir, int pixDir,
           int ix, int iy, int32_t* X, int32_t* Y) const {
    const int64_t l0 = rows ? y0 : x0, l1 = rows ? y1 : x1, p0 = rows ? x0 : y0, p1 = rows ? x1 : y1;
    for (int64_t line = lineDir > 0 ? l0 : l1; lineDir > 0 ? line < l1 : line > l0; line += lineDir) {
      int run = 0;
      for (int64_t p = pixDir > 0 ? p0 : p1; pixDir > 0 ? p < p1 : p > p0; p += pixDir) {
        const int64_t x = rows ? p : line, y = rows ? line : p;
        const int64_t qx = rows ? x - pixDir : x, qy = rows ? y : y - pixDir;  // predecessor
        // A position counts as document only if the pixel and its inward neighbour are both not
        // dark, so a bright mark one line thick on a dark ground cannot confirm an edge.
        const bool dark = Dark(At(x, y), At(qx, qy)) ||
                          Dark(At(x + ix, y + iy), At(qx + ix, qy + iy));
        run = dark ? 0 : run + 1;
        if (run > 5) {
          const int64_t start = p - 5 * pixDir;
          *X = static_cast<int32_t>(rows ? start : x);
          *Y = static_cast<int32_t>(rows ? y : start);
          return true;
        }
      }
    }
    return false;
  }

  // Bottom-left point: counts per row without resets; ends on a row that is full enough
  // or clearly longer than the row below.
  void CountRows(int64_t x0, int64_t x1, int64_t y0, int64_t y1, int32_t limit, int32_t* X,
                 int32_t* Y) const {
    int prev = 0;
    for (int64_t y = y1; y > y0; --y) {
      int count = 0;
      int64_t first = -1;
      for (int64_t x = x0; x < x1; ++x) {
        if (Dark(At(x, y), At(x - 1, y)) || Dark(At(x, y - 1), At(x - 1, y - 1))) continue;
        if (count++ == 0) first = x;
      }
      // With limit 9, counts of 4 and then 7 end the search, 4 and then 6 do not. The test of prev
      // keeps the first filled row after an empty one from passing as a jump. If no row qualifies,
      // the point stays as mapped.
      if (count > 0 && (count >= limit || (prev != 0 && count > prev + 2))) {
        *X = static_cast<int32_t>(first);
        *Y = static_cast<int32_t>(y);
        return;
      }
      prev = count;
    }
  }
};

void RefinePoint(const Refiner& r, int which, uint16_t resX, int32_t* X, int32_t* Y) {
  const int64_t W = r.W, H = r.H;
  const bool rows = which == 0 || which == 1 || which == 4 || which == 5;
  int64_t x0, x1, y0, y1;
  if (rows) {
    // Scans along rows look one pixel back in x, so one column stays free at either page border.
    // The inward neighbour needs no such margin in y, because the loops leave out the far end of
    // the window. For columns the roles of x and y swap.
    x0 = std::max<int64_t>(*X - r.mmx, 1);
    x1 = *X + r.mmx >= W - 1 ? W - 2 : *X + r.mmx;
    y0 = std::max<int64_t>(*Y - r.mmy, 0);
    y1 = std::min<int64_t>(*Y + r.mmy, H - 1);
  } else {
    x0 = std::max<int64_t>(*X - r.mmx, 0);
    x1 = std::min<int64_t>(*X + r.mmx, W - 1);
    y0 = std::max<int64_t>(*Y - r.mmy, 1);
    y1 = *Y + r.mmy >= H - 1 ? H - 2 : *Y + r.mmy;
  }
  // Order pt[0], pt2[0], pt[1], pt2[1], pt[2], pt2[2], pt[3], pt2[3].
  switch (which) {
    case 0: r.Run(true, x0, x1, y0, y1, 1, 1, 0, 1, X, Y); break;
    case 1: r.Run(true, x0, x1, y0, y1, 1, -1, 0, 1, X, Y); break;
    case 2: r.Run(false, x0, x1, y0, y1, -1, 1, -1, 0, X, Y); break;
    case 3: r.Run(false, x0, x1, y0, y1, -1, -1, -1, 0, X, Y); break;
    case 4: r.Run(true, x0, x1, y0, y1, -1, -1, 0, -1, X, Y); break;
    case 5: r.CountRows(x0, x1, y0, y1, 3 * resX / 100, X, Y); break;
    case 6: r.Run(false, x0, x1, y0, y1, 1, -1, 1, 0, X, Y); break;
    default: r.Run(false, x0, x1, y0, y1, 1, 1, 1, 0, X, Y); break;
  }
}

void MapPoint(const McdPage& page, const Refiner& r, int32_t W, int32_t H, int which,
              int32_t* x, int32_t* y) {
  int32_t lx = *x, ly = *y;
  // A point at the label image's border may continue into the cut strip.
  if (lx <= 2) lx -= static_cast<int32_t>(page.reduce_left);
  // ToPage adds the margin back, so taking it off here sends the point to the page's own border: y
  // = 1 with reduce_top = 4 and ratio 2.5 maps to 2 instead of 12.
  if (ly <= 2) ly -= static_cast<int32_t>(page.reduce_top);
  if (lx >= W - 3) lx += static_cast<int32_t>(page.reduce_right);
  if (ly >= H - 3) ly += static_cast<int32_t>(page.reduce_bottom);
  *x = ToPage(lx, page.reduce_left, page.ScaleRatio_X, page.xsize);
  *y = ToPage(ly, page.reduce_top, page.ScaleRatio_Y, page.ysize);
  RefinePoint(r, which, page.resolution_X, x, y);
}

}  // namespace

// Fills s with the eight extreme points, the four fitted lines, their angles and the slope
// products. Lines are fitted in label-image pixels; the points are then overwritten with page
// coordinates while slopes and intercepts stay as fitted, so the fitting cannot move below the
// mapping. When a point is missing, failure gets its message and the points found so far remain in
// s.
bool McdEdgePoints(const uint8_t* label_image, int32_t W, int32_t H, const McdPage& page,
                   int32_t label, uint8_t single_doc, McdEdgeState* s, const char** failure) {
  const LabelView v{label_image, W, label, single_doc != 0};
  const int32_t midY = static_cast<int32_t>((s->B - s->T) * 0.5 + s->T);
  const int32_t midX = static_cast<int32_t>((s->R - s->L) * 0.5 + s->L);
  struct Find {
    int32_t *x, *y;
    int32_t mid;
    Search q;
    const char* message;
  };
  // Points with the same index belong to the same side of the box: 0 top (left, right), 1 right
  // (upper, lower), 2 bottom (right, left), 3 left (lower, upper), with pt named first and pt2
  // second.
  const Find finds[8] = {
      {&s->pt_x[0], &s->pt_y[0], midY, {true, true, true}, "Didn't find out pt_x[0] point!"},
      {&s->pt2_x[0], &s->pt2_y[0], midY, {true, true, false}, "Didn't find out pt2_x[0] point!"},
      {&s->pt_x[1], &s->pt_y[1], midX, {false, false, true}, "Didn't find out pt_x[1] point!"},
      {&s->pt2_x[1], &s->pt2_y[1], midX, {false, false, false}, "Didn't find out pt2_x[1] point!"},
      {&s->pt_x[2], &s->pt_y[2], midY, {true, false, false}, "Didn't find out pt_x[2] point!"},
      {&s->pt2_x[2], &s->pt2_y[2], midY, {true, false, true}, "Didn't find out pt2_x[2] point!"},
      {&s->pt_x[3], &s->pt_y[3], midX, {false, true, false}, "Didn't find out pt_x[3] point!"},
      {&s->pt2_x[3], &s->pt2_y[3], midX, {false, true, true}, "Didn't find out pt2_x[3] point!"}};
  for (const Find& f : finds)
    if (!FindPoint(v, *s, f.mid, f.q, f.x, f.y)) return *failure = f.message, false;
  McdTracePoints(*s, "", MCD_FILE, __LINE__);

  // Extents run clockwise from the upper left: a slanted run gives two, a height and a width, and
  // a flat side one. For an upright filled rectangle the slanted ones are 0, which leaves ew[2],
  // ew[5], ew[8] and ew[11].
  const int32_t ew[12] = {s->pt2_y[3] - s->T, s->pt_x[0] - s->L, s->pt2_x[0] - s->pt_x[0],
                          s->R - s->pt2_x[0], s->pt_y[1] - s->T, s->pt2_y[1] - s->pt_y[1],
                          s->B - s->pt2_y[1], s->R - s->pt_x[2], s->pt_x[2] - s->pt2_x[2],
                          s->pt2_x[2] - s->L, s->B - s->pt_y[3], s->pt_y[3] - s->pt2_y[3]};
  McdTraceStretches(ew, MCD_FILE, __LINE__);
  bool carry = false;
  for (int k = 0; k < 4; ++k) {
    const Choice c = ChooseStretch(k, ew, &carry);
    if (k == 3) carry = false;
    Samples samples;
    if (c.sampled) SampleStretch(v, *s, ew, c, k == 0 && c.flag == 0 ? 35 : 22, &samples);
    MDBG(3, "", "\t\t", "\n  [%s:%d]  \n  flag_pt : %d\n", MCD_FILE, __LINE__, c.flag);
    int32_t* e[4];
    EndsOf(c.flag, s, e);
    s->slope[k] = MCDLeastSquare(samples.x, samples.y, samples.n, &s->intercept[k], &s->error[k],
                                 e[0], e[1], e[2], e[3]);
  }

  const Refiner r{page.gray_image, static_cast<int64_t>(page.xsize), static_cast<int64_t>(page.ysize),
                  McdMillimetre(page.resolution_X), McdMillimetre(page.resolution_Y)};
  int32_t* xs[8] = {&s->pt_x[0], &s->pt2_x[0], &s->pt_x[1], &s->pt2_x[1],
                    &s->pt_x[2], &s->pt2_x[2], &s->pt_x[3], &s->pt2_x[3]};
  int32_t* ys[8] = {&s->pt_y[0], &s->pt2_y[0], &s->pt_y[1], &s->pt2_y[1],
                    &s->pt_y[2], &s->pt2_y[2], &s->pt_y[3], &s->pt2_y[3]};
  for (int p = 0; p < 8; ++p) MapPoint(page, r, W, H, p, xs[p], ys[p]);
  McdTracePoints(*s, "  coordinate based on raw_image:  \n", MCD_FILE, __LINE__);

  for (int k = 0; k < 4; ++k) {
    double t = std::atan(-s->slope[k]);
    // A quarter turn folds the angle into -45 to 45 degrees, so perpendicular edges report the
    // same skew: slope 0.02 gives -0.02 directly, and slope -50 gives 1.5508 - 1.5708 = -0.02.
    if (t > 0.7853981633974483) t -= 1.5707963267948966;
    else if (t < -0.7853981633974483) t += 1.5707963267948966;
    s->theta[k] = std::fabs(t) < 0.001 ? 0.0 : t;
  }
  for (int k = 0; k < 4; ++k) {
    const double a = s->slope[k], b = s->slope[(k + 1) % 4];
    // Perpendicular neighbours have slopes whose product is -1, as with 0.02 and -50. A vertical
    // line carries a fixed marker slope, and its product with a slope near 0 says nothing, so that
    // pair is set to -1 directly. Edge 3 is paired with edge 0.
    const bool right = (a == kMcdVertical && std::fabs(b) < 0.006) || (b == kMcdVertical && std::fabs(a) < 0.006);
    s->multi[k] = right ? -1.0 : a * b;
  }
  McdTraceEdgeFits(*s, MCD_FILE, __LINE__);
  return true;
}
