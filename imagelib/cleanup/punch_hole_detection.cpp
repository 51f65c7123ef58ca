// The four stages of punch-hole detection.
#include "imagelib/cleanup/punch_hole_detection.h"

#include <cstdlib>
#include <initializer_list>
#include <new>
#include <utility>

#include "imagelib/cleanup/punch_hole_shapes.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"

namespace {

// Finds punch holes from contours in four stages that share one Detector. Contours near an edge
// are grouped into rows, the rows are judged as squares or circles, remaining contours are tried
// singly, and the lists are then filtered by score. The stages communicate through the rows, the
// output lists and mask bits: a box marked kPhrHole is not searched again, so the stage order
// matters. Lookups by the shape searches are charged to a common budget, which can end the
// searching early while selection still runs.
struct Tuning {
    PHRWeights square, circle, pair, oblong;
    // step is the bonus per partner; t1 admits a single shape, t2 makes a row member count as
    // good, and t3 is the final score needed.
    int step, t1, t2, t3;
};

// Thresholds scale linearly with s and equal the written constants at s = 50. On a background
// above 100, s = 60 gives t1 = 60 * 614 / 50 = 736, so a larger s demands better shapes.
Tuning TuningFor(int background, int s)
{
    if (background > 100)
        return {{1382, 1638}, {1382, 1638}, {1382, 1638}, {1382, 1638}, 128, s * 614 / 50, s * 512 / 50, s * 1024 / 50};
    return {{1536, 5120}, {1536, 5120}, {1536, 5120}, {1689, 3276}, 64, s * 819 / 50, s * 716 / 50, s * 1024 / 50};
}

struct Detector {
    PHRImage im;
    int64_t budget;
    PHRBand band;
    Tuning tune;
    PHRHoleLists* lists;
    // im.work points at this field, so the counting functions add to it directly. A copied
    // Detector would still charge the original.
    int64_t work = 0;
    bool budgetLogged = false;
    PHRHole rows[4][kPhrListCapacity];  // top, bottom, left, right
    int rowCount[4] = {0, 0, 0, 0};

    // A shape counts as taken when the mask pixel at its box's centre carries the bit; the clamps
    // keep that read inside the image.
    uint8_t CentreBits(const PHRHole& h) const
    {
        int cx = (h.left + h.right) >> 1, cy = (h.top + h.bottom) >> 1;
        cx = cx < 0 ? 0 : (cx >= im.W ? im.W - 1 : cx);
        cy = cy < 0 ? 0 : (cy >= im.H ? im.H - 1 : cy);
        return im.mask[int64_t(cy) * im.W + cx];
    }

    // True once the searches have spent the page's budget: no further shape is searched.
    bool Spent()
    {
        // Tested between shapes, not within one, so a search already begun finishes and work can
        // end above the budget.
        if (work < budget) return false;
        if (!budgetLogged)
            MDBG(kLogExport, "", "", "[%s:%d] Warning! Hole search stopped at its work budget.\n", "PHRHoleDetect",
                 __LINE__);
        budgetLogged = true;
        return true;
    }

    // Marks the whole box, clipped to the image, so a later contour centred anywhere in it is
    // recognised, such as the inner outline of the same hole.
    void MarkBox(const PHRHole& h, uint8_t bit)
    {
        for (int y = h.top < 0 ? 0 : h.top; y <= h.bottom && y < im.H; ++y)
            for (int x = h.left < 0 ? 0 : h.left; x <= h.right && x < im.W; ++x) im.mask[int64_t(y) * im.W + x] |= bit;
    }
};

PHRHole BoxOf(const SCContour& c)
{
    return {int32_t(c.minX), int32_t(c.minY), int32_t(c.maxX), int32_t(c.maxY), 0};
}

PHRBox AsBox(const PHRHole& h) { return {h.left, h.top, h.right, h.bottom}; }
PHRHole AsHole(const PHRBox& b, int score) { return {b.left, b.top, b.right, b.bottom, score}; }

// Stage 1: a contour in an edge band gathers its look-alikes along that edge.
void FindRows(Detector& d, const SCContour* list, int64_t n)
{
    const PHRBand& b = d.band;
    for (int64_t k = 0; k < n; ++k) {
        const SCContour& K = list[k];
        // Tested once for both directions: a corner contour that has just joined a column may
        // still start a row along the top or bottom.
        if (d.CentreBits(BoxOf(K)) & (kPhrHole | kPhrRowMember)) continue;
        for (int vertical = 1; vertical >= 0; --vertical) {
            const int64_t at = vertical ? K.centerX : K.centerY;
            const int lo = vertical ? b.xLow : b.yLow, hi = vertical ? b.xHigh : b.yHigh;
            // Only centres strictly outside lo..hi lie in a band, so a contour in the middle of
            // the page starts no group.
            if (!(at < lo || at > hi)) continue;
            PHRHole group[kPhrListCapacity];
            int count = 0;
            group[count++] = BoxOf(K);
            for (int64_t j = 0; j < n && count < kPhrListCapacity; ++j) {
                const SCContour& c = list[j];
                const int64_t cAt = vertical ? c.centerX : c.centerY;
                // Look-alikes must lie in a band too, with centres at most 24 apart across the
                // row: a start at 40 accepts 16 to 64.
                if (j == k || !(cAt < lo || cAt > hi) || std::llabs(cAt - at) > 24) continue;
                if (d.CentreBits(BoxOf(c)) & (kPhrHole | kPhrRowMember)) continue;
                if (std::llabs(c.width - K.width) > 19 || std::llabs(c.height - K.height) > 19) continue;
                group[count++] = BoxOf(c);
            }
            // phrIsHoleRow rewrites group and count, so the boxes stored below are its regular row
            // and may differ from the contours gathered.
            if (!phrIsHoleRow(d.im.W, d.im.H, vertical, group, &count)) continue;
            const int row = vertical ? (at < lo ? 2 : 3) : (at < lo ? 0 : 1);
            for (int i = 0; i < count; ++i) d.rows[row][i] = group[i], d.MarkBox(group[i], kPhrRowMember);
            // An edge holds one row, and a later accepted group replaces it. Members of the
            // earlier one can still be found by FindSingles, which tests kPhrHole but not
            // kPhrRowMember.
            d.rowCount[row] = count;
        }
    }
}

// Collects one interpretation of a row. It receives at most one result per member, so a row within
// kPhrListCapacity cannot overflow it.
struct Judged {
    PHRHole results[kPhrListCapacity];
    int count = 0, good = 0;
    int64_t sum = 0;
};

// Stage 2: a whole row is either squares or circles.
void JudgeRows(Detector& d)
{
    for (int r = 0; r < 4; ++r) {
        const int n = d.rowCount[r];
        if (!n) continue;
        Judged squares, circles;
        for (int i = 0; i < n; ++i) {
            const PHRHole& m = d.rows[r][i];
            // A member skipped here still counts in n, so it weighs against the share of good
            // results required below.
            if (d.CentreBits(m) & kPhrHole || d.Spent()) continue;
            const int w = m.right - m.left + 1, h = m.bottom - m.top + 1;
            PHRBox found{};
            if (w >= 15 && w <= 90 && h >= 15 && h <= 90) {
                const int s = phrFindSquare(AsBox(m), d.im, d.tune.square, &found);
                // Both shapes are tried on the same member, so it can add to squares and circles
                // alike; the choice is made for the row as a whole.
                if (s >= 1 && phrVerifySquare(found, d.im)) {
                    squares.results[squares.count++] = AsHole(found, s);
                    squares.sum += s, squares.good += s >= d.tune.t2;
                }
            }
            // Neither side may exceed twice the other: 40 by 80 passes, 39 by 80 does not.
            if (w >= 20 && w <= 90 && h >= 20 && h <= 90 && w * 1024 >= h * 512 && h * 1024 >= w * 512) {
                const int s = phrFindCircle(AsBox(m), 30, 80, d.im, d.tune.circle, &found);
                if (s >= 1 && phrVerifyCircle(found, d.im)) {
                    circles.results[circles.count++] = AsHole(found, s);
                    circles.sum += s, circles.good += s >= d.tune.t2;
                }
            }
        }
        // 716 / 1024 is just under 70 percent: a row of 10 needs 7 good members (7168 against
        // 7160), a row of 5 needs 4.
        const bool enough = int64_t(squares.good > circles.good ? squares.good : circles.good) * 1024 >= int64_t(n) * 716;
        const Judged* winner = nullptr;
        bool round = false;
        if (squares.good > circles.good && enough) winner = &squares;
        else if (circles.good > squares.good && enough) winner = &circles, round = true;
        else if (squares.good == circles.good && enough) {
            // With equally many good results the higher score sum decides, and a tie there goes to
            // squares.
            round = circles.sum > squares.sum;
            winner = round ? &circles : &squares;
        }
        if (!winner) continue;
        // Results below t2 are added as well; Select can still lift them to t3 through their
        // partners.
        for (int i = 0; i < winner->count; ++i) {
            PHRHoleLists& l = *d.lists;
            if (round ? phrAppendHole(l.circles, &l.circleCount, winner->results[i], "Circle")
                      : phrAppendHole(l.squares, &l.squareCount, winner->results[i], "Square"))
                d.MarkBox(winner->results[i], kPhrHole);
        }
    }
}

// Stage 3: every remaining contour alone, as oblong, double punch or circle.
void FindSingles(Detector& d, const SCContour* list, int64_t n)
{
    for (int64_t k = 0; k < n; ++k) {
        const PHRHole box = BoxOf(list[k]);
        // Row members whose row was rejected come through here again, since only accepted holes
        // carry kPhrHole.
        if (d.CentreBits(box) & kPhrHole || d.Spent()) continue;
        const int w = box.right - box.left + 1, h = box.bottom - box.top + 1;
        int sE = 0, sD = 0, sC = 0;
        PHRBox ellipse{}, one{}, two{}, circle{};
        if (w >= 30 && w <= 120 && h >= 30 && h <= 120) sE = phrFindEllipse(AsBox(box), d.im, d.tune.oblong, &ellipse);
        if (w >= 30 && w <= 130 && h >= 30 && h <= 130) sD = phrFindDouble(AsBox(box), d.im, d.tune.pair, &one, &two);
        if (w >= 30 && w <= 90 && h >= 30 && h <= 90 && w * 1024 >= h * 512 && h * 1024 >= w * 512)
            sC = phrFindCircle(AsBox(box), 40, 80, d.im, d.tune.circle, &circle);
        const int t1 = d.tune.t1;
        PHRHoleLists& l = *d.lists;
        // The best score wins, with ties going to ellipse, then double, then circle. If the winner
        // fails its verification, another shape is tried only when its score equals the winner's;
        // otherwise the contour yields nothing.
        if (sE > 0 && sE >= t1 && sE >= sD && sE >= sC && phrVerifyEllipse(ellipse, d.im)) {
            if (phrAppendHole(l.ellipses, &l.ellipseCount, AsHole(ellipse, sE), "Ellipse"))
                d.MarkBox(AsHole(ellipse, 0), kPhrHole);
        } else if (sD > 0 && sD >= t1 && sD >= sE && sD >= sC && phrVerifyDouble(one, two, d.im)) {
            const PHRDoubleHole pair{one.left, one.top, one.right, one.bottom, two.left, two.top, two.right, two.bottom, sD};
            // The boxes are marked only after the list took the pair, so a refused pair does not
            // block later contours.
            if (phrAppendDouble(l.doubles, &l.doubleCount, pair)) {
                d.MarkBox(AsHole(one, 0), kPhrHole);
                d.MarkBox(AsHole(two, 0), kPhrHole);
            }
        } else if (sC > 0 && sC >= t1 && sC >= sE && sC >= sD && phrVerifyCircle(circle, d.im)) {
            if (phrAppendHole(l.circles, &l.circleCount, AsHole(circle, sC), "Circle"))
                d.MarkBox(AsHole(circle, 0), kPhrHole);
        }
    }
}

// The bounding box of both punches lets a double be compared with ellipses as a single hole.
PHRHole Union(const PHRDoubleHole& p)
{
    return {p.left1 < p.left2 ? p.left1 : p.left2, p.top1 < p.top2 ? p.top1 : p.top2,
            p.right1 > p.right2 ? p.right1 : p.right2, p.bottom1 > p.bottom2 ? p.bottom1 : p.bottom2, p.score};
}

bool Partners(const Detector& d, const PHRHole& a, const PHRHole& b)
{
    // Widths and heights may differ by at most 19.
    if (std::abs((a.right - a.left) - (b.right - b.left)) > 19 || std::abs((a.bottom - a.top) - (b.bottom - b.top)) > 19)
        return false;
    const int ax = (a.left + a.right) >> 1, bx = (b.left + b.right) >> 1;
    const int ay = (a.top + a.bottom) >> 1, by = (b.top + b.bottom) >> 1;
    const PHRBand& z = d.band;
    // Both centres must lie in the same side band, at most 24 apart across it; holes in opposite
    // bands are no partners.
    const bool column = ((ax < z.xLow && bx < z.xLow) || (ax > z.xHigh && bx > z.xHigh)) && std::abs(ax - bx) <= 24;
    const bool row = ((ay < z.yLow && by < z.yLow) || (ay > z.yHigh && by > z.yHigh)) && std::abs(ay - by) <= 24;
    return column || row;
}

// Each aligned partner of the same size adds a step, up to the final threshold.
void Reward(const Detector& d, int* score, const PHRHole& self, const PHRHole* others, int n, int skip)
{
    // Stops once t3 is reached. With t3 = 1024 and step = 128, a score of 800 needs two partners:
    // 928, then 1056. Partners compares boxes and not scores, so weak neighbours count and the
    // order of rewarding does not matter. A skip of -1 excludes none.
    for (int j = 0; j < n && *score < d.tune.t3; ++j)
        if (j != skip && Partners(d, self, others[j])) *score += d.tune.step;
}

template <typename Record>
void DropBelow(Record* list, int* count, int threshold)
{
    // The last record fills the gap and i stays put, so the moved record is tested too. The list's
    // order is not kept.
    for (int i = 0; i < *count;)
        if (list[i].score < threshold) list[i] = list[--*count];
        else ++i;
}

bool Overlapping(const PHRHole& a, const PHRHole& b)
{
    // Only boxes of nearly equal size, within 9 each way, are compared.
    if (std::abs((a.right - a.left) - (b.right - b.left)) > 9 || std::abs((a.bottom - a.top) - (b.bottom - b.top)) > 9)
        return false;
    // One direction must agree within 9 while the boxes overlap along the other: equal columns
    // spanning 100..160 and 140..200 overlap.
    const bool column = std::abs(a.left - b.left) <= 9 && std::abs(a.right - b.right) <= 9 &&
                        ((a.top < b.top && b.top <= a.bottom) || (a.top <= b.bottom && b.bottom < a.bottom));
    const bool row = std::abs(a.top - b.top) <= 9 && std::abs(a.bottom - b.bottom) <= 9 &&
                     ((a.left < b.left && b.left <= a.right) || (a.left <= b.right && b.right < a.right));
    return column || row;
}

// Stage 4: partners, overlap penalties and the final threshold.
void Select(Detector& d)
{
    PHRHoleLists& l = *d.lists;
    PHRHole unions[kPhrListCapacity];
    // unions[i] matches doubles[i] only until DropBelow reorders the doubles, so every use of
    // unions must come before that.
    for (int i = 0; i < l.doubleCount; ++i) unions[i] = Union(l.doubles[i]);
    const int t3 = d.tune.t3;
    for (int i = 0; i < l.ellipseCount; ++i) {
        int& s = l.ellipses[i].score;
        // A score already at t3 needs no bonus and keeps its value.
        if (s >= t3) continue;
        Reward(d, &s, l.ellipses[i], l.ellipses, l.ellipseCount, i);
        Reward(d, &s, l.ellipses[i], unions, l.doubleCount, -1);
    }
    for (int i = 0; i < l.doubleCount; ++i) {
        int& s = l.doubles[i].score;
        if (s >= t3) continue;
        Reward(d, &s, unions[i], unions, l.doubleCount, i);
        Reward(d, &s, unions[i], l.ellipses, l.ellipseCount, -1);
    }
    for (int i = 0; i < l.ellipseCount; ++i)
        for (int j = i + 1; j < l.ellipseCount; ++j)
            if (Overlapping(l.ellipses[i], l.ellipses[j])) {
                // Both ellipses pay, once per overlapping pair, and after the bonuses, so partners
                // cannot make up for it. With step 128 a score of 1200 falls to 944 and misses a
                // t3 of 1024.
                l.ellipses[i].score -= 2 * d.tune.step;
                l.ellipses[j].score -= 2 * d.tune.step;
            }
    DropBelow(l.ellipses, &l.ellipseCount, t3);
    DropBelow(l.doubles, &l.doubleCount, t3);
    for (auto [list, count] : {std::pair<PHRHole*, int*>{l.circles, &l.circleCount}, {l.squares, &l.squareCount}}) {
        // Circles and squares gain partners from their own list only and carry no overlap penalty.
        for (int i = 0; i < *count; ++i)
            if (list[i].score < t3) Reward(d, &list[i].score, list[i], list, *count, i);
        DropBelow(list, count, t3);
    }
}

}  // namespace

int64_t phrSearchBudget(int workW, int workH)
{
    // A few holes' worth on any page, and a little more per pixel: real pages spend far
    // less, a page crowded with hole-sized shapes along its edges stops there.
    constexpr int64_t kFloor = 16000000, kPerPixel = 16;
    // A 1700 by 2200 image gets 16000000 + 16 * 3740000 = 75840000 lookups. The leading int64_t
    // factor keeps the product in 64 bits.
    return kFloor + kPerPixel * int64_t(workW) * workH;
}

int phrHoleDetect(const uint8_t* gray, uint8_t* mask, const int32_t* edgeRows, int workW, int workH,
                  int background, int s, const PHRBand& band, const SCContourSet* set,
                  const PHRCircleTemplate* table, PHRHoleLists* lists, int64_t* work)
{
    // Reset before the allocation, so a failed call leaves empty lists rather than old results.
    lists->circleCount = lists->squareCount = lists->doubleCount = lists->ellipseCount = 0;
    void* block = AllocateMemory(nullptr, sizeof(Detector), 0);
    if (!block) {
        MDBG(kLogExport, "", "", "[%s:%d] Error! Allocate memory fail.\n", "PHRHoleDetect", __LINE__);
        return -4001;
    }
    // Value-initialised in memory from AllocateMemory, so it must be released with FreeMemory and
    // not delete.
    Detector* d = new (block) Detector();
    d->im = {mask, gray, workW, workH, table, edgeRows, &d->work};
    d->budget = phrSearchBudget(workW, workH);
    d->band = band;
    d->tune = TuningFor(background, s);
    d->lists = lists;
    // Rows come first because FindSingles skips the holes they produce, and outer contours precede
    // inner ones in both stages. The hole and row bits stay in the caller's mask afterwards, while
    // edgeRows remains valid as no edge bit is altered.
    FindRows(*d, set->outer, set->outerCount);
    FindRows(*d, set->inner, set->innerCount);
    JudgeRows(*d);
    FindSingles(*d, set->outer, set->outerCount);
    FindSingles(*d, set->inner, set->innerCount);
    Select(*d);
    // work may be null when the caller does not need the count.
    if (work) *work = d->work;
    FreeMemory(d);
    return 0;
}
