// Vertical, horizontal and marking traces: they follow an edge, find the plateau of the
// run that dominates along it and keep it as a stroke (the marking trace keeps nothing,
// it only retires diagonal starts under horizontal and vertical ink).
#include "imagelib/orientation/cjk_stroke_trace_axis.h"

#include <algorithm>

namespace {

// Written over a diagonal mark, these values keep the diagonal traces from starting at that pixel
// or stepping onto it, since those accept only kMarkOpen.
constexpr uint8_t kRetiredByVertical = 20, kRetiredByHorizontal = 21, kRetiredByMarking = 22;

// Plateaus of the vertical, horizontal and diagonal case along one trace. Their bounds are point
// indices of that trace, so two plateaus touch when one starts at the other's end plus 1.
struct Segments {
    AOSegment v, h, d;
};

struct Peaks {
    int rise = 0, fall = 0, horz = 0;
};

// Largest rising, falling and horizontal runs over rows r0..r1 of column c.
Peaks ColumnPeaks(const AOPlaneSet& s, int c, int r0, int r1)
{
    // An empty range (r1 above r0) leaves the three peaks at 0.
    Peaks p;
    for (int r = r0; r <= r1; ++r) {
        p.rise = std::max<int>(p.rise, s.Get(kRunRise, r, c));
        p.fall = std::max<int>(p.fall, s.Get(kRunFall, r, c));
        p.horz = std::max<int>(p.horz, s.Get(kRunHorz, r, c));
    }
    return p;
}

// Treats rising and falling runs as one case: the larger run opens the plateau, and either run
// equal to its value matches it. When neither run exceeds the pen, the point leaves the plateau
// untouched.
AOSegmentStep UpdateDiagonal(const AOPlaneSet& s, Segments& g, int l, int r, int c, int pen)
{
    const int p7 = s.Get(kRunRise, r, c), p8 = s.Get(kRunFall, r, c);
    if (p7 <= pen && p8 <= pen) return AOSegmentStep::Go;
    const bool matches = p7 == g.d.w || p8 == g.d.w;
    return AOUpdateSegment(g.d, l, std::max(p7, p8), matches, g.v.w, g.h.w, false, pen);
}

// A plateau without an end gets its old start as the end: s = 5 extended to 2 becomes 2..5.
void Extend(AOSegment& seg, int to)
{
    if (seg.e == -1) seg.e = seg.s;
    seg.s = to;
}

// Joins a diagonal stretch to the kept plateau when it sits at either of its ends.
// `level` tells whether the stretch's two ends lie on one axis line. False rejects.
bool JoinDiagonal(AOSegment& keep, const AOSegment& d, bool level)
{
    // With the kept plateau at 6..20, a stretch 3..5 gives 3..20 and a stretch 21..23 gives 6..23.
    // A stretch that touches neither end, or is not level, changes nothing.
    if (d.s == -1) return true;
    if (d.e != -1 && !level) return true;
    const int dEnd = d.e == -1 ? d.s : d.e;
    if (keep.s == dEnd + 1) {
        Extend(keep, d.s);
        return true;
    }
    // Without an end, the kept plateau survives only if the stretch directly precedes it, the case
    // handled above.
    if (keep.e == -1) return false;
    if (d.s == keep.e + 1) keep.e = dEnd;
    return true;
}

// Both bounds must be set. Three points are enough; a shorter plateau needs a run above two pens,
// so with pen 3 the plateau 4..5 passes from a run of 7 on.
bool Accepted(const AOSegment& seg, int pen) { return seg.s != -1 && seg.e != -1 && (seg.e - seg.s + 1 > 2 || seg.w > 2 * pen); }

// Horizontal and marking traces go right unless the edge also continues at the lower
// left; then they start from the right end of the run of open marks and go left.
int StartColumn(const AOPlaneSet& s, int plane, int r, int c, int* dx)
{
    *dx = s.Get(plane, r + 1, c - 1) != kMarkOpen ? 1 : -1;
    if (*dx < 0)
        while (s.Get(plane, r, c + 1) == kMarkOpen) ++c;
    return c;
}

// Moves one column in the fixed direction, trying the same row, then the row below, then the row
// above. The new mark is taken at once, so the scan does not start there again. Without an open
// neighbour, r and c stay as they were.
bool SideStep(const AOPlaneSet& s, int plane, int* r, int* c, int dx)
{
    const int nc = *c + dx;
    for (int dr : {0, 1, -1}) {
        if (s.Get(plane, *r + dr, nc) == kMarkOpen) {
            *r += dr;
            *c = nc;
            s.At(plane, *r, *c) = kMarkTaken;
            return true;
        }
    }
    return false;
}

}  // namespace

// Follows a left edge downward, one row per step. The dominant run at each point selects which
// plateau is updated, and only the vertical one, perhaps lengthened by a diagonal stretch, can
// become a stroke. Marks passed on the way stay taken even when nothing is stored.
void AOVerticalTrace(AOTraceContext& ctx, int r, int c)
{
    const AOPlaneSet& s = ctx.planes;
    const int pen = ctx.pen;
    AOTracePath path;
    Segments g;
    int dl = 0, dr = 0, axis = 0;
    s.At(kMarkLeft, r, c) = kMarkTaken;
    path.Append(r, c, 0, 0, 0);
    for (;;) {
        const int l = path.n - 1;
        // Diagonal runs are sought up to pen columns to the right, clipped at the last column:
        // with 64 columns, pen 5 and c = 60 the window is 60..63.
        const int d = std::min(pen, s.cols - 1 - c);
        Peaks peak;
        for (int k = c; k <= c + d; ++k) {
            peak.rise = std::max<int>(peak.rise, s.Get(kRunRise, r, k));
            peak.fall = std::max<int>(peak.fall, s.Get(kRunFall, r, k));
        }
        int v = s.Get(kRunVert, r, c);
        const int right = s.Get(kRunVert, r, c + 1);
        // On a ragged edge the next column may hold the longer run. With pen 3 and v = 4, a
        // neighbour of 11 replaces it and one of 10 does not.
        if (right > v + 2 * pen) v = right;
        const int h = s.Get(kRunHorz, r, c);
        AOSegmentStep step = AOSegmentStep::Go;
        // Vertical wins ties here; the horizontal case below has to be strictly longer than v.
        if (v >= peak.rise && v >= peak.fall && v >= h && v > pen) {
            s.At(kMarkLowerLeft, r, c) = s.At(kMarkUpperLeft, r, c) = kRetiredByVertical;
            step = AOUpdateSegment(g.v, l, v, v == g.v.w, g.h.w, g.d.w, true, pen);
        } else if (h > v && h >= peak.rise && h >= peak.fall && h > pen) {
            s.At(kMarkLowerLeft, r, c) = s.At(kMarkUpperLeft, r, c) = kRetiredByVertical;
            step = AOUpdateSegment(g.h, l, h, h == g.h.w, g.v.w, g.d.w, false, pen);
        } else {
            step = UpdateDiagonal(s, g, l, r, c, pen);
        }
        // Testing for a full path before the step keeps Append inside the path arrays.
        if (step == AOSegmentStep::Stop || path.Full()) break;
        if (s.Get(kMarkLeft, r + 1, c) == kMarkOpen) ++axis;
        else if (s.Get(kMarkLeft, r + 1, c - 1) == kMarkOpen) { --c; ++dl; }
        else if (s.Get(kMarkLeft, r + 1, c + 1) == kMarkOpen) { ++c; ++dr; }
        else break;
        ++r;
        s.At(kMarkLeft, r, c) = kMarkTaken;
        path.Append(r, c, dl, dr, axis);
    }
    // Level means here that both ends of the diagonal stretch lie in the same column.
    const bool level = g.d.e != -1 && path.col[g.d.s] == path.col[g.d.e];
    if (!JoinDiagonal(g.v, g.d, level) || !Accepted(g.v, pen)) return;
    AOStoreAxisStroke(ctx, path, g.v.s, g.v.e, kAOVertical, g.v.w, true);
}

// Follows a top edge sideways and stores the horizontal plateau. It retires only upper-left marks;
// AOMarkingTrace does the same for lower-left marks along the bottom edge.
void AOHorizontalTrace(AOTraceContext& ctx, int r, int c)
{
    const AOPlaneSet& s = ctx.planes;
    const int pen = ctx.pen;
    AOTracePath path;
    Segments g;
    int dx;
    c = StartColumn(s, kMarkTop, r, c, &dx);
    s.At(kMarkTop, r, c) = kMarkTaken;
    path.Append(r, c, 0, 0, 0);
    for (;;) {
        const int l = path.n - 1;
        Peaks peak = ColumnPeaks(s, c, r, r + std::min(pen, s.rows - 1 - r));
        const int below = s.Get(kRunVert, r + 1, c);
        if (below > peak.horz + 2 * pen) peak.horz = below;
        const int v = s.Get(kRunVert, r, c);
        AOSegmentStep step = AOSegmentStep::Go;
        if (v >= s.Get(kRunHorz, r, c) && v >= peak.rise && v >= peak.fall && v > pen) {
            s.At(kMarkUpperLeft, r, c) = kRetiredByHorizontal;
            step = AOUpdateSegment(g.v, l, v, v == g.v.w, g.h.w, g.d.w, false, pen);
        } else if (v < peak.horz && peak.horz >= peak.rise && peak.horz >= peak.fall && peak.horz > pen) {
            s.At(kMarkUpperLeft, r, c) = kRetiredByHorizontal;
            step = AOUpdateSegment(g.h, l, peak.horz, peak.horz == g.h.w, g.v.w, g.d.w, true, pen);
        } else {
            step = UpdateDiagonal(s, g, l, r, c, pen);
        }
        if (step == AOSegmentStep::Stop || path.Full() || !SideStep(s, kMarkTop, &r, &c, dx)) break;
        path.Append(r, c, 0, 0, 0);
    }
    // A vertical plateau against the diagonal stretch owns it; the horizontal one stays.
    bool joined = true;
    if (g.d.s != -1) {
        const int dEnd = g.d.e == -1 ? g.d.s : g.d.e;
        // A stretch whose ends lie on different rows is not joined, and the horizontal plateau
        // stands as it is.
        const bool level = g.d.e == -1 || path.row[g.d.s] == path.row[g.d.e];
        const bool verticalAtIt = g.v.s == dEnd + 1 || g.v.e == g.d.s - 1;
        if (level && !verticalAtIt) joined = JoinDiagonal(g.h, g.d, true);
    }
    if (!joined || !Accepted(g.h, pen)) return;
    // Without steps, the record's step arrays are not written for horizontal strokes.
    AOStoreAxisStroke(ctx, path, g.h.s, g.h.e, kAOHorizontal, g.h.w, false);
}

// Applies the plateau rules without a path or a diagonal case. The plateaus only decide when to
// stop, and so how far along the edge marks are retired.
void AOMarkingTrace(AOTraceContext& ctx, int r, int c)
{
    const AOPlaneSet& s = ctx.planes;
    const int pen = ctx.pen;
    Segments g;
    int dx, l = 0;
    c = StartColumn(s, kMarkBottom, r, c, &dx);
    s.At(kMarkBottom, r, c) = kMarkTaken;
    for (;; ++l) {
        // The window looks upward and leaves out row 0: r = 10 with pen 3 covers rows 7..10. At r
        // = 0 the range is empty and the peaks are 0.
        const Peaks peak = ColumnPeaks(s, c, r - std::min(pen, r - 1), r);
        int x = s.Get(kRunHorz, r, c);
        const int above = s.Get(kRunVert, r - 1, c);
        if (above > x + 2 * pen) x = above;
        const int v = s.Get(kRunVert, r, c);
        AOSegmentStep step = AOSegmentStep::Go;
        if (v >= s.Get(kRunHorz, r, c) && v >= peak.rise && v >= peak.fall && v > pen) {
            s.At(kMarkLowerLeft, r, c) = kRetiredByMarking;
            step = AOUpdateSegment(g.v, l, v, v == g.v.w, g.h.w, 0, false, pen);
        } else if (v < x && x >= peak.rise && x >= peak.fall && x > pen) {
            s.At(kMarkLowerLeft, r, c) = kRetiredByMarking;
            step = AOUpdateSegment(g.h, l, x, x == g.h.w, g.v.w, 0, true, pen);
        }
        if (step == AOSegmentStep::Stop || l >= kAOTraceMaxPoints || !SideStep(s, kMarkBottom, &r, &c, dx)) break;
    }
}
