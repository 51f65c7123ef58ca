// Paper-edge analysis. Works on a point-sampled grid a few percent of the page's size:
//  1. sample copy and its histogram;
//  2. background level and band (DetectBackgroundColor);
//  3. on a dark backing, peel the backing off the marked copy from the left and right
//     ends of every row (bottom-up, then top-down) and then column by column;
//  4. peaks and valleys of the remaining histogram;
//  5. on a dark or absent backing, the paper rectangle (or a dark box inside it);
//  6. on a light backing, the rectangle from the first rows and columns with content.
// Cells outside the grid read as background (128), so no walk leaves the grid.
#include "imagelib/threshold/paper_edge.h"

#include "imagelib/threshold/background_level.h"
#include "imagelib/threshold/engine_log.h"
#include "imagelib/threshold/engine_state.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace orvel {
namespace {

// Doubles as a gray value and as the mark for peeled cells. It works because buildSample stores a
// real 128 as 127.
constexpr uint8_t kMarked = 128;

bool within(int a, int b, int d) { return std::abs(a - b) <= d; }

// Holds two w x h planes in one borrowed block: sample keeps the page as read, marked loses cells
// to the peeling. While cells are removed through mark(), hist and count describe exactly the
// cells still open.
class Grid {
public:
    Grid(uint8_t* block, int64_t w, int64_t h) : sample(block), marked(block + w * h), w(w), h(h) {}

    int at(int64_t r, int64_t c) const
    {
        return (r >= 0 && r < h && c >= 0 && c < w) ? marked[r * w + c] : kMarked;
    }
    bool open(int64_t r, int64_t c) const { return at(r, c) != kMarked; }

    void mark(int64_t r, int64_t c)
    {
        if (r < 0 || r >= h || c < 0 || c >= w)
            return;
        uint8_t& v = marked[r * w + c];
        // A cell may be marked repeatedly by different sweeps; leaving here keeps it from being
        // subtracted from the histogram twice.
        if (v == kMarked)
            return;
        --hist[v];
        --count;
        v = kMarked;
    }

    // Brings the cells back but not hist or count, which keep the state after peeling.
    void restorePlainCopy() { std::memcpy(marked, sample, static_cast<size_t>(w * h)); }

    uint8_t* sample;
    uint8_t* marked;
    int64_t w;
    int64_t h;
    uint32_t hist[kHistogramBins] = {};
    uint32_t count = 0;
};

// lo..hi are the values taken as backing; lo2..hi2 is 5 wider on each side and serves as the
// stricter test for a cell that stands out by itself.
struct Band {
    int lo, hi, lo2, hi2;
    bool inside(int v) const { return v >= lo && v <= hi; }
};

// For B = 30, bkmin = 22 and bkmax = 40 the band is 17..45 and the wide one 12..50. When bkmax is
// not more than 5 above B, hi is B + 10 instead. lo2 may fall below zero, and then no value is
// under it.
Band backgroundLimits(int B, int bkmin, int bkmax)
{
    Band b{};
    if (B + 5 < bkmax)
        b.hi = bkmax > 250 ? 255 : bkmax + 5;
    else
        b.hi = B > 245 ? 255 : B + 10;
    b.lo = std::min(std::max(0, bkmin - 5), std::max(0, B - 10));
    b.hi2 = b.hi + 5;
    b.lo2 = b.lo - 5;
    return b;
}

// Takes one pixel in every f in both directions, without averaging. Colour is mixed 1:2:1, so
// bytes 200, 100, 60 give 460 >> 2 = 115.
void buildSample(const SourcePage& page, int bits, int64_t f, Grid& g)
{
    const int bpp = bits / 8;
    const int offset = (bits == 32 && (page.scanMode & 0x10)) ? 1 : 0;
    for (int64_t y = 0; y < g.h; ++y) {
        const uint8_t* row = page.data + f * y * page.stride;
        uint8_t* out = g.sample + y * g.w;
        for (int64_t x = 0; x < g.w; ++x) {
            const uint8_t* p = row + f * x * bpp;
            int v = bpp == 1 ? p[0] : (p[offset] + 2 * p[offset + 1] + p[offset + 2]) >> 2;
            if (v == kMarked)
                v = 127;
            out[x] = static_cast<uint8_t>(v);
            ++g.hist[v];
        }
    }
    g.count = static_cast<uint32_t>(g.w * g.h);
    g.restorePlainCopy();
}

// Stage 3: peeling a dark backing off the marked copy.
class Peeler {
public:
    Peeler(Grid& g, const Band& band, int64_t m) : g_(g), b_(band), m_(m)
    {
        Lm_ = (g.w >> 1) - m;
        Rm_ = (g.w >> 1) + m;
    }

    // The rectangle starts inverted so the first row can set its sides. The bottom row is marked
    // before the upward sweep and the top row before the downward one, because each sweep compares
    // a row with the one it has just left. The upward sweep starts one row above the last, so a
    // bottom of h - 1 is widened to h.
    PaperRect run()
    {
        rect_ = {g_.w, g_.h, 0, 0};
        for (int64_t c = 0; c < g_.w; ++c)
            g_.mark(g_.h - 1, c);
        const int64_t endRow = sweepBottomUp();
        if (rect_.bottom == g_.h - 1)
            rect_.bottom = g_.h;
        for (int64_t c = 0; c < g_.w; ++c)
            g_.mark(0, c);
        sweepTopDown(endRow);
        sweepColumns();
        return rect_;
    }

private:
    // cL is the first column kept and cR is one past the last. A through flag means that side's
    // walk reached the centre without meeting paper.
    struct RowResult {
        int64_t cL, cR;
        bool leftThrough, rightThrough;
    };

    // One row's walks and fills; nb is the row the walks compare with (the one below
    // on the bottom-up sweep, the one above on the top-down sweep).
    RowResult walkRow(int64_t r, int nb, bool zeroExempt)
    {
        // A walk stops at the first cell that passes three tests: it has an open cell above or
        // below, it leaves the band or continues the compared row within 10, and it is backed by
        // the wide band, by its inner neighbour or by that row. With a band of 17..45 and an open
        // cell above, 48 next to 47 stops the walk; 48 next to 30 stops it only if the compared
        // row is open there. Everything before the stop is marked.
        const Band& b = b_;
        RowResult res{};
        g_.mark(r, 0);
        res.cL = Lm_;
        res.leftThrough = true;
        for (int64_t c = 1; c < Lm_; ++c) {
            const int v = g_.at(r, c);
            if (v != kMarked) {
                const bool a = g_.open(r + 1, c) || g_.open(r - 1, c);
                // On the upward sweep a value of 0 does not count as darker than the band, so it
                // can stop the walk only by continuing the row below.
                const bool bb = v > b.hi || (v < b.lo && !(zeroExempt && v == 0)) ||
                                (g_.open(r + nb, c) && within(v, g_.at(r + nb, c + 1), 10));
                const int right = g_.at(r, c + 1);
                const bool cc = v > b.hi2 || v < b.lo2 || right > b.hi || right < b.lo ||
                                g_.open(r + nb, c);
                if (a && bb && cc) {
                    res.cL = c;
                    res.leftThrough = false;
                    break;
                }
            }
            g_.mark(r, c);
        }
        grow(res.cL);

        // The mirror of the left walk; cR is stored as c + 1 to stay an exclusive end.
        g_.mark(r, g_.w - 1);
        res.cR = Rm_;
        res.rightThrough = true;
        for (int64_t c = g_.w - 2; c >= Rm_; --c) {
            const int v = g_.at(r, c);
            if (v != kMarked) {
                const bool a = g_.open(r + 1, c) || g_.open(r - 1, c);
                const bool bb = v > b.hi || (v < b.lo && !(zeroExempt && v == 0)) ||
                                (g_.open(r + nb, c) && within(v, g_.at(r + nb, c - 1), 10));
                const int left = g_.at(r, c - 1);
                const bool cc = v > b.hi2 || v < b.lo2 || left > b.hi || left < b.lo ||
                                g_.open(r + nb, c);
                if (a && bb && cc) {
                    res.cR = c + 1;
                    res.rightThrough = false;
                    break;
                }
            }
            g_.mark(r, c);
        }
        grow(res.cR);
        return res;
    }

    // The left walk found only backing, so the peeling goes on past the centre, up to cR. It halts
    // at a cell outside the band or one that continues the compared row within 10, and cL moves
    // there.
    void fillAfterLeft(int64_t r, int nb, RowResult& res)
    {
        for (int64_t c = Lm_; c < Lm_ + 2 * m_; ++c)
            g_.mark(r, c);
        int64_t c = Rm_;
        for (; c < res.cR; ++c) {
            const int v = g_.at(r, c);
            if (!b_.inside(v) || !(!g_.open(r + nb, c) || !within(v, g_.at(r + nb, c + 1), 10)))
                break;
            g_.mark(r, c);
        }
        res.cL = c;
    }

    // Mirror of fillAfterLeft, run after it. If both walks went through, cL already stands at Rm_,
    // the loop does nothing and cR becomes Lm_, which leaves the row with no kept span.
    void fillAfterRight(int64_t r, int nb, RowResult& res)
    {
        for (int64_t c = Lm_; c < Rm_; ++c)
            g_.mark(r, c);
        int64_t c = Lm_ - 1;
        for (; c >= res.cL && c >= 0; --c) {
            const int v = g_.at(r, c);
            if (!b_.inside(v) || !(!g_.open(r + nb, c) || !within(v, g_.at(r + nb, c - 1), 10)))
                break;
            g_.mark(r, c);
        }
        res.cR = c + 1;
    }

    // Both ends of a row pass through here, and either may move either side, because after a
    // through walk an end lies at the centre.
    void grow(int64_t c)
    {
        rect_.left = std::min(rect_.left, c);
        rect_.right = std::max(rect_.right, c);
    }

    // Climbs until the kept span starts to narrow on the side that last ran through, and returns
    // that row. Without such a turn it returns h - 1, which lets the downward sweep cover nearly
    // the whole grid.
    int64_t sweepBottomUp()
    {
        int64_t pL = g_.w, pR = 0;
        for (int64_t r = g_.h - 2; r >= 1; --r) {
            RowResult res = walkRow(r, +1, true);
            if (!(res.leftThrough && res.rightThrough)) {
                if (r < rect_.top)
                    rect_.top = r - 1;
                if (r > rect_.bottom)
                    rect_.bottom = r + 1;
            }
            if (res.leftThrough) {
                fillAfterLeft(r, +1, res);
                state_ = 1;
            }
            if (res.rightThrough) {
                fillAfterRight(r, +1, res);
                state_ = 2;
                if (pR > res.cR && pR > Lm_)
                    return r;
            } else if ((res.cL > pL && state_ == 1 && pL < Rm_) ||
                       (state_ == 2 && pR > res.cR && pR > Lm_)) {
                return r;
            }
            pL = res.cL;
            pR = res.cR;
        }
        return g_.h - 1;
    }

    void sweepTopDown(int64_t endRow)
    {
        int64_t pL = g_.w, pR = 0;
        // Stays clear of the row where the upward sweep stopped: a return of 40 means rows 1 to 38
        // are walked here.
        for (int64_t r = 1; r <= endRow - 2; ++r) {
            RowResult res = walkRow(r, -1, false);
            if (!(res.leftThrough && res.rightThrough)) {
                if (r + 1 < rect_.top)
                    rect_.top = r;
                if (r + 1 > rect_.bottom)
                    rect_.bottom = r + 1;
            }
            if (res.leftThrough) {
                fillAfterLeft(r, -1, res);
                state_ = 1;
            }
            if (res.rightThrough) {
                fillAfterRight(r, -1, res);
                state_ = 2;
            }
            // Stops when the peeled side starts to narrow, as the upward sweep does, but the end
            // must lie on its own side of the centre in both rows.
            if ((res.cL > pL && state_ == 1 && pL < Lm_ && res.cL < Lm_) ||
                (state_ == 2 && pR > res.cR && pR > Rm_ && res.cR > Rm_))
                return;
            pL = res.cL;
            pR = res.cR;
        }
    }

    // Peels columns inward from both sides within the rows found by the sweeps. Walks begin at row
    // 1, so a top of 1 is first widened to 0. The outermost columns are marked up front because
    // the tests look at the outer neighbour.
    void sweepColumns()
    {
        if (rect_.top == 1)
            rect_.top = 0;
        const int64_t top = rect_.top, bottom = rect_.bottom;
        for (int64_t r = top; r < bottom; ++r) {
            g_.mark(r, 0);
            g_.mark(r, g_.w - 1);
        }
        auto outside = [&](int v) { return !b_.inside(v); };
        for (int64_t c = 1; c < g_.w - 1 && top < bottom; ++c) {
            const int64_t cr = g_.w - 1 - c;
            // These defaults stand for a column peeled from end to end and cannot meet the stop
            // test below.
            int64_t dL = bottom, uL = top, dR = bottom, uR = top;
            for (int64_t r = top; r < bottom; ++r) {
                const int v = g_.at(r, c);
                // A cell is kept if its outer neighbour was kept, or if it, its inner neighbour
                // and the cell below all leave the band; a single odd cell does not end the
                // peeling.
                if (v != kMarked && (g_.open(r, c - 1) ||
                                     (outside(v) && outside(g_.at(r, c + 1)) && outside(g_.at(r + 1, c))))) {
                    dL = r;
                    break;
                }
                g_.mark(r, c);
            }
            for (int64_t r = bottom - 1; r >= top; --r) {
                const int v = g_.at(r, c);
                if (v != kMarked && (g_.open(r, c - 1) || g_.open(r, c + 1)) &&
                    (outside(v) || (g_.open(r, c - 1) && g_.open(r, c - 2) &&
                                    within(v, g_.at(r - 1, c - 1), 10)))) {
                    uL = r + 1;
                    break;
                }
                g_.mark(r, c);
            }
            for (int64_t r = top; r < bottom; ++r) {
                const int v = g_.at(r, cr);
                if (v != kMarked && (g_.open(r, cr + 1) ||
                                     (outside(v) && outside(g_.at(r, cr - 1)) && outside(g_.at(r + 1, cr))))) {
                    dR = r;
                    break;
                }
                g_.mark(r, cr);
            }
            for (int64_t r = bottom - 1; r >= top; --r) {
                const int v = g_.at(r, cr);
                if (v != kMarked && (outside(v) || (g_.open(r, cr + 1) && g_.open(r, cr + 2) &&
                                                    within(v, g_.at(r - 1, cr + 1), 10)))) {
                    uR = r + 1;
                    break;
                }
                g_.mark(r, cr);
            }
            // All four scans kept their first cell, so both columns are whole and the columns
            // further in are left alone. Otherwise the loop runs on over the full width.
            if (dL == top && uL == bottom && uR == bottom && dR == top)
                break;
        }
    }

    Grid& g_;
    const Band& b_;
    int64_t m_;
    int64_t Lm_ = 0, Rm_ = 0;
    // Side that last ran through, 1 for left and 2 for right. It carries over from the upward into
    // the downward sweep.
    int state_ = 0;
    PaperRect rect_;
};

// Cells to source pixels; `fullBottom` when the cell rectangle reaches the last row.
PaperRect cellsToPixels(const PaperRect& c, int64_t f, int64_t h, int64_t width, int64_t height)
{
    PaperRect p;
    // The top begins one pixel after the sample row above it: with f = 6, cell row 5 gives 30 - 6
    // + 1 = 25, while column 5 gives 30.
    p.top = c.top > 0 ? std::max<int64_t>(0, f * c.top - f + 1) : 0;
    p.left = f * c.left;
    p.right = std::min(f * c.right, width);
    p.bottom = c.bottom == h ? std::min(f * h, height) : std::min(f * c.bottom - f + 1, height);
    return p;
}

// True when neighbouring cells in from..to differ by less than 6, and also for a range of fewer
// than two cells. Marked cells take part as 128.
bool noStepOf6(const Grid& g, int64_t r, int64_t from, int64_t to)
{
    for (int64_t c = from; c + 1 < to; ++c)
        if (std::abs(g.at(r, c) - g.at(r, c + 1)) >= 6)
            return false;
    return true;
}

// Stage 5: the rectangle on a dark or absent backing. Returns -1003 for an inverted box.
int darkBackingRect(Grid& g, const PaperRect& peeled, int B, const int32_t* A, int n, int64_t f,
                    int64_t m, int64_t width, int64_t height, PaperRect& rect)
{
    // Picks the most populated peak of the histogram left after peeling.
    int idx = 0;
    for (int j = 1; j < n; ++j)
        if (g.hist[A[j]] > g.hist[A[idx]])
            idx = j;
    // If that peak is within 10 of the backing, or the backing is 0, the two cannot be told apart:
    // the marks are dropped and the whole area is returned.
    if (std::abs(A[idx] - B) < 10 || B == 0) {
        g.restorePlainCopy();
        rect = {0, 0, width, height};
        return 0;
    }
    // The limit for dark cells lies midway between the main peak and the one before it, at most
    // 128: peaks 40 and 180 give 110, peaks 60 and 210 give 128 instead of 135.
    int t = idx == 0 ? 128 : (A[idx] + A[idx - 1]) >> 1;
    if (t >= 128)
        t = 128;
    auto sampleAt = [&](int64_t r, int64_t c) {
        return (r >= 0 && r < g.h && c >= 0 && c < g.w) ? g.sample[r * g.w + c] : 255;
    };

    // Starts inverted; rows with dark content then widen it.
    PaperRect box{peeled.right, peeled.bottom, peeled.left, peeled.top};
    for (int64_t r = peeled.top + m; r <= peeled.bottom - m - 1; ++r) {
        // s and e become the row's first and last open cells; x1 and x2 then close in on the first
        // and last samples darker than t.
        int64_t s = peeled.left + m;
        while (s < peeled.right && !g.open(r, s))
            ++s;
        int64_t e = peeled.right - m;
        while (e >= 2 && !g.open(r, e))
            --e;
        int64_t x1 = s;
        while (x1 < e && sampleAt(r, x1) >= t)
            ++x1;
        if (x1 >= e)
            continue;
        int64_t x2 = e;
        while (x2 > x1 && sampleAt(r, x2) >= t)
            --x2;
        // Within 24 rows of the top or bottom, a dark run near the left or right end that has no
        // step of 6 is taken as shading, and the row does not widen the box.
        if (x1 + 2 < x2 && x1 < e && s < x2 && (r <= peeled.top + 24 || r >= peeled.bottom - 24)) {
            if (x2 <= s + 24 && noStepOf6(g, r, s, x2))
                x1 = x2;
            if (e <= x1 + 24 && noStepOf6(g, r, x1 + 1, x2))
                continue;
        }
        if (x1 != x2) {
            box.left = std::min(box.left, x1);
            box.right = std::max(box.right, x2);
            box.top = std::min(box.top, r);
            box.bottom = std::max(box.bottom, r);
        }
    }

    const int64_t bw = box.right - box.left, bh = box.bottom - box.top;
    const int64_t pw = peeled.right - peeled.left, ph = peeled.bottom - peeled.top;
    // The dark box replaces the paper only when it is under half of it both ways: on 200 x 280
    // cells, 90 x 130 counts and 110 x 130 does not. The marked plane is then rewritten so that
    // only the box stays open, since GetMean reads that plane.
    if (bw > 0 && bh > 0 && 2 * bw < pw && 2 * bh < ph) {
        for (int64_t r = 0; r < g.h; ++r)
            for (int64_t c = 0; c < g.w; ++c) {
                const bool in = r >= box.top && r < box.bottom && c >= box.left && c < box.right;
                g.marked[r * g.w + c] = in ? g.sample[r * g.w + c] : kMarked;
            }
        rect = cellsToPixels(box, f, g.h, width, height);
        if (rect.bottom < rect.top && rect.right < rect.left)
            return static_cast<int>(ERR_BLANKPAGE);
    } else {
        rect = cellsToPixels(peeled, f, g.h, width, height);
    }
    return 0;
}

}  // namespace

// Moves each side in to the first row or column with content, found as two adjacent cells outside
// the background range. A side without content keeps the page edge. Reads the unmarked samples.
void ScanLightBorders(const uint8_t* sample, int B, PaperRect& rect, int64_t pixel, int64_t line, int64_t k,
                      int64_t m)
{
    const int64_t f = 2 * k;
    const int64_t width = pixel - 2 * m, height = line - 2 * m;
    const int64_t w = std::max<int64_t>(width / f, 0), h = std::max<int64_t>(height / f, 0);
    const EngineState& st = engineState();
    int lo, hi;
    // Levels 128 and 255 use the fixed range 128..250. Otherwise the range is 15 around B when
    // bkmax is 0, or the measured one widened by 10: B = 240 alone gives 225..255.
    if (B == 128 || B == 255) {
        lo = 128;
        hi = 250;
    } else if (st.bkmax == 0) {
        lo = std::max(0, B - 15);
        hi = std::min(255, B + 15);
    } else {
        lo = std::max(0, st.bkmin - 10);
        hi = st.bkmax > 245 ? 255 : st.bkmax + 10;
    }
    rect = {0, 0, width, height};
    const int64_t size = w * h;
    // Cells are addressed linearly; a pair reaching past the grid is no content.
    auto content = [&](int64_t a, int64_t b) {
        if (a < 0 || b < 0 || a >= size || b >= size)
            return false;
        const int va = sample[a], vb = sample[b];
        return (va < lo || va > hi) && (vb < lo || vb > hi);
    };
    // Each row or column is searched in two stretches that leave out m cells at the ends and 6m in
    // the middle. With w = 100 and m = 2 these are cells 2..43 and 56..97. A grid too narrow for
    // this keeps the whole rectangle.
    const int64_t n = (w >> 1) - 4 * m;
    const int64_t nv = (h >> 1) - 4 * m;
    if (n > 0) {
        auto rowHas = [&](int64_t r) {
            for (int64_t base : {m, 3 * m + (w >> 1)})
                for (int64_t c = base; c < base + n; ++c)
                    if (content(r * w + c, r * w + c + 1))
                        return true;
            return false;
        };
        auto columnHas = [&](int64_t c) {
            for (int64_t base : {m, 3 * m + (h >> 1)})
                for (int64_t r = base; r < base + nv; ++r)
                    if (content(r * w + c, (r + 1) * w + c))
                        return true;
            return false;
        };
        for (int64_t r = 0; r < h; ++r)
            if (rowHas(r)) {
                rect.top = f * r;
                break;
            }
        for (int64_t r = h - 1; r >= 1; --r)
            if (rowHas(r)) {
                rect.bottom = f * r;
                break;
            }
        // Left is sought only before the centre and right only after it, so the two cannot cross.
        for (int64_t c = 0; c <= (w >> 1) - 1; ++c)
            if (columnHas(c)) {
                rect.left = f * c;
                break;
            }
        for (int64_t c = w - 1; c >= (w >> 1) + 1; --c)
            if (columnHas(c)) {
                rect.right = f * c;
                break;
            }
    }
}

// Needs a block with room for two grids. The marked plane stays in it after the return, and
// GetMean takes its average from there.
int DetectPaperEdge(const SourcePage& page, int bitsPerPixel, uint8_t* block, uint8_t& background,
                    int64_t k, PaperRect& rect, int64_t m, int32_t (&A)[kPeakListSize],
                    int32_t (&V)[kPeakListSize])
{
    ORVEL_LOG("%d:[%s:%d] DetectPaperEdge in\n");
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return static_cast<int>(SS_NOTSUPPORT);
    const int64_t f = 2 * k;
    const int64_t width = page.pixel - 2 * m, height = page.line - 2 * m;
    Grid g(block, std::max<int64_t>(width / f, 0), std::max<int64_t>(height / f, 0));
    buildSample(page, bitsPerPixel, f, g);

    DetectBackgroundColor(page, g.sample, g.w, g.h, m, background);
    const EngineState& st = engineState();
    const int B = background;
    const Band band = backgroundLimits(B, st.bkmin, st.bkmax);
    const bool dark = B < 128;

    PaperRect cells{0, 0, g.w, g.h};
    // Level 0 skips the peeling although it counts as dark; darkBackingRect then returns the whole
    // area for it.
    if (B >= 1 && B <= 127)
        cells = Peeler(g, band, m).run();
    // Must come after the peeling, which has taken the backing's cells out of the histogram.
    const int n = FindHistogramPeaks(g.hist, g.count, A, V);

    int result = 0;
    if (dark) {
        result = darkBackingRect(g, cells, B, A, n, f, m, width, height, rect);
    } else {
        ScanLightBorders(g.sample, B, rect, page.pixel, page.line, k, m);
        g.restorePlainCopy();
    }
    if (result != 0)
        return result;

    // An inverted rectangle, or one thinner than 2m, falls back to the full page.
    if (rect.left + 2 * m > rect.right || rect.top + 2 * m > rect.bottom)
        rect = {0, 0, page.pixel, page.line};
    MDBG(kLogPlain, "", "", "%d DetectPaperEdge out: Image area: (%d, %d), (%d, %d), area define by(W/B):%d, \n",
         0, static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right),
         static_cast<int>(rect.bottom), dark ? 255 : 0);
    return 0;
}

// Samples the page, lets DetectPaperEdge find the paper, and averages the cells inside it. Also
// corrects background through the reference.
int GetMean(const SourcePage& page, int bitsPerPixel, uint16_t xRes, uint8_t& background,
            PaperMean& out)
{
    ORVEL_LOG("%d:[%s:%d] GetMean in\n");
    // The grid step is 2k: at 300 dpi k is 3 and the step 6, so 2550 x 3300 pixels become 425 x
    // 550 cells.
    const int64_t k = xRes <= 199 ? 1 : xRes <= 249 ? 2 : xRes <= 449 ? 3 : 4;
    const int64_t f = 2 * k;
    // Ample for both planes: the page above gets 851 x 1101 = 936951 bytes, and two grids take
    // 467500.
    const uint64_t blockSize = uint64_t(page.line / k + 1) * uint64_t(page.pixel / k + 1);
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(nullptr, blockSize, kAllocZeroFill));
    if (!block) {
        ORVEL_LOG("%d:[%s:%d] GetMean out - allocate fail!!\n");
        return static_cast<int>(SS_LOWMEMORY);
    }
    PaperRect rect;
    int32_t A[kPeakListSize], V[kPeakListSize];
    const int edge = DetectPaperEdge(page, bitsPerPixel, block, background, k, rect, 0, A, V);
    // Only an unsupported depth ends the run; after other results the rectangle is set and the
    // mean is still taken.
    if (edge == SS_NOTSUPPORT) {
        FreeMemory(block);
        return edge;
    }

    const int64_t w = page.pixel / f, h = page.line / f;
    // The offset must equal the grid's own w x h, which holds because the margin passed above is
    // 0.
    const uint8_t* marked = block + w * h;
    const int64_t L = std::max<int64_t>(rect.left / f, 0), R = std::min<int64_t>(rect.right / f, w);
    const int64_t T = std::max<int64_t>(rect.top / f, 0), Bt = std::min<int64_t>(rect.bottom / f, h);
    uint64_t hist[256] = {};
    uint64_t count = 0;
    double sum = 0;
    for (int64_t r = T; r < Bt; ++r) {
        const uint8_t* row = marked + r * w;
        int64_t a = L, b = R;
        // Marked cells are trimmed from the row's ends only; any between open cells count as 128.
        while (a < b && row[a] == kMarked)
            ++a;
        while (b > a && row[b - 1] == kMarked)
            --b;
        for (int64_t c = a; c < b; ++c) {
            ++hist[row[c]];
            sum += row[c];
        }
        count += static_cast<uint64_t>(b - a);
    }
    FreeMemory(block);

    out.mean = count ? static_cast<uint8_t>(static_cast<int64_t>(sum / static_cast<double>(count))) : 0;
    uint64_t dark = 0;
    for (int v = 0; v <= 95; ++v)
        dark += hist[v];
    // Light means at most one cell in a hundred below 96, rounded down: 250 cells allow 2. An area
    // without cells also counts as light, with mean 0.
    out.light = dark <= count / 100 ? 1 : 0;
    ORVEL_LOG("%d:[%s:%d] GetMean out\n");
    return 0;
}

// Full-resolution counterpart of GetMean for a page of one byte per pixel. Returns the number of
// pixels counted, which is also the sum of hist.
uint32_t GetBandedPaperMean(const SourcePage& page, const PaperRect& rect, uint8_t background,
                            uint32_t (&hist)[kBandedHistogramBins], uint8_t& mean)
{
    std::fill(std::begin(hist), std::end(hist), 0u);
    mean = 0;
    const EngineState& st = engineState();
    // The backing range is bkmin..bkmax, or the background level alone when bkmax is 0, widened by
    // 10 and clipped to a byte.
    const int lo = std::max(0, (st.bkmax != 0 ? st.bkmin : background) - 10);
    const int hi = std::min(255, (st.bkmax != 0 ? st.bkmax : background) + 10);
    auto outside = [&](uint8_t v) { return v < lo || v > hi; };
    // Rows up to the bottom one included: clipped, so a rectangle reaching the
    // page's end reads no row past it.
    const int64_t left = std::max<int64_t>(rect.left, 0), right = std::min<int64_t>(rect.right, page.pixel);
    const int64_t top = std::max<int64_t>(rect.top, 0), bottom = std::min<int64_t>(rect.bottom, page.line - 1);
    uint32_t count = 0;
    uint64_t sum = 0;
    for (int64_t y = top; y <= bottom; ++y) {
        const uint8_t* row = page.data + y * page.stride;
        // Backing is trimmed from both ends of the row, while such values further in still count.
        // In a row of backing only, first ends up past last and nothing is added.
        int64_t first = left, last = right - 1;
        while (first < right && !outside(row[first]))
            ++first;
        while (last > first && !outside(row[last]))
            --last;
        for (int64_t x = first; x <= last; ++x) {
            ++hist[row[x]];
            sum += row[x];
        }
        if (last >= first)
            count += static_cast<uint32_t>(last - first + 1);
    }
    // With no pixel counted the mean stays 0, and the division is skipped.
    if (count)
        mean = static_cast<uint8_t>(sum / count);
    return count;
}

}  // namespace orvel
