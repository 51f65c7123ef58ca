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
constexpr double kHalfStep = 0.05;      // degrees: half the step the angle is measured in
constexpr double kWidestSkew = 3.5;     // degrees a sheet may lie turned by
constexpr double kAgree = 0.1;          // degrees two edges' slopes may differ by at least
constexpr double kBent = 0.5;           // pixels: an edge's points further off its line bend
constexpr double kBentOver = 0.1;       // pixels: of two, one whose points lie this much further off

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

// One side of the source image seen as lines across it, in a band about where the
// sample's line put the sheet's edge: line i is a source column (top, bottom) or row
// (left, right), step j in from the band's outer end. Each step is the mean of three
// neighbouring lines (the source's noise is the sample's unaveraged), judged by the
// levels of its sample column.
class SourceView {
public:
    SourceView(const OutlineSource& src, int side, int32_t sampleWidth) : s_(src), side_(side), W_(sampleWidth) {}
    bool rows() const { return side_ == kOutlineTop || side_ == kOutlineBottom; }
    int32_t lines() const { return rows() ? s_.width : s_.height; }
    // The band of line i: `outer` the source position (row or column) where it starts
    // outside the edge, `length` steps inward; clipped to the image.
    void band(double outer, int32_t length)
    {
        const int32_t across = rows() ? s_.height : s_.width;
        const int32_t inward = side_ == kOutlineTop || side_ == kOutlineLeft ? 1 : -1;
        start_ = int32_t(std::floor(outer)), depth_ = length;
        if (inward > 0 && start_ < 0) depth_ += start_, start_ = 0;
        if (inward < 0 && start_ > across - 1) depth_ -= start_ - (across - 1), start_ = across - 1;
        const int32_t room = inward > 0 ? across - start_ : start_ + 1;
        depth_ = std::max(0, std::min(depth_, room));
    }
    int32_t depth() const { return depth_; }
    bool outerFirst() const { return side_ == kOutlineTop || side_ == kOutlineLeft; }
    // Source position of step j across the side.
    int32_t at(int32_t j) const { return side_ == kOutlineTop || side_ == kOutlineLeft ? start_ + j : start_ - j; }
    int32_t sx(int32_t i, int32_t j) const { return rows() ? i : at(j); }
    int32_t sy(int32_t i, int32_t j) const { return rows() ? at(j) : i; }
    int32_t x(int32_t i, int32_t j) const
    {
        return std::clamp(int32_t(sx(i, j) / s_.scaleX), 0, W_ - 1);
    }
    int32_t v(int32_t i, int32_t j) const
    {
        int32_t sum = 0, n = 0;
        for (int32_t k = std::max(0, i - 1); k <= std::min(lines() - 1, i + 1); ++k, ++n) {
            const int32_t px = rows() ? k : at(j), py = rows() ? at(j) : k;
            sum += s_.layout.lumaRounded(s_.pixels + int64_t(py) * s_.bytesPerLine + int64_t(px) * s_.layout.channels);
        }
        return (sum + n / 2) / n;
    }

private:
    const OutlineSource& s_;
    int side_;
    int32_t W_;
    int32_t start_ = 0, depth_ = 0;
};

// Finds on each line where the backing ends. `perInch` steps of the view make an inch.
template <class View>
class LineTrace {
public:
    // `band`: the lines start in a band outside the sample's edge, not at the image's
    // side: dark already at its start is a shadow the sample passed.
    LineTrace(const View& view, const OutlineLevels& lv, bool skipLeadingSheet, double perInch, bool band = false)
        : v_(view), lv_(lv), skip_(skipLeadingSheet), band_(band),
          run_(std::max(kRun, int32_t(kRun * perInch / kRes + 0.5) / 2)),
          shadow_(int32_t(kShadowWidth * perInch + 0.5)), fade_(int32_t(kFadeWidth * perInch + 0.5))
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
            if (k == OutlineLevels::kDark && !noBacking && !lv_.brightBacking(v_.x(i, j)) && !fades(i, j)) {
                // Darker than a backing that is darker than the paper, straight off it: the
                // sheet's own dark content at its edge (a shadow line there, a pixel or two
                // of it, may stay), unless the backing comes back right after it (a line
                // down the backing).
                int32_t e = j;
                while (e < D && e - j <= run_ && kind(i, e) == OutlineLevels::kDark) ++e;
                if (e < D && e - j <= run_ && kind(i, e) == OutlineLevels::kBacking) {
                    j = e;
                    continue;
                }
                return take(i, j, p);
            }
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
    // Whether the line comes down to dark at j over a fade from the backing's level (the
    // shadow a sheet casts on a light backing) rather than in a step.
    bool fades(int32_t i, int32_t j) const
    {
        if (j < 2) return band_;
        const int32_t x = v_.x(i, j - 1), below = lv_.backingLevel(x) - lv_.backingNoise();
        return v_.v(i, j - 1) < below && v_.v(i, j - 2) < lv_.backingLevel(x);
    }
    bool reachesPaper(int32_t i, int32_t j) const
    {
        const int32_t x = v_.x(i, j), v = v_.v(i, j);
        return lv_.atPaper(x, v) || lv_.abovePaper(x, v);
    }
    // run_ steps from j that are the sheet (to the line's end, if that comes first).
    bool sheetRun(int32_t i, int32_t j) const
    {
        for (int32_t k = j; k < std::min(v_.depth(), j + run_); ++k)
            if (kind(i, k) != OutlineLevels::kSheet) return false;
        return true;
    }
    // run_ steps from j that are the sheet (beside a backing not told from the paper,
    // at the paper's level).
    bool paperRun(int32_t i, int32_t j, bool noBacking) const
    {
        for (int32_t k = j; k < std::min(v_.depth(), j + run_); ++k) {
            if (noBacking ? !lv_.atPaper(v_.x(i, k), v_.v(i, k)) : kind(i, k) != OutlineLevels::kSheet) return false;
        }
        return true;
    }
    static bool take(int32_t i, int32_t j, Point* p)
    {
        p->i = i, p->j = j;
        return true;
    }

    const View& v_;
    const OutlineLevels& lv_;
    bool skip_, band_;
    int32_t run_, shadow_, fade_;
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
    Outline(const OutlineRequest& r, const OutlineLevels& lv, const OutlineSource* source)
        : r_(r), lv_(lv), src_(source && source->pixels && source->width > 0 && source->height > 0 ? source : nullptr),
          points_("pOutlinePoints")
    {
    }

    int run(SheetOutline* out)
    {
        const int32_t W = r_.luma.width, H = r_.luma.height;
        const int64_t lines = src_ ? std::max<int64_t>(W + H, int64_t(src_->width) + src_->height) : W + H;
        if (!points_.allocate(uint64_t(2) * uint64_t(lines))) return kCdcNoMemory;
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
            // Where only shadows show the sheet, or a striped backing's level changes
            // within a sample column, the source's own profiles place the edge.
            if (src_ && l.found && !l.past && lv_.apartEverywhere() && !r_.stripedBacking) place(s, out);
        }
        return 1;
    }

private:
    // Side s on the source: its lines across the side within the extent its sample
    // points cover, each traced in a band of two sample steps each way about the
    // sample's line (the sample's first pixel of the sheet may be a step inside the
    // edge, whose pixel the backing shared), and the outermost line their points support.
    void place(int s, SheetOutline* out)
    {
        const OutlineSource& src = *src_;
        SourceView view(src, s, r_.luma.width);
        const bool rows = view.rows(), outerFirst = s == kOutlineTop || s == kOutlineLeft;
        const double across = rows ? src.scaleY : src.scaleX;
        // The line's slope in source pixels: rows move tan per column, columns -tan per row.
        const double slope = rows ? r_.tan * src.scaleY / src.scaleX : -r_.tan * src.scaleX / src.scaleY;
        // Source positions along the side that the sample's points cover.
        const double sampleFrom = out->from[s], sampleTo = out->to[s] + 1;
        const double top = src.sampleTop;
        const int32_t i0 = std::max(0, int32_t(rows ? sampleFrom * src.scaleX : (sampleFrom - top) * src.scaleY));
        const int32_t i1 = std::min(view.lines(), int32_t(std::ceil(rows ? sampleTo * src.scaleX : (sampleTo - top) * src.scaleY)));
        const double line = out->line[s];
        const LineTrace<SourceView> trace(view, lv_, false, kRes * across, true);
        int32_t n = 0;
        for (int32_t i = i0; i < i1; ++i) {
            // The sample's edge at this line (its outer side), in source pixels across.
            const double u = rows ? (i + 0.5) / src.scaleX : (i + 0.5) / src.scaleY + top;
            const double sampleEdge = rows ? line + u * r_.tan - top : line - u * r_.tan;
            const double edge = (sampleEdge + (outerFirst ? 0 : 1)) * across;
            Point p;
            if (!traceOutward(view, trace, i, outerFirst ? edge - 2 * across : edge + 2 * across - 1,
                              int32_t(std::ceil(5 * across)) + 1, &p))
                continue;
            const double e = crossing(view, i, p.j, across);
            const double o = e - (i + 0.5) * slope;
            p.o = outerFirst ? o : -o;
            points_.p[n++] = p;
        }
        std::sort(points_.p, points_.p + n, [](const Point& a, const Point& b) { return a.o < b.o; });
        const SideLine l = LineOf(points_.p, n, !lv_.distinct());
        if (!l.found) return;
        // The line through the middle of the points that support the outermost one: the
        // edge's own crossings spread by the source's noise, and by half an angle step
        // along a long edge, and the outermost of them lies a pixel or so out.
        const double spread = kBand + (i1 - i0) * std::tan(kHalfStep * 0.01745329);
        int32_t last = l.first;
        while (last + 1 < n && points_.p[last + 1].o <= points_.p[l.first].o + spread) ++last;
        const double o = (outerFirst ? 1 : -1) * points_.p[(l.first + last) / 2].o;
        // A point of the line at the middle of the extent.
        const double mid = (i0 + i1) / 2.0, at = o + mid * slope;
        out->placed[s] = true;
        out->placeX[s] = rows ? mid : at, out->placeY[s] = rows ? at : mid;
    }

    // Line i traced in its band from `outer`. A band that starts on the sheet lies inside
    // its edge: the sample there was not the source (a strip of paper between the backing
    // and a band along the edge, taken for a streak, was filled from the backing beside
    // it). The band moves out until it starts on the backing, or at the image's border.
    bool traceOutward(SourceView& view, const LineTrace<SourceView>& trace, int32_t i, double outer, int32_t length,
                      Point* p) const
    {
        const int32_t outward = view.outerFirst() ? -1 : 1;
        const int32_t border = outward < 0 ? 0 : (view.rows() ? src_->height : src_->width) - 1;
        for (int32_t grow = 0;; grow += length) {
            view.band(outer + outward * grow, length + grow);
            if (view.depth() <= 0 || !trace.find(i, p)) return false;
            if (p->j > 0 || view.at(0) == border || lv_.kind(view.x(i, 0), view.v(i, 0)) != OutlineLevels::kSheet)
                return true;
        }
    }

    // Where line i's profile crosses halfway between what lies just outside the sheet
    // (the backing, or the shadow it casts) and the paper, from the step j the trace
    // found back outward: a blurred edge's middle, as a position across (the sheet's
    // first row or column, or one past its last).
    double crossing(const SourceView& view, int32_t i, int32_t j, double step) const
    {
        int32_t low = 255;
        for (int32_t k = std::max(0, j - int32_t(2 * step + 0.5)); k < j; ++k) low = std::min(low, view.v(i, k));
        const double half = j > 0 ? (low + lv_.paperLevel(view.x(i, j))) / 2.0 : 0;
        // The trace stops at the first step unlike the backing: on a blurred edge that
        // may lie short of halfway, a step or two out.
        int32_t k = j;
        while (k - j < step && k + 1 < view.depth() && view.v(i, k) < half && view.v(i, k + 1) > view.v(i, k)) ++k;
        if (view.v(i, k) < half) k = j;
        while (k > 0 && view.v(i, k - 1) >= half) --k;
        double f = 0.5;
        if (k > 0) {
            const double before = view.v(i, k - 1), after = view.v(i, k);
            if (after != before) f = std::clamp((half - before) / (after - before), 0.0, 1.0);
        }
        return view.outerFirst() ? view.at(k) - 0.5 + f : view.at(k) + 1.5 - f;
    }

    // The sums of side s's edge points that lie inside the image. Under a wrong angle
    // the edge's points spread over more offsets than the line's band: those up to the
    // widest skew's spread inward of the outermost are fitted, and the fit again on the
    // points near it, so the edge's own slope decides, not the angle it was traced under.
    EdgeSums EdgeOf(const SideView& view, const SideLine& line, int32_t n) const
    {
        const double reach = kBand + view.lines() * std::tan(kWidestSkew * 0.01745329);
        int32_t end = line.first;
        while (end < n && points_.p[end].o <= points_.p[line.first].o + reach) ++end;
        // Along the top and bottom y = c + x tan; along the sides x = c - y tan.
        auto uw = [&](const Point& p, double* u, double* w) {
            const double x = view.x(p.i, p.j), y = view.y(p.i, p.j);
            *u = view.rows() ? x : y, *w = view.rows() ? y : -x;
        };
        EdgeSums e;
        double c = 0, b = 0, tol = -1;
        for (int round = 0; round < 4; ++round) {
            EdgeSums next;
            for (int32_t k = line.first; k < end; ++k) {
                const Point& p = points_.p[k];
                if (p.j == 0) continue;
                double u, w;
                uw(p, &u, &w);
                if (tol < 0 || std::fabs(w - c - b * u) <= tol) next.add(u, w);
            }
            if (next.n < 2 || next.suu() <= 0) break;
            e = next;
            b = e.suw() / e.suu(), c = (e.w - b * e.u) / e.n;
            const double rms = std::sqrt(std::max(0.0, e.sww() - b * e.suw()) / e.n);
            tol = round < 2 ? std::max(kBand, 2.5 * rms) : kBand;
        }
        return e;
    }

    // The angle the traced edges share, from the points on each side's edge that lie
    // inside the image: the slope fitted to all at once, each side about its own mean.
    // A side touching or running past the border shows its edge where a turned sheet's
    // edge comes into the image; where those points do not share the others' line or
    // slope (they may be content at the border as dark as the backing), the sides the
    // image shows inside it alone.
    void traceAngle(SheetOutline* out) const
    {
        for (const bool withPast : {true, false})
            if (traceAngle(out, withPast)) return;
    }
    bool traceAngle(SheetOutline* out, bool withPast) const
    {
        int use[4], m = 0;
        for (int s = 0; s < 4; ++s) {
            const EdgeSums& e = edges_[s];
            if (lines_[s].past && !withPast) continue;
            if (!lines_[s].found || e.n < kFitLength * kRes / 4) continue;
            // An edge whose points do not lie on a line (a shadow traced now at its start,
            // now at the paper's) does not tell the angle; the others may.
            if (e.suu() <= 0 || e.sww() - e.suw() * e.suw() / e.suu() > kFitResidual * kFitResidual * e.n) continue;
            use[m++] = s;
        }
        bool past[4];
        for (int k = 0; k < 4; ++k) past[k] = lines_[k].past;
        m = Straight(edges_, past, use, m);
        EdgeSums all;
        double longest = 0;
        for (int k = 0; k < m; ++k) {
            const EdgeSums& e = edges_[use[k]];
            all.n += e.n, all.uu += e.suu(), all.uw += e.suw(), all.ww += e.sww();
            longest = std::max(longest, std::sqrt(12 * e.suu() / e.n));
        }
        if (longest < kFitLength * kRes || all.uu <= 0) return false;
        const double slope = all.uw / all.uu;
        const double residual = std::max(0.0, all.ww - slope * all.uw) / all.n;
        if (std::sqrt(residual) > kFitResidual) return false;
        // The sheet's tan is the slope of y - x tan = c along the top: tan(-angle).
        out->angleTraced = true;
        out->angle = -std::atan(slope) * 57.2957805;
        return true;
    }

    // Of the edges `use[0..m)`, those that tell the angle (their count, first in `use`).
    // Where edges' slopes lie apart by more than their points allow, the one furthest
    // apart from the others (of two, the one whose points tell its slope less closely) is
    // left out if its points bend off its line (sample columns beside it filled from
    // others, taken for a streak; a side touching the border), or if its side runs past
    // the border (`past`, by side): the image shows that edge only where it comes in,
    // and dark content the border cuts, blending with the backing in the outermost
    // column, gives a run of points along the border with a point of the corner far off,
    // a straight line under the border's slope. Three or more edges that are straight
    // each and seen inside the image are all kept; of two, one past the border is not,
    // nor one that far fewer points show.
    static int Straight(const EdgeSums* edges, const bool* past, int* use, int m)
    {
        auto slope = [&](int k) { return edges[use[k]].suw() / edges[use[k]].suu(); };
        auto spread = [&](int k) {
            const EdgeSums& e = edges[use[k]];
            return std::sqrt(std::max(0.0, e.sww() - e.suw() * e.suw() / e.suu()) / e.n);
        };
        // What the points allow a slope: three standard errors, or half a pixel over the
        // edge's length (a sample edge under a small angle steps by whole pixels).
        auto allowed = [&](int k) {
            const EdgeSums& e = edges[use[k]];
            return std::max(3 * spread(k) / std::sqrt(e.suu()), 0.5 / std::sqrt(12 * e.suu() / e.n));
        };
        const double least = std::tan(kAgree * 0.01745329);
        auto looser = [&](int k) { return spread(k) / std::sqrt(edges[use[k]].suu()); };
        while (m >= 2) {
            // The edge furthest apart from the others, in what their points allow.
            bool apart = false;
            double far[4] = {0, 0, 0, 0};
            for (int a = 0; a < m; ++a)
                for (int b = a + 1; b < m; ++b) {
                    const double d = std::fabs(slope(a) - slope(b)), room = std::max(least, allowed(a) + allowed(b));
                    apart = apart || d > room;
                    far[a] += d / room, far[b] += d / room;
                }
            if (!apart) break;
            int worst = int(std::max_element(far, far + m) - far);
            if (m == 2) {
                // Of two, the one whose points tell its slope less closely if it bends, or,
                // of two inside the image, if they lie clearly further off its line than
                // the other's (a side touching the border lies on the border's row or
                // column, straighter than any turned edge); of two straight ones, one past
                // the border, or one that less than half as many points show.
                worst = looser(1) > looser(0) ? 1 : 0;
                const bool inside = !past[use[0]] && !past[use[1]];
                if (spread(worst) <= kBent && !(inside && spread(worst) > spread(1 - worst) + kBentOver)) {
                    if (past[use[0]] != past[use[1]]) {
                        worst = past[use[0]] ? 0 : 1;
                    } else {
                        worst = edges[use[0]].n < edges[use[1]].n ? 0 : 1;
                        if (2 * edges[use[worst]].n >= edges[use[1 - worst]].n) break;
                    }
                }
            } else if (spread(worst) <= kBent && !past[use[worst]]) {
                break;
            }
            std::swap(use[worst], use[--m]);
        }
        return m;
    }

    // Side s traced over its lines (those between the neighbouring sides' lines when
    // `within` is given) and its line found; with `edge`, the sums of the points on it
    // that lie inside the image.
    SideLine side(int s, int32_t first, const SideLine* within, EdgeSums* edge)
    {
        const SideView view(r_.luma, s, first);
        const bool top = s == kOutlineTop;
        const LineTrace<SideView> trace(view, lv_, top && !r_.firstRowIsBorder, kRes);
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
        if (edge && line.found) *edge = EdgeOf(view, line, n);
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
    const OutlineSource* src_;
    CdcWorkBuffer<Point> points_;
    SideLine lines_[4];
    EdgeSums edges_[4];
};

}  // namespace

int cdcTraceSheetOutline(const OutlineRequest& r, SheetOutline* out, const OutlineSource* source)
{
    if (!out || !r.luma.pixels || r.luma.width < 1 || r.luma.height < 1 || r.luma.step < r.luma.width)
        return kCdcWrongParameters;
    *out = SheetOutline{};
    OutlineLevels levels(r);
    const int rc = levels.measure();
    if (rc <= 0) return rc;
    return Outline(r, levels, source).run(out);
}

bool cdcSheetOutlineShowsBacking(const OutlineRequest& r)
{
    if (!r.luma.pixels || r.luma.width < 1 || r.luma.height < 1 || r.luma.step < r.luma.width) return false;
    OutlineLevels levels(r);
    return levels.measure() > 0 && levels.backingShown();
}
