/*
 * Decides on which sides of a diagonal stroke's tip other strokes carry the ink on. The ink joined
 * to the tip is flooded into the scratch map, and its extent sets the box in which other strokes
 * are looked for. The strongest horizontal and vertical runs inside that blob are the yardstick:
 * the best stroke for each side is kept, and a side's bit is set only when the run plane reads
 * that same length at the kept stroke. The horizontal bits must be settled first, because the
 * tests for the vertical ones read them.
 */
#include "imagelib/orientation/cjk_stroke_end_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// height and width are last minus first, so both edges belong to the window and a map row takes
// width + 1 bytes. Marked answers false outside the window; Mark has no such test and needs a
// pixel inside it.
struct Blob {
    const AOPlaneSet& s;
    uint8_t* map;
    int top, left, height, width;

    bool Marked(int r, int c) const
    {
        if (r < top || r > top + height || c < left || c > left + width) return false;
        return map[(r - top) * (width + 1) + (c - left)] != 0;
    }
    void Mark(int r, int c) { map[(r - top) * (width + 1) + (c - left)] = 1; }
};

struct Reach {
    int row, col;
};

// One quadrant of the flood, row by row and column by column away from the tip: an ink
// pixel joins when it or its neighbour toward the tip's column or row is in the blob.
Reach Flood(Blob& b, int e, int g, int dr, int dc)
{
    Reach reach{e, g};
    const int rEnd = dr < 0 ? b.top : b.top + b.height;
    const int cEnd = dc < 0 ? b.left : b.left + b.width;
    for (int r = e; dr < 0 ? r >= rEnd : r <= rEnd; r += dr) {
        for (int c = g; dc < 0 ? c >= cEnd : c <= cEnd; c += dc) {
            if (!b.s.Ink(r, c)) continue;
            // A pixel that an earlier quadrant marked on the shared tip row or column joins at
            // once and so counts for this reach too. The other tests look back toward the tip, so
            // ink reachable only by turning back stays out.
            const bool joins = b.Marked(r, c) || (c != g && b.Marked(r, c - dc)) || (r != e && b.Marked(r - dr, c));
            if (!joins) continue;
            b.Mark(r, c);
            reach.row = dr < 0 ? std::min(reach.row, r) : std::max(reach.row, r);
            reach.col = dc < 0 ? std::min(reach.col, c) : std::max(reach.col, c);
        }
    }
    return reach;
}

// The start values lie on the image's first or last row and column, which the final tests read as
// no stroke. value is the vertical run length and stays 0 for horizontal strokes.
struct Candidate {
    int col, row;
    bool found;
    int firstCol;
    int value;
};

int MidRow(const AOStroke& s) { return s.list_x[s.num / 2]; }
int MidCol(const AOStroke& s) { return s.list_y[s.num / 2]; }
int LastRow(const AOStroke& s) { return s.list_x[s.num - 1]; }
int LastCol(const AOStroke& s) { return s.list_y[s.num - 1]; }

bool ValidStroke(const AOStroke& s) { return s.num >= 1 && s.num <= kAOStrokePoints; }

}  // namespace

void StrokeEndCheck(const AOPlaneSet& s, const AOStroke* strokes, int count, const AOStroke& diag, int e, int g,
                    int top, int left, int height, int width, uint8_t* scratch, uint8_t* out)
{
    // An unusable diagonal leaves *out as it was.
    if (!ValidStroke(diag)) return;
    const int H = height, W = width, D = std::max(H, W), h = D / 2;
    std::memset(scratch, 0, size_t(H + 1) * size_t(W + 1));
    Blob blob{s, scratch, top, left, H, W};
    // The flood spreads from marked pixels only, so the tip is marked beforehand, whether or not
    // it is ink.
    blob.Mark(e, g);

    const Reach ul = Flood(blob, e, g, -1, -1), ur = Flood(blob, e, g, -1, 1);
    const Reach dl = Flood(blob, e, g, 1, -1), drr = Flood(blob, e, g, 1, 1);
    // A blob that touches the window's edge may go on outside it, so that side of the box opens to
    // the image's edge. With top at 15, a blob reaching row 15 gives 0, and one stopping at row 17
    // gives 17.
    const int boxTop = (ul.row == top || ur.row == top) ? 0 : std::min(ul.row, ur.row);
    const int boxBottom = (dl.row == top + H || drr.row == top + H) ? s.rows - 1 : std::max(dl.row, drr.row);
    const int boxLeft = (ul.col == left || dl.col == left) ? 0 : std::min(ul.col, dl.col);
    const int boxRight = (ur.col == left + W || drr.col == left + W) ? s.cols - 1 : std::max(ur.col, drr.col);

    const bool rising = diag.ori == kAORising;
    const int own = rising ? kRunRise : kRunFall;
    int ad = 0, ra = 0, av = 0, ca = 0;
    for (int r = top; r <= top + H; ++r) {
        for (int c = left; c <= left + W; ++c) {
            if (!blob.Marked(r, c)) continue;
            const int o = s.Get(own, r, c), p5 = s.Get(kRunHorz, r, c), p6 = s.Get(kRunVert, r, c);
            // A run counts only where it is longer than the diagonal's own run through the pixel.
            // On equal lengths the first row found is kept.
            if (p5 > o && std::abs(r - e) <= H && p5 > ad) {
                ad = p5;
                ra = r;
            }
            if (p6 > o && std::abs(c - g) <= H && p6 > av) {
                av = p6;
                ca = c;
            }
        }
    }

    const int r0 = diag.list_x[0], rL = LastRow(diag);
    const bool nearLast = std::abs(e - rL) <= std::abs(e - r0);
    const int endRow = nearLast ? rL : r0, otherRow = nearLast ? r0 : rL;
    const int quarterRow = diag.list_x[diag.num / 4];

    Candidate leftBest{0, 0, false, 0, 0}, rightBest{s.cols - 1, s.rows - 1, false, 0, 0};
    Candidate below{s.cols - 1, s.rows - 1, false, 0, 0}, above{0, 0, false, 0, 0};
    int kmin = 1 << 30, kmax = -(1 << 30);

    for (int i = 0; i < count; ++i) {
        const AOStroke& t = strokes[i];
        if (!ValidStroke(t)) continue;
        const int mr = MidRow(t), mc = MidCol(t);
        if (mr < boxTop || mr > boxBottom || mc < boxLeft || mc > boxRight) continue;
        const double slant = t.slant;
        // slant is columns per row, so a level stroke has a large one; a stroke lying in a single
        // row is fitted as 1000 and passes the test for 4.
        const bool horizontal = t.ori == kAOHorizontal && std::abs(mr - ra) <= h && std::abs(mr - e) <= H &&
                                (std::fabs(slant) < 0.6 || slant >= 4 || mr == ra || mr + 1 == ra);
        if (horizontal) {
            const int f = t.list_x[0];
            // The stroke must start strictly nearer to this end's row than to the other end's, or
            // it belongs to the other tip.
            if (std::abs(f - endRow) >= std::abs(f - otherRow) || std::abs(mr - e) >= D) continue;
            Candidate& best = mc > g ? rightBest : leftBest;
            if (std::abs(mc - g) + std::abs(mr - e) >= std::abs(best.col - g) + std::abs(best.row - e)) continue;
            best = {mc, mr, true, t.list_y[0], 0};
            // The span grows with every stroke that was the best at its turn, even if a nearer one
            // replaces it later.
            kmin = std::min({kmin, int(t.list_y[0]), LastCol(t)});
            kmax = std::max({kmax, int(t.list_y[0]), LastCol(t)});
            continue;
        }
        if (t.ori != kAOVertical || std::abs(mc - ca) > h || std::abs(mc - g) > H) continue;
        const int dFirst = std::abs(e - r0), dLast = std::abs(e - rL);
        if (dFirst == dLast) continue;
        const bool atFirst = dFirst < dLast;
        // Outward from the tip means right for the first end of a rising stroke and the last end
        // of a falling one, and left for the other two.
        const bool beyond = (atFirst == rising) ? mc >= g : mc <= g;
        if (!beyond || mr == ra) continue;
        const int A = std::max({int(s.Get(kRunVert, mr, mc)), int(s.Get(kRunVert, mr, mc + 1)),
                                int(s.Get(kRunVert, mr, mc + 2))});
        if (ra < mr) {
            // The run must match av strictly better than the held one. With value still 0 and av
            // 20, a run of 18 fits (2 < 20) and one of 40 does not (20 < 20); with av 0 nothing
            // fits.
            const bool fits = (std::fabs(slant) < 0.3 || s.rows - e < A) && mr - e < A && quarterRow <= LastRow(t) &&
                              std::abs(mc - ca) <= std::abs(below.col - ca) &&
                              std::abs(av - A) < std::abs(av - below.value) && std::abs(mc - g) < D;
            if (!fits) continue;
            below = {mc, mr, true, t.list_y[0], A};
            // A vertical stroke that only touches the diagonal's far side is no stroke below it.
            const bool clear = !rising || mc < LastCol(diag) || !s.Ink(diag.list_x[diag.num / 2], t.min_y - 1) ||
                               !s.Ink(rL, t.min_y - 1);
            // Only the position goes back to none; value stays, so a later stroke must still match
            // av better than this one did.
            if (!clear) {
                below.row = s.rows - 1;
                below.col = s.cols - 1;
            }
        } else {
            if ((A <= e && std::fabs(slant) >= 0.3) || A <= e - mr) continue;
            const bool fits = t.list_x[0] <= quarterRow && std::abs(mc - ca) <= std::abs(above.col - ca) &&
                              std::abs(av - A) < std::abs(av - above.value) && std::abs(mc - g) < D;
            if (fits) above = {mc, mr, true, t.list_y[0], A};
        }
    }

    // A horizontal stroke seen on one side only is assumed on the other when the run
    // through the tip is long enough to reach it.
    if (!leftBest.found && rightBest.found) {
        // With g 50, h 10, ad 40 and the right stroke at column 65, F is 5, 10 < 20 holds, and the
        // left side is assumed at column 40.
        const int F = std::abs(rightBest.col - g - h);
        const int col = g - std::max(F, h);
        if (2 * F < ad / 2 && col > diag.list_y[0] - LastCol(diag)) leftBest = {col, rightBest.row, true, 0, 0};
    } else if (leftBest.found && !rightBest.found) {
        // With the same numbers and the left stroke at column 42, F is 8, 16 < 20 holds, and the
        // right side is assumed at column 70.
        const int F = std::abs(leftBest.col - g);
        if (2 * F < ad / 2) rightBest = {F <= h ? g + 2 * h : g + h + F, leftBest.row, true, 0, 0};
    }

    uint8_t bits = 0;
    if (ad > 0 && ad > rL - r0) {
        const int J = leftBest.col, S = rightBest.col;
        // Column 0 means no left stroke. The plane must read exactly ad at the stroke's column in
        // row ra, and the run in the stroke's own row must stay under three times ad.
        if (J >= 1 && s.Get(kRunHorz, ra, J) == ad && s.Get(kRunHorz, leftBest.row, J) < 3 * ad) bits |= kAOEndLeft;
        if (S < s.cols - 1 && s.Get(kRunHorz, ra, S) == ad && s.Get(kRunHorz, rightBest.row, S) < 3 * ad)
            bits |= kAOEndRight;
    }
    if (av > 0) {
        // With horizontals on both sides, a vertical stroke counts only if it starts strictly
        // between their outer columns.
        const bool notBoth = bits != (kAOEndLeft | kAOEndRight);
        if (below.row < s.rows - 1 && s.Get(kRunVert, below.row, ca) == av &&
            ((below.firstCol > kmin && below.firstCol < kmax) || notBoth))
            bits |= kAOEndDown;
        if (above.row > 0 && s.Get(kRunVert, above.row, ca) == av &&
            ((above.firstCol > kmin && above.firstCol < kmax) || notBoth))
            bits |= kAOEndUp;
    }
    *out = bits;
}
