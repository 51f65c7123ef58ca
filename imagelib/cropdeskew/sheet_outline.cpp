// The sheet's outline on the sample: each side traced line by line, then its line.
#include "imagelib/cropdeskew/sheet_outline.h"

#include <algorithm>
#include <cmath>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/outline_levels.h"

namespace {

constexpr int32_t kRun = 2;             // sheet pixels in a row: the backing has ended
constexpr double kShadowWidth = 0.25;   // inches: the widest dark shadow the paper lies inside
constexpr double kFadeWidth = 0.3;      // inches a bright backing's shadow may fade over
constexpr double kBand = 2.0;           // pixels: points this close to a line support it
constexpr double kLeastShare = 0.05;    // of a side's points that a line needs
constexpr double kShadowCover = 0.7;    // of the lines along it a shadow alone must cover
constexpr double kShadowLength = 0.5;   // inches a shadow alone must run
constexpr double kSlack = 2.0;          // pixels past the neighbouring sides a point may lie
constexpr int32_t kRes = 100;           // sample pixels an inch
constexpr double kFitLength = 1.0;      // inches of an edge that tell its angle
constexpr double kFitResidual = 0.75;   // pixels: an edge straighter than this

// One side seen as lines across it: line i runs along the side (a column for the top and
// bottom, a row for the left and right), step j in from the image's side.
class SideView {
public:
    SideView(const SampleLuma& l, int side, int32_t first) : l_(l), side_(side), first_(first) {}
    bool rows() const { return side_ == kOutlineTop || side_ == kOutlineBottom; }
    int32_t lines() const { return rows() ? l_.width : l_.height; }
    int32_t depth() const { return rows() ? l_.height - first_ : l_.width; }
    int32_t x(int32_t i, int32_t j) const
    {
        return rows() ? i : side_ == kOutlineLeft ? j : l_.width - 1 - j;
    }
    int32_t y(int32_t i, int32_t j) const
    {
        return !rows() ? i : side_ == kOutlineTop ? first_ + j : l_.height - 1 - j;
    }
    int32_t v(int32_t i, int32_t j) const { return l_.pixels[int64_t(y(i, j)) * l_.step + x(i, j)]; }
    // Signed so that the outermost line has the least: y - x tan for the top, x + y tan
    // for the left, their negatives for the bottom and right.
    double offset(int32_t i, int32_t j, double tan) const
    {
        const double px = x(i, j), py = y(i, j);
        const double o = rows() ? py - px * tan : px + py * tan;
        return side_ == kOutlineTop || side_ == kOutlineLeft ? o : -o;
    }

private:
    const SampleLuma& l_;
    int side_;
    int32_t first_;
};

struct Point {
    int32_t i, j;
    double o;
};

// Finds on each line where the backing ends.
class LineTrace {
public:
    LineTrace(const SideView& view, const OutlineLevels& lv, bool skipLeadingSheet)
        : v_(view), lv_(lv), skip_(skipLeadingSheet), shadow_(int32_t(kShadowWidth * kRes + 0.5)),
          fade_(int32_t(kFadeWidth * kRes + 0.5))
    {
    }

    // The first step of line i that is no longer the backing (inside a shadow, the
    // paper's first step); false when the line shows none.
    bool find(int32_t i, Point* p) const
    {
        const int32_t D = v_.depth();
        int32_t j = 0;
        // The rows carried over from the strip before may end the sheet before: its paper
        // is passed to the backing below it.
        if (skip_)
            while (j < D && kind(i, j) != OutlineLevels::kBacking) ++j;
        const bool noBacking = !lv_.distinct();
        for (; j < D; ++j) {
            const OutlineLevels::Kind k = kind(i, j);
            if (k == OutlineLevels::kBacking) continue;
            if (k == OutlineLevels::kDark) {
                // A shadow lies between the backing and the paper: the paper starts where
                // the line comes back up to it. Dark for longer, it is the sheet's own dark
                // content at its edge.
                int32_t e = j;
                while (e < D && e - j <= shadow_ && !reachesPaper(i, e)) ++e;
                if (e - j <= shadow_ && e < D) {
                    if (paperRun(i, e, noBacking)) return take(i, e, p);
                    if (!noBacking && kind(i, e) == OutlineLevels::kBacking) {
                        j = e;  // a line down the backing
                        continue;
                    }
                }
                return take(i, j, p);
            }
            if (!sheetRun(i, j)) continue;
            // Beside a bright backing the sheet's shadow fades in from the backing's level:
            // where it goes on down to dark and back up to the paper, the paper starts
            // there.
            if (lv_.brightBacking(v_.x(i, j)) && above(i, j) && j + 1 < D && above(i, j + 1)) {
                int32_t e = j;
                while (e < D && e - j <= fade_ && kind(i, e) == OutlineLevels::kSheet) ++e;
                if (e < D && e - j <= fade_ && kind(i, e) == OutlineLevels::kDark) {
                    const int32_t valley = e;
                    while (e < D && e - valley <= shadow_ && kind(i, e) == OutlineLevels::kDark) ++e;
                    if (e - valley <= shadow_ && e < D && paperRun(i, e, false)) return take(i, e, p);
                }
            }
            return take(i, j, p);
        }
        return false;
    }

private:
    OutlineLevels::Kind kind(int32_t i, int32_t j) const { return lv_.kind(v_.x(i, j), v_.v(i, j)); }
    bool above(int32_t i, int32_t j) const { return lv_.abovePaper(v_.x(i, j), v_.v(i, j)); }
    bool reachesPaper(int32_t i, int32_t j) const
    {
        const int32_t x = v_.x(i, j), v = v_.v(i, j);
        return lv_.atPaper(x, v) || lv_.abovePaper(x, v);
    }
    // kRun steps from j that are the sheet (to the line's end, if that comes first).
    bool sheetRun(int32_t i, int32_t j) const
    {
        for (int32_t k = j; k < std::min(v_.depth(), j + kRun); ++k)
            if (kind(i, k) != OutlineLevels::kSheet) return false;
        return true;
    }
    // kRun steps from j that are the sheet (beside a backing not told from the paper,
    // at the paper's level).
    bool paperRun(int32_t i, int32_t j, bool noBacking) const
    {
        for (int32_t k = j; k < std::min(v_.depth(), j + kRun); ++k) {
            if (noBacking ? !lv_.atPaper(v_.x(i, k), v_.v(i, k)) : kind(i, k) != OutlineLevels::kSheet) return false;
        }
        return true;
    }
    static bool take(int32_t i, int32_t j, Point* p)
    {
        p->i = i, p->j = j;
        return true;
    }

    const SideView& v_;
    const OutlineLevels& lv_;
    bool skip_;
    int32_t shadow_, fade_;
};

// A side's line from its points.
struct SideLine {
    bool found = false, past = false;
    double o = 0;        // the outermost line's offset (SideView::offset)
    Point extreme{};     // the point it passes through
    int32_t from = 0, to = 0;  // the extent along the side of the points that support it
    int32_t first = 0, last = 0;  // those points, as indices of the sorted points
};

// The sums of a side's edge points for the angle they share: positions along the side
// (u) and across it (w, turned so that every side's slope is the sheet's tan).
struct EdgeSums {
    double n = 0, u = 0, w = 0, uu = 0, uw = 0, ww = 0;
    void add(double pu, double pw) { n += 1, u += pu, w += pw, uu += pu * pu, uw += pu * pw, ww += pw * pw; }
    double suu() const { return n ? uu - u * u / n : 0; }
    double suw() const { return n ? uw - u * w / n : 0; }
    double sww() const { return n ? ww - w * w / n : 0; }
};

// The outermost line under the angle that the points support: the first offset with
// kLeastShare of the points within kBand beyond it, carried further out over each pixel
// that still holds a few points (an edge whose points spread under a slightly wrong
// angle), but not to a lone stray point. Where the points come from shadows alone
// (`continuous`), the line must also run unbroken along the side: the tops of letters or
// of a row of boxes do not. The points come sorted by offset.
SideLine LineOf(const Point* pts, int32_t n, bool continuous)
{
    SideLine s;
    const int32_t need = std::max<int32_t>(3, int32_t(std::ceil(kLeastShare * n)));
    for (int32_t a = 0, e = 0; a < n; ++a) {
        while (e < n && pts[e].o <= pts[a].o + kBand) ++e;
        if (e - a < need) continue;
        int32_t from = pts[a].i, to = pts[a].i;
        for (int32_t k = a; k < e; ++k) from = std::min(from, pts[k].i), to = std::max(to, pts[k].i);
        if (continuous && (to - from < kShadowLength * kRes || e - a < kShadowCover * (to - from + 1))) continue;
        const int32_t few = std::max<int32_t>(2, need / 4);
        int32_t out = a;
        while (out > 0) {
            int32_t m = out;
            while (m > 0 && pts[m - 1].o >= pts[out].o - 1.0) --m;
            if (out - m < few) break;
            out = m;
        }
        s.found = true;
        s.o = pts[out].o, s.extreme = pts[out];
        s.past = s.extreme.j == 0;
        s.first = out, s.last = e - 1;
        s.from = from, s.to = to;
        for (int32_t k = out; k < a; ++k) s.from = std::min(s.from, pts[k].i), s.to = std::max(s.to, pts[k].i);
        return s;
    }
    return s;
}

class Outline {
public:
    Outline(const OutlineRequest& r, const OutlineLevels& lv) : r_(r), lv_(lv), points_("pOutlinePoints") {}

    int run(SheetOutline* out)
    {
        const int32_t W = r_.luma.width, H = r_.luma.height;
        if (!points_.allocate(uint64_t(2) * uint64_t(W + H))) return kCdcNoMemory;
        const int32_t first = std::clamp(r_.firstRow, 0, H - 1);
        // Every line first; then each side again over the lines between its neighbours.
        for (int pass = 0; pass < 2; ++pass) {
            SideLine next[4];
            for (int s = 0; s < 4; ++s) next[s] = side(s, first, pass ? lines_ : nullptr, pass ? &edges_[s] : nullptr);
            std::copy(next, next + 4, lines_);
        }
        // Beside a backing not told from the paper, a shadow along one side only is seen
        // from the opposite side too, the paper beyond it: two sides that leave no sheet
        // between them show neither.
        for (int s = 0; s < 2 && !lv_.distinct(); ++s) {
            SideLine& a = lines_[s == 0 ? kOutlineTop : kOutlineLeft];
            SideLine& b = lines_[s == 0 ? kOutlineBottom : kOutlineRight];
            if (a.found && b.found && -b.o - a.o < kShadowLength * kRes) a.found = b.found = false;
        }
        traceAngle(out);
        out->paper = lv_.paper(), out->backing = lv_.backing();
        for (int s = 0; s < 4; ++s) {
            const SideLine& l = lines_[s];
            // Beside a backing within noise of the paper, a side that shows no shadow
            // along it is the image's border: the sheet may go on past it.
            const bool border = !l.found && !lv_.distinct();
            out->seen[s] = l.found || border;
            out->past[s] = l.past || border;
            const SideView view(r_.luma, s, first);
            out->line[s] = s == kOutlineTop || s == kOutlineLeft ? l.o : -l.o;
            out->x[s] = view.x(l.extreme.i, l.extreme.j), out->y[s] = view.y(l.extreme.i, l.extreme.j);
            out->from[s] = l.from, out->to[s] = l.to;
            if (border) {
                const bool rows = s == kOutlineTop || s == kOutlineBottom;
                out->from[s] = rows ? 0 : first, out->to[s] = rows ? W - 1 : H - 1;
                const int32_t i = (out->from[s] + out->to[s]) / 2;
                out->x[s] = view.x(i, 0), out->y[s] = view.y(i, 0);
                out->line[s] = rows ? out->y[s] - out->x[s] * r_.tan : out->x[s] + out->y[s] * r_.tan;
            }
        }
        return 1;
    }

private:
    // The angle the traced edges share, from the points on each side's line that lie
    // inside the image (a side the sheet runs past shows the image's border, not the
    // sheet's edge): the slope fitted to all at once, each side about its own mean.
    void traceAngle(SheetOutline* out) const
    {
        EdgeSums all;
        double longest = 0;
        for (int s = 0; s < 4; ++s) {
            const EdgeSums& e = edges_[s];
            if (!lines_[s].found || lines_[s].past || e.n < kFitLength * kRes / 4) continue;
            all.n += e.n, all.uu += e.suu(), all.uw += e.suw(), all.ww += e.sww();
            longest = std::max(longest, std::sqrt(12 * e.suu() / e.n));
        }
        if (longest < kFitLength * kRes || all.uu <= 0) return;
        const double slope = all.uw / all.uu;
        const double residual = std::max(0.0, all.ww - slope * all.uw) / all.n;
        if (std::sqrt(residual) > kFitResidual) return;
        // The sheet's tan is the slope of y - x tan = c along the top: tan(-angle).
        out->angleTraced = true;
        out->angle = -std::atan(slope) * 57.2957805;
    }

    // Side s traced over its lines (those between the neighbouring sides' lines when
    // `within` is given) and its line found; with `edge`, the sums of the points on it
    // that lie inside the image.
    SideLine side(int s, int32_t first, const SideLine* within, EdgeSums* edge)
    {
        const SideView view(r_.luma, s, first);
        const bool top = s == kOutlineTop;
        const LineTrace trace(view, lv_, top && !r_.firstRowIsBorder);
        // The left and right run down from the top's first row, or over the rows carried
        // over too when those may hold another sheet (the top's line then bounds them).
        const int32_t i0 = view.rows() || !r_.firstRowIsBorder ? 0 : first;
        int32_t n = 0;
        for (int32_t i = i0; i < view.lines(); ++i) {
            Point p;
            if (!trace.find(i, &p)) continue;
            p.o = view.offset(p.i, p.j, r_.tan);
            if (within && !between(s, view.x(p.i, p.j), view.y(p.i, p.j), within)) continue;
            points_.p[n++] = p;
        }
        std::sort(points_.p, points_.p + n, [](const Point& a, const Point& b) { return a.o < b.o; });
        const SideLine line = LineOf(points_.p, n, !lv_.distinct());
        if (edge && line.found) {
            *edge = {};
            for (int32_t k = line.first; k <= line.last; ++k) {
                const Point& p = points_.p[k];
                if (p.j == 0) continue;
                const double x = view.x(p.i, p.j), y = view.y(p.i, p.j);
                // Along the top and bottom y = c + x tan; along the sides x = c - y tan.
                view.rows() ? edge->add(x, y) : edge->add(y, -x);
            }
        }
        return line;
    }

    // Whether (x, y) lies between the lines of the sides beside side s.
    bool between(int s, int32_t x, int32_t y, const SideLine* l) const
    {
        const bool rows = s == kOutlineTop || s == kOutlineBottom;
        const int lo = rows ? kOutlineLeft : kOutlineTop, hi = rows ? kOutlineRight : kOutlineBottom;
        const double u = rows ? x + y * r_.tan : y - x * r_.tan;
        if (l[lo].found && u < l[lo].o - kSlack) return false;
        if (l[hi].found && u > -l[hi].o + kSlack) return false;
        return true;
    }

    const OutlineRequest& r_;
    const OutlineLevels& lv_;
    CdcWorkBuffer<Point> points_;
    SideLine lines_[4];
    EdgeSums edges_[4];
};

}  // namespace

int cdcTraceSheetOutline(const OutlineRequest& r, SheetOutline* out)
{
    if (!out || !r.luma.pixels || r.luma.width < 1 || r.luma.height < 1 || r.luma.step < r.luma.width)
        return kCdcWrongParameters;
    *out = SheetOutline{};
    OutlineLevels levels(r);
    const int rc = levels.measure();
    if (rc <= 0) return rc;
    return Outline(r, levels).run(out);
}
