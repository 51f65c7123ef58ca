// The quadrant walk: level by level from the centre towards the quadrant's outer corner,
// each level a vertical line (several on the first halving level) and a horizontal one.
// Pixels in the ground band are passed over; at any other pixel a block of transitions is
// counted, and a dense block means content.
#include "imagelib/blankpage/transition_analysis.h"
#include "imagelib/blankpage/transition_page.h"
#include "imagelib/services/logger.h"

namespace {

constexpr const char* kIndent = "        ";

// Sizes are signed here, so that differences such as row - h_ref / 2 may fall below zero and be
// compared as such.
struct QuadrantArgs {
    int32_t background;
    int32_t limit, point;
    double line;
    int32_t cordMode, user_define, no_check1, back;
    int64_t h_ref, w_ref;
    uint64_t area;
    int32_t jump;
    int64_t istr, iend, jstr, jend;
};

// Keeps references to the page and the arguments, so both must outlive the walk. After
// construction nothing changes: the methods are const apart from Run, whose state is local.
class QuadrantWalk {
public:
    QuadrantWalk(const TransitionPage& pg, const QuadrantArgs& a)
        : pg_(pg), a_(a), lower_(a.cordMode == 1 || a.cordMode == 2), right_(a.cordMode == 1 || a.cordMode == 4),
          hn_(pg.high - a.w_ref), wn_(pg.width - 2 * a.w_ref), intline_(Fixed16(a.line))
    {
        // Ground band of 50 either side, cut at the byte range: a background of 200 gives 150 to
        // 250, 30 gives 0 to 80, 230 gives 180 to 255.
        lo_ = a.background > 50 ? (a.background - 50) & 0xFF : 0;
        hi_ = a.background <= 204 ? (a.background + 50) & 0xFF : 255;
    }

    // 0 content, 1 none.
    int32_t Run()
    {
        // The lower right quadrant starts one level earlier, at k = 0, where its lines span the
        // whole working height and width. The other three start at k = 1.
        const int32_t n = a_.cordMode == 1 ? 4 : 2;
        // These values serve only the first stop test; each level then computes its own row and
        // column from k.
        int64_t row = a_.cordMode == 2 ? 3 * hn_ / 4 : a_.cordMode == 1 ? hn_ / 2 : hn_ / 4;
        int64_t col = a_.cordMode == 4 ? 3 * wn_ / 4 : a_.cordMode == 1 ? wn_ / 2 : wn_ / 4;
        for (int32_t i = 1;; ++i) {
            // Tests the lines of the level before: once one lies within h_ref or w_ref of the
            // outer edge, a further level has no room and the quadrant is free of content.
            const bool stop = (lower_ ? hn_ - row <= a_.h_ref : row <= a_.h_ref) ||
                              (right_ ? wn_ - col <= a_.w_ref : col <= a_.w_ref);
            const int32_t k = n == 2 ? i : i - 1;
            // The cap keeps the shift by k + 1 below the 64 bits of the operand.
            if (stop || k > 60) return 1;
            // Each level halves the distance to the outer edge. With hn_ 3200, k = 1 gives dV 1600
            // and hV 800, so the row is 2400 in a lower quadrant and 800 in an upper one; k = 2
            // gives 2800 and 400.
            const int64_t dV = hn_ >> k, hV = hn_ >> (k + 1), dW = wn_ >> k, hW = wn_ >> (k + 1);
            row = lower_ ? hn_ - hV : hV;
            col = right_ ? wn_ - hW : hW;
            if (k == 1) {
                const int32_t ud = a_.user_define;
                // A negative user_define draws no line, which also keeps the divisor ud + 1 in the
                // loop from being 0.
                const int32_t lines = ud >= 1 ? ud : ud == 0 ? 1 : 0;
                for (int64_t j = 1; j <= lines; ++j) {
                    // Spreads the lines evenly over the quadrant's half. With wn_ 2000 and ud 3
                    // the left half gets columns 250, 500 and 750, the right half 1250, 1500 and
                    // 1750.
                    const int64_t at = right_ ? (j * wn_ / (int64_t(ud) + 1) + wn_) / 2 : (j * wn_ / (int64_t(ud) + 1)) / 2;
                    if (at >= wn_) break;
                    if (Vertical(at, dV)) return 0;
                }
            } else if (col < wn_ && Vertical(col, dV)) {
                return 0;
            }
            if (Horizontal(row, dW)) return 0;
        }
    }

private:
    bool Light(int64_t row, int64_t x) const { return pg_.Light(row, x, a_.limit); }
    bool InBand(int64_t row, int64_t x) const { return pg_.InBand(row, x, lo_, hi_); }

    // The first light pixel from `from` stepping by dir while the index stays short of
    // `stop`, else stop; along a column (fixed x) or along a row (fixed row).
    int64_t Edge(int64_t from, int64_t stop, int64_t dir, int64_t fixed, bool column) const
    {
        // `stop` itself is not tested; it doubles as the answer when no light pixel is found, so a
        // line is shortened by h_ref or w_ref at most.
        for (int64_t i = from; dir > 0 ? i < stop : i > stop; i += dir)
            if (column ? Light(i, fixed) : Light(fixed, i)) return i;
        return stop;
    }
    int64_t TopEdge(int64_t c) const { return Edge(0, a_.h_ref, 1, c, true); }
    int64_t BottomEdge(int64_t c) const { return Edge(hn_, hn_ - a_.h_ref, -1, c, true); }
    int64_t LeftEdge(int64_t r) const { return Edge(0, a_.w_ref, 1, r, false); }
    int64_t RightEdge(int64_t r) const { return Edge(wn_, wn_ - a_.w_ref, -1, r, false); }

    // A pixel counts only if it is inside the no_check margin and inside the document area, limits
    // included. Dense asks this of the brighter pixel p alone, not of q.
    bool InnerArea(int64_t row, int64_t x) const
    {
        const int64_t nc = a_.no_check1;
        return row >= nc && row <= pg_.high - nc && row >= a_.istr && row <= a_.iend && x >= nc &&
               x <= pg_.width - nc && x >= a_.jstr && x <= a_.jend;
    }

    // Transitions of p against q = p + dx in the block's rows and columns (inclusive).
    bool Dense(int64_t r0, int64_t r1, int64_t c0, int64_t c1, int64_t dx) const
    {
        uint64_t count = 0;
        // A step down into the ground band is left out, as it leads back to the ground and not to
        // a mark.
        for (int64_t y = r0; y <= r1; ++y)
            for (int64_t x = c0; x <= c1; ++x)
                if (InnerArea(y, x) && pg_.Transition(y, x, x + dx, a_.point) && !InBand(y, x + dx)) ++count;
        return TransitionDensity(count, a_.area) >= intline_;
    }

    // Walks column c over the dV rows next to the quadrant's outer edge. The outer end is moved in
    // to the first light pixel, which leaves out a dark margin there.
    bool Vertical(int64_t c, int64_t dV) const
    {
        int64_t top = lower_ ? hn_ - dV : TopEdge(c);
        // A line that starts at row 0 spans the full height, so its upper end needs the same
        // trimming as the lower one.
        if (lower_ && top == 0) top = TopEdge(c);
        const int64_t bottom = lower_ || dV == hn_ ? BottomEdge(c) : dV;
        if (top >= bottom) return false;
        const int64_t h = a_.h_ref;
        const bool nearSide = right_ ? c + h > wn_ : c < h;
        // The block starts h_ref columns left of the line and is w_ref wide: c 500, h_ref 100 and
        // w_ref 200 give columns 400 to 599.
        const int64_t c0 = c - h, c1 = c - h + a_.w_ref - 1;
        return WalkLine(top, bottom, lower_, h, [&](int64_t y) { return InBand(y, c); },
                        [&](int64_t y) {
                            // A block that would cross the working area is not counted. It is
                            // treated as having density 0, which meets the threshold only when
                            // that is 0 or less.
                            if (h == 0 || nearSide || (lower_ ? y + h > hn_ : y < h)) return intline_ <= 0;
                            // The block lies ahead of the walk: below y when going down, above y
                            // when going up. Both count y itself.
                            return lower_ ? Dense(y, y + h - 1, c0, c1, a_.jump) : Dense(y - h + 1, y, c0, c1, a_.jump);
                        });
    }

    // The counterpart of Vertical along a row: the block is centred on the row and reaches outward
    // from x in the direction of the walk.
    bool Horizontal(int64_t row, int64_t dW) const
    {
        int64_t left = right_ ? wn_ - dW : LeftEdge(row);
        if (right_ && left == 0) left = LeftEdge(row);
        const int64_t rightEnd = right_ || dW == wn_ ? RightEdge(row) : dW;
        if (left >= rightEnd) return false;
        const int64_t h = a_.h_ref, w = a_.w_ref;
        const bool nearEdge = h == 0 || (lower_ ? row + h / 2 > hn_ : row < h / 2);
        // Exactly h_ref rows around the line: row 500 with h_ref 100 gives 450 to 549.
        const int64_t r0 = row - h / 2, r1 = row - h / 2 + h - 1;
        return WalkLine(left, rightEnd, right_, w, [&](int64_t x) { return InBand(row, x); },
                        [&](int64_t x) {
                            if (nearEdge || (right_ ? x + w > wn_ : x <= w)) return intline_ <= 0;
                            const int64_t c0 = right_ ? x : x - w + 1, c1 = right_ ? x + w - 1 : x;
                            // The columns are cut to the line's trimmed ends, so a margin left out
                            // by the edge search is not counted. The compared pixel lies on the
                            // outward side, hence the negative jump on the left.
                            return Dense(r0, r1, c0 < left ? left : c0, c1 > rightEnd ? rightEnd : c1,
                                         right_ ? a_.jump : -a_.jump);
                        });
    }

    // Walks a line from lo up to before hi (forward) or from hi down to after lo, passing
    // over ground-band pixels; elsewhere asks dense(position) and then skips the block
    // (skip + 1 on); a backward walk ends once at or below skip.
    template <typename InBandAt, typename DenseAt>
    static bool WalkLine(int64_t lo, int64_t hi, bool forward, int64_t skip, InBandAt inBand, DenseAt dense)
    {
        for (int64_t p = forward ? lo : hi; forward ? p < hi : p > lo;) {
            if (inBand(p)) {
                p += forward ? 1 : -1;
                continue;
            }
            if (dense(p)) return true;
            if (forward) {
                // The next test falls one past the block just counted: with skip 100, a block at
                // 200 to 299 is followed by position 301.
                p += skip + 1;
            } else {
                // Tested before the subtraction, so a backward walk does not step below zero.
                if (p <= skip) break;
                p -= skip + 1;
            }
        }
        return false;
    }

    const TransitionPage& pg_;
    const QuadrantArgs& a_;
    bool lower_, right_;
    int64_t hn_, wn_;
    int32_t intline_;
    int32_t lo_, hi_;
};

// The release call, a null page and an unknown cordMode all answer 1, no content, before a walk is
// built.
int32_t CountTransitions(const TransitionPage& pg, const QuadrantArgs& a, int32_t free)
{
    MDBG(4, "", kIndent, "-->[%s:%d] %s in\n", VELTRO_HERE);
    if (free == 1 || !pg.page || a.cordMode < 1 || a.cordMode > 4) return 1;
    const int32_t result = QuadrantWalk(pg, a).Run();
    MDBG(4, "", kIndent, result ? "<--[%s:%d] %s out\n" : "<--[%s:%d] %s out(false)\n", VELTRO_HERE);
    return result;
}

// Caps a size at a quarter of the signed range, so the conversion cannot turn negative and width -
// 2 * w_ref cannot overflow.
int64_t Clamp64(uint64_t v)
{
    return v > uint64_t(INT64_MAX / 4) ? INT64_MAX / 4 : int64_t(v);
}

// Shared by both entries, which differ only in the bytes per pixel they pass.
int32_t CountOn(int32_t bytes, const uint8_t* page, uint64_t width, uint64_t high, int32_t background, uint8_t limit,
                uint8_t point, double line, int32_t cordMode, int32_t user_define, int32_t no_check1, int32_t back,
                uint64_t h_ref, uint64_t w_ref, uint64_t area, int32_t jump, uint64_t istr, uint64_t iend,
                uint64_t jstr, uint64_t jend, int32_t free)
{
    const TransitionPage pg{page, Clamp64(width), Clamp64(high), bytes};
    const QuadrantArgs a{background,     limit,          point, line,         cordMode,     user_define,
                         no_check1,      back,           Clamp64(h_ref), Clamp64(w_ref), area, jump,
                         Clamp64(istr), Clamp64(iend), Clamp64(jstr), Clamp64(jend)};
    return CountTransitions(pg, a, free);
}

}  // namespace

int32_t ColorCountTransitionNumber(const uint8_t* page, uint64_t width, uint64_t high, int32_t background,
                                   uint8_t limit_point, uint8_t color_point, double line, int32_t cordMode,
                                   int32_t user_define, int32_t no_check1, int32_t back, uint64_t h_ref,
                                   uint64_t w_ref, uint64_t area, int32_t jump, uint64_t istr, uint64_t iend,
                                   uint64_t jstr, uint64_t jend, int32_t free)
{
    // With three bytes a pixel, color_point is held against the difference of the byte sums, while
    // limit_point and the ground band apply to each byte.
    return CountOn(3, page, width, high, background, limit_point, color_point, line, cordMode, user_define, no_check1,
                   back, h_ref, w_ref, area, jump, istr, iend, jstr, jend, free);
}

int32_t GrayCountTransitionNumber(const uint8_t* page, uint64_t width, uint64_t high, int32_t background,
                                  uint8_t limit_point, uint8_t gray_point, double line, int32_t cordMode,
                                  int32_t user_define, int32_t no_check1, int32_t back, uint64_t h_ref,
                                  uint64_t w_ref, uint64_t area, int32_t jump, uint64_t istr, uint64_t iend,
                                  uint64_t jstr, uint64_t jend, int32_t free)
{
    // With one byte a pixel, gray_point is simply the difference of two gray values.
    return CountOn(1, page, width, high, background, limit_point, gray_point, line, cordMode, user_define, no_check1,
                   back, h_ref, w_ref, area, jump, istr, iend, jstr, jend, free);
}
