/*
 * Follows diagonal edges downward and stores them as strokes. One routine serves both directions,
 * with a DiagonalKind choosing the mark plane, the run plane and the sideways step. It gathers
 * points, step counts, areas and ink runs in a local path, drops paths that are too short, too
 * flat or too long, and only then fills a record, commits it and has its ends checked.
 */
#include "imagelib/orientation/cjk_stroke_trace_diagonal.h"

#include <algorithm>

#include "imagelib/orientation/cjk_stroke_end_check.h"

namespace {

struct DiagonalPath : AOTracePath {
    int32_t areaLeft[kAOTraceMaxPoints];
    int32_t areaRight[kAOTraceMaxPoints];
    int32_t inkRun[kAOTraceMaxPoints];
};

struct DiagonalKind {
    bool rising;
    int markPlane, runPlane;
    int sideDc; // the sideways step: left for rising, right for falling
};

constexpr DiagonalKind kRisingKind{true, kMarkUpperLeft, kRunRise, -1};
constexpr DiagonalKind kFallingKind{false, kMarkLowerLeft, kRunFall, 1};

int InkRunRight(const AOPlaneSet& s, int r, int c, int pen)
{
    // The cap bounds the count inside large ink areas: with pen 3 it stops at 16 pixels.
    const int limit = 4 * (pen + 1);
    int n = 0;
    while (n < limit && s.Ink(r, c + n)) ++n;
    return n;
}

void Trace(AOTraceContext& ctx, int r, int c, const DiagonalKind& kind)
{
    const AOPlaneSet& s = ctx.planes;
    const int pen = ctx.pen;
    DiagonalPath path;
    int u = 0, dl = 0, dr = 0, axis = 0, weight = 0, widest = 0, widePos = 0;
    int rowStart = 0; // first point of the current row
    s.At(kind.markPlane, r, c) = kMarkTaken;
    bool stored = false;
    // Row 0 and column 0 are not traced: an open mark there is taken but yields no stroke.
    while (c >= 1 && c < s.cols && r >= 1 && r < s.rows && u < kAOTraceMaxPoints) {
        path.n = u;
        path.Append(r, c, dl, dr, axis);
        stored = true;
        const int run = InkRunRight(s, r, c, pen);
        path.inkRun[u] = run;
        // Must come before widest is updated. The position stays 0 if no run exceeds the pen, and
        // the first of several equally wide points is kept.
        if (run > pen && run > widest) widePos = u;
        widest = std::max(widest, run);
        // The areas are running sums, over the rows so far, of the columns on each side of the
        // edge. A rising trace from column 20 to 19 on the next row has a left area of 39; a
        // sideways step to 18 then makes it 38 for both points of that row.
        if (u == 0) {
            path.areaLeft[0] = c;
            path.areaRight[0] = s.cols - 1 - c;
        } else if (path.row[u - 1] != r) {
            rowStart = u;
            path.areaLeft[u] = path.areaLeft[u - 1] + c;
            path.areaRight[u] = path.areaRight[u - 1] + s.cols - 1 - c;
        } else {
            // A sideways step moves the row's column: every point of the row follows.
            path.areaLeft[u] = path.areaLeft[u - 1];
            path.areaRight[u] = path.areaRight[u - 1];
            int32_t* area = kind.rising ? path.areaLeft : path.areaRight;
            for (int j = rowStart; j <= u; ++j) --area[j];
        }
        weight = std::max<int>(weight, s.Get(kind.runPlane, r, c));

        const int diag = c + kind.sideDc;
        // The diagonal step is tried first, then sideways, then straight down; the last two both
        // count as axis steps.
        if (s.Get(kind.markPlane, r + 1, diag) == kMarkOpen) {
            ++r;
            c = diag;
            ++(kind.rising ? dl : dr);
        } else if (s.Get(kind.markPlane, r, diag) == kMarkOpen) {
            c = diag;
            ++axis;
        } else if (s.Get(kind.markPlane, r + 1, c) == kMarkOpen) {
            ++r;
            ++axis;
        } else {
            break;
        }
        s.At(kind.markPlane, r, c) = kMarkTaken;
        if (r < s.rows && (kind.rising ? c != 0 : c < s.cols)) ++u;
    }
    if (!stored) return;
    // When the path arrays run full, u has moved one past the last point stored.
    u = std::min(u, path.n - 1);
    uint8_t maxX = 0, maxY = 0, minX = 255, minY = 255;
    for (int k = 0; k <= u; ++k) {
        maxX = std::max(maxX, path.row[k]);
        minX = std::min(minX, path.row[k]);
        maxY = std::max(maxY, path.col[k]);
        minY = std::min(minY, path.col[k]);
    }
    // At most 199 traced points fit: u = 198 passes and u = 199 is dropped. The marks remain taken
    // either way.
    if (u <= pen || maxX - minX < pen || maxY - minY < pen || u + 1 > kAOStrokePoints - 1) return;
    AOStroke* st = AONextStroke(ctx);
    if (!st) return;
    for (int k = 0; k <= u; ++k) {
        st->list_x[k] = path.row[k];
        st->list_y[k] = path.col[k];
        st->steps_dl[k] = path.stepsDl[k];
        st->steps_dr[k] = path.stepsDr[k];
        st->steps_axis[k] = path.stepsAxis[k];
        st->area_left[k] = path.areaLeft[k];
        st->area_right[k] = path.areaRight[k];
        st->ink_run[k] = path.inkRun[k];
    }
    st->wide_pos = widePos;
    st->ori = kind.rising ? kAORising : kAOFalling;
    st->weight = weight;
    // The last point traced stays outside num.
    AOCommitStroke(ctx, st, u, maxX, maxY, minX, minY);
    // The last point is handed over separately because num leaves it out, although the box and the
    // lists include it.
    AOCheckStrokeEnds(ctx, *st, path.row[u], path.col[u]);
}

}  // namespace

void AORisingTrace(AOTraceContext& ctx, int row, int col) { Trace(ctx, row, col, kRisingKind); }

void AOFallingTrace(AOTraceContext& ctx, int row, int col) { Trace(ctx, row, col, kFallingKind); }
