// The walks from a diagonal stroke's ends along the ink boundary to the tips.
#include <algorithm>

#include "imagelib/orientation/cjk_stroke_end_check.h"

namespace {

// GiveUp leaves the end's direction byte untouched; Check goes on to StrokeEndCheck from where the
// walk stopped.
enum class WalkEnd { GiveUp, Check };

struct Move {
    int dr, dc;
};

// One walk rule: move by `to` when the pixel at `ink` is ink and the one at `paper` is not.
struct Rule {
    Move to, ink, paper;
};

WalkEnd Walk(const AOPlaneSet& s, int* r, int* c, const Rule* rules, int ruleCount)
{
    // The walk ends because each rule table steps in two directions at most, never back; a table
    // with opposing moves could loop forever. The first matching rule wins, so the order within a
    // table matters.
    for (;;) {
        if (*r <= 0 || *c <= 0) return WalkEnd::GiveUp;
        if (*r >= s.rows - 1 || *c >= s.cols - 1) return WalkEnd::Check;
        const Rule* hit = nullptr;
        for (int k = 0; k < ruleCount && !hit; ++k) {
            const Rule& q = rules[k];
            if (s.Ink(*r + q.ink.dr, *c + q.ink.dc) && !s.Ink(*r + q.paper.dr, *c + q.paper.dc)) hit = &q;
        }
        if (!hit) return WalkEnd::Check;
        *r += hit->to.dr;
        *c += hit->to.dc;
    }
}

constexpr Rule kRisingFirst[] = {{{-1, 1}, {-1, 1}, {-1, 0}}, {{-1, 0}, {-1, 0}, {-1, -1}}, {{0, 1}, {0, 1}, {-1, 0}}};
constexpr Rule kRisingLast[] = {{{1, -1}, {1, -1}, {1, 0}}, {{1, 0}, {1, 0}, {1, 1}}};
constexpr Rule kFallingFirst[] = {{{-1, -1}, {-1, -1}, {0, -1}}, {{0, -1}, {0, -1}, {1, -1}}, {{-1, 0}, {-1, 0}, {0, -1}}};
constexpr Rule kFallingLast[] = {{{1, 1}, {1, 1}, {0, 1}}, {{0, 1}, {0, 1}, {-1, 1}}};

struct Window {
    int top, left, height, width;
};

// The returned sizes are last minus first, and negative when nothing of the window is inside the
// image.
Window ClipWindow(const AOPlaneSet& s, int r0, int r1, int c0, int c1)
{
    r0 = std::max(r0, 0);
    c0 = std::max(c0, 0);
    r1 = std::min(r1, s.rows - 1);
    c1 = std::min(c1, s.cols - 1);
    return {r0, c0, r1 - r0, c1 - c0};
}

void CheckAt(const AOTraceContext& ctx, AOStroke& stroke, int r, int c, bool firstEnd, uint8_t* out)
{
    // The window reaches further along the columns on one side. With pen 4, q is 5, and a first
    // end at (20, 30) gets rows 15 to 25 and columns 25 to 40; a last end there gets columns 15 to
    // 35. The scratch buffer must hold the larger, 11 x 21 bytes.
    const int q = ctx.pen + 1;
    const Window w = firstEnd ? ClipWindow(ctx.planes, r - q, r + q, c - q, c + 2 * q)
                              : ClipWindow(ctx.planes, r - q, r + q, c - 3 * q, c + q);
    if (w.height < 0 || w.width < 0) return;
    // count - 1 keeps the newest stroke, the diagonal itself, out of the search.
    StrokeEndCheck(ctx.planes, ctx.strokes, ctx.count - 1, stroke, r, c, w.top, w.left, w.height, w.width,
                   ctx.scratch, out);
}

}  // namespace

void AOCheckStrokeEnds(const AOTraceContext& ctx, AOStroke& stroke, int lastRow, int lastCol)
{
    const AOPlaneSet& s = ctx.planes;
    const bool rising = stroke.ori == kAORising;
    int r = stroke.list_x[0], c = stroke.list_y[0];
    if (Walk(s, &r, &c, rising ? kRisingFirst : kFallingFirst, 3) == WalkEnd::Check)
        CheckAt(ctx, stroke, r, c, true, &stroke.end_dir0);

    r = lastRow;
    c = lastCol;
    // Before walking, the last point slides along its ink run, right for a rising stroke and up
    // for a falling one. The slide is dropped if it would pass the first point: from column 10
    // with ink up to 14, c becomes 14 when the stroke starts at column 30, but stays 10 when it
    // starts at 12.
    if (rising && s.Ink(r, c + 1)) {
        int k = c + 1;
        while (s.Ink(r, k + 1)) ++k;
        if (k <= stroke.list_y[0]) c = k;
    } else if (!rising && s.Ink(r - 1, c)) {
        int k = r - 1;
        while (s.Ink(k - 1, c)) --k;
        if (k >= stroke.list_x[0]) r = k;
    }
    if (Walk(s, &r, &c, rising ? kRisingLast : kFallingLast, 2) == WalkEnd::Check)
        CheckAt(ctx, stroke, r, c, false, &stroke.end_dir1);
}
