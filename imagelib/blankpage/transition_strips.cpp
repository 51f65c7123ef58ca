// Rows 1 .. h_ref - 1 of the strip are visited, so every read stays inside the strip.
#include "imagelib/blankpage/transition_strips.h"

namespace {

bool IsRight(StripSide side)
{
    return side == StripSide::BaseRight || side == StripSide::TopRight;
}

// The first light pixel of the row on the scan's side of the middle, or -1.
int64_t FirstLight(const TransitionPage& pg, const StripScan& s, int64_t row, bool right)
{
    // The middle column belongs to neither side. Columns off the page read as not light, so a jend
    // equal to the width does no harm.
    const int64_t mid = pg.width / 2;
    if (right) {
        for (int64_t x = s.jend; x > mid; --x)
            if (pg.Light(row, x, s.lightLimit)) return x;
    } else {
        for (int64_t x = s.jstr; x < mid; ++x)
            if (pg.Light(row, x, s.lightLimit)) return x;
    }
    return -1;
}

// Transitions in every strip row of the block at position x.
uint64_t BlockTransitions(const TransitionPage& pg, const StripScan& s, int64_t x, bool right)
{
    // The right block leaves out x itself: with w_ref 50 and x 1000 it covers 951 to 999, while a
    // left block covers 1000 to 1049.
    const int64_t from = right ? x - s.w_ref + 1 : x;
    const int64_t to = right ? x - 1 : x + s.w_ref - 1;
    // The compared pixel lies towards the middle on both sides.
    const int64_t dq = right ? -s.jump : s.jump;
    uint64_t count = 0;
    for (int64_t r = s.top; r < s.top + s.h_ref; ++r)
        for (int64_t p = from; p <= to; ++p) count += pg.Transition(r, p, p + dq, s.point);
    return count;
}

int64_t DefaultStart(const StripScan& s, StripSide side)
{
    switch (side) {
    case StripSide::BaseLeft: return 0;
    case StripSide::TopLeft: return s.jstr;
    default: return s.jend;
    }
}

}  // namespace

bool ScanStrip(const TransitionPage& pg, const StripScan& s, StripSide side, int64_t* start)
{
    const bool right = IsRight(side);
    const int64_t mid = pg.width / 2;
    const int64_t step = s.w_ref + 1;
    for (int64_t r = 1; r < s.h_ref; ++r) {
        const int64_t row = s.top + r;
        const int64_t found = FirstLight(pg, s, row, right);
        // A row without a light pixel keeps the start of the row or scan before it.
        if (found >= 0) *start = found;
        int64_t x = *start;
        // With no start yet, colour skips the row, while gray begins at the default column.
        if (x < 0) {
            if (!s.grayRules) continue;
            x = DefaultStart(s, side);
        }
        // Counted afresh for each row, yet every dark position adds transitions from the full
        // height of the strip.
        uint64_t count = 0;
        if (!right) {
            for (; x < mid; x += step)
                if (pg.Darker(row, x, s.darkLimit)) count += BlockTransitions(pg, s, x, false);
        } else {
            if (s.grayRules && side == StripSide::BaseRight) --x;
            for (; x > mid; x -= step) {
                if (pg.Darker(row, x, s.darkLimit)) count += BlockTransitions(pg, s, x, true);
                if (s.grayRules ? x <= s.w_ref : x < s.w_ref) break;
            }
        }
        // One dense row settles the scan, and the remaining rows are not read.
        if (TransitionDensity(count, s.area) >= s.intline2) return true;
    }
    return false;
}
