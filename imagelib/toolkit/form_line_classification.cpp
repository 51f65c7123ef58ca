// Segment classification of one candidate band.
#include "imagelib/toolkit/form_line_classification.h"

#include <algorithm>
#include <cstdlib>

#include "imagelib/toolkit/form_line_band_runs.h"
#include "imagelib/toolkit/form_line_candidates.h"

namespace {

// Bits of a node's wFlags. Straight, even and touching are read here but not set, so they must be
// in place before classification. Visited keeps a node from being decided twice.
constexpr uint16_t kStraight = 0x0001, kEven = 0x0002, kVisited = 0x0008, kTouching = 0x0010;
constexpr uint16_t kJoinedWanted = 0x0020, kJoinedUnwanted = 0x0040;
constexpr uint16_t kErase = 0x0080, kShort = 0x0100, kUnwanted = 0x0200;
// One of these bits means the node has been decided as part of a line, whether it is erased or
// kept.
constexpr uint16_t kLineFlags = kErase | kShort | kUnwanted;
// Values of iMark, which Absorb leaves for Propagate: a break ends the walk, an absorbed node
// takes the flag, and the other two are passed over.
constexpr int32_t kMarkAbsorbed = 16, kMarkOtherClass = 32, kMarkBreak = 64, kMarkAlone = 2;

using Node = FLRSegmentNode;

// Settings for one call. wanted tells whether the request's line mask includes this axis.
struct Context {
    const FLRParam& p;
    bool wanted;
    int32_t minPixels;  // request minimum in pixels, -1 none
};

int32_t Direction(const Node* n) { return (n->iAngleFirst + n->iAngleLast) / 2; }
// Difference between the two end angles in thousandths of a degree; a full turn counts as no bend.
int32_t Bend(const Node* n) { return std::abs(n->iAngleFirst - n->iAngleLast) % 360000; }
// Without a request minimum the -1 is passed on, and since lengths exceed it the later comparisons
// succeed.
int32_t RequestMinimum(const Context& c, const Node* n)
{
    return c.minPixels == -1 ? -1 : flrLengthAtAngle(c.minPixels, Direction(n));
}
// Separates nodes long enough to be judged alone from those that must first join neighbours.
int32_t SpanLimit(const Context& c, const Node* n) { return flrLengthAtAngle(c.p.iMinLineSpan, Direction(n)); }

// No more than iMaxJoinGap positions between them.
bool Adjacent(const Node* earlier, const Node* later, const Context& c)
{
    return later->iStart - 1 - earlier->iEnd <= c.p.iMaxJoinGap;
}
// Checks the measured percentages and thicknesses, apart from the kStraight bit. ClassifyNode asks
// for both on short nodes.
bool Straight(const Node* n, int32_t percent)
{
    return n->iStraightFirst >= percent && n->iStraightLast >= percent && n->iThickA <= n->iThickB + 3;
}
// One-sided: x may be thinner by any amount but must stay less than tol thicker in all three
// measures. LikeThickness limits both directions.
bool ThinnerThan(const Node* x, const Node* n, int32_t tol)
{
    return x->iThickA < n->iThickA + tol && x->iThickB < n->iThickB + tol && x->iThickMean < n->iThickMean + tol;
}
bool LikeThickness(const Node* x, const Node* n, int32_t tol)
{
    return std::abs(x->iThickA - n->iThickA) < tol && std::abs(x->iThickB - n->iThickB) < tol &&
           std::abs(x->iThickMean - n->iThickMean) < tol;
}
uint16_t LineFlag(const Context& c, int32_t minimum, int32_t length)
{
    if (!c.wanted) return kUnwanted;
    // The length must be strictly greater: a minimum of 100 keeps a length of 100 as short and
    // erases 101.
    return minimum < length ? kErase : kShort;
}

// One direction of travel along the band.
struct Way {
    bool back;
    Node* Next(const Node* n) const { return back ? n->pPrevAlong : n->pNextAlong; }
    bool Adj(const Node* from, const Node* to, const Context& c) const
    {
        // Adjacent expects the earlier node first, so the two are swapped when travelling back.
        return back ? Adjacent(to, from, c) : Adjacent(from, to, c);
    }
    // to lies within jd of edge (a start going back, an end going forward).
    bool Reaches(const Node* to, int32_t edge, int32_t jd) const
    {
        // Going forward from edge 100 with a distance of 10, a node starting at 109 is reached and
        // one at 110 is not.
        return back ? to->iEnd + jd > edge : to->iStart < edge + jd;
    }
};

// Partners of a short node on one side; returns whether any was found.
bool JoinSide(const Node* n, const Way& way, const Context& c, int32_t* joined, bool* metLine)
{
    // joined must come in holding n's own edge on this side. It moves to the far edge of each
    // matching node, and the walk passes over others as long as the next node lies near that edge.
    const int32_t jd = c.p.iJoinDistance;
    Node* x = way.Next(n);
    if (!x || !x->iInUse || !way.Adj(n, x, c) || !way.Reaches(x, way.back ? n->iStart : n->iEnd, jd)) return false;
    bool found = false;
    for (;;) {
        // A node already decided as a line is accepted without the bend test, and meeting one lets
        // the caller take a line flag at once.
        const bool lined = (x->wFlags & kLineFlags) != 0;
        if (x->byClass == n->byClass && LikeThickness(x, n, c.p.iThicknessTolerance) &&
            (lined || Bend(x) < c.p.iSegmentAngleTolerance)) {
            *joined = way.back ? x->iStart : x->iEnd;
            found = true;
            if (lined) *metLine = true;
        }
        Node* next = way.Next(x);
        if (!next || !next->iInUse || !way.Adj(x, next, c) || !way.Reaches(next, *joined, jd)) break;
        x = next;
    }
    return found;
}

// The thickness test is one-sided, so a much thinner neighbour still passes.
bool Similar(const Node* x, const Node* n, const Context& c)
{
    return Straight(x, c.p.iStraightPercent) && (x->wFlags & kEven) && ThinnerThan(x, n, c.p.iThicknessTolerance);
}

// Absorbs similar neighbours of n in one direction into the span edge *edge.
void Absorb(Node* n, const Way& way, const Context& c, int32_t* edge)
{
    // Marks the neighbours it takes and moves the span edge outwards. It writes no line flag
    // itself: Settle needs the finished span first and then hands the flag on through Propagate.
    const int32_t jd = c.p.iJoinDistance;
    Node* x = way.Next(n);
    if (!x) return;
    // Going forward, a visited node ends the walk. Going back, it is marked as another class and
    // the walk goes on past it.
    if (!way.back && (x->wFlags & kVisited)) return;
    if (!x->iInUse || !way.Adj(n, x, c)) {
        x->iMark = kMarkBreak;
        return;
    }
    int32_t skipped = 0;
    const Node* lastSkipped = nullptr;
    const int32_t ratio = n->iThickA * c.p.iLengthRatioTenths;
    for (;;) {
        if (x->byClass != n->byClass || (x->wFlags & kVisited)) {
            if (!way.back && (x->wFlags & kVisited)) return;
            x->iMark = kMarkOtherClass;
        } else if (Similar(x, n, c)) {
            // The node must be close to the span edge, or to the one short, bent node that was
            // just skipped. Two skipped in a row no longer serve as a bridge.
            const bool reach = way.Reaches(x, *edge, jd) ||
                               (skipped == 1 && way.Reaches(x, way.back ? lastSkipped->iStart : lastSkipped->iEnd, jd));
            if (!reach) return;
            // A short node with too much bend is passed over: it neither joins the span nor moves
            // its edge.
            if (x->iLength < c.p.iMinLineLength && Bend(x) >= c.p.iJoinAngleTolerance) {
                ++skipped;
                lastSkipped = x;
            } else {
                const Node* beyond = way.Next(x);
                // ratio is in tenths. With iThickA 6 and a ratio of 15 it is 90, so a mean
                // thickness of 8 is absorbed (80 < 90), while 9 is absorbed only when the node
                // beyond is at least as thick as 9.
                if (10 * x->iThickMean < ratio || (beyond && 10 * beyond->iThickMean >= ratio)) {
                    x->iMark = kMarkAbsorbed;
                    x->wFlags |= kVisited;
                    *edge = way.back ? x->iStart : x->iEnd;
                }
                skipped = 0;
            }
        }
        Node* next = way.Next(x);
        if (!next) return;
        if (!next->iInUse || !way.Adj(x, next, c)) {
            next->iMark = kMarkBreak;
            return;
        }
        x = next;
    }
}

// Walks both ways from n until a break mark or the end of the band. Absorbed nodes on the way get
// the flag whichever node marked them, and n itself is left to the caller.
void Propagate(Node* n, uint16_t flag)
{
    for (bool back : {true, false}) {
        const Way way{back};
        for (Node* y = way.Next(n); y; y = way.Next(y)) {
            if (y->iMark == kMarkBreak) break;
            if (y->iMark == kMarkAbsorbed) y->wFlags |= flag;
        }
    }
}

// Takes the final decision on n from the span that Absorb reached, then spreads it to the absorbed
// nodes.
void Settle(Node* n, const Context& c, int32_t span)
{
    const int32_t m = RequestMinimum(c, n), s = SpanLimit(c, n);
    if (n->wFlags & kJoinedWanted) {
        // With m 300 and s 200, a span of 320 is erased, 250 is kept as short, and 150 loses the
        // joined bit and stays undecided.
        if (span >= std::max(m, s)) {
            // The assignment replaces the other bits too. With kEven gone, Similar turns this node
            // down in later walks.
            n->wFlags = kErase;
            Propagate(n, kErase);
        } else if (span >= s) {
            n->wFlags = kShort;
            Propagate(n, kShort);
        } else {
            n->wFlags &= uint16_t(~kJoinedWanted);
        }
    } else if (n->wFlags & kJoinedUnwanted) {
        if (span >= m) {
            n->wFlags = kUnwanted;
            Propagate(n, kUnwanted);
        }
    } else if (n->wFlags & kErase) {
        Propagate(n, kErase);
    } else if (n->wFlags & kUnwanted) {
        Propagate(n, kUnwanted);
    } else if (n->wFlags & kShort) {
        // A node too short by itself can still be erased when its absorbed neighbours bring the
        // span up to the minimum.
        if (span < m) {
            Propagate(n, kShort);
        } else {
            n->wFlags = uint16_t((n->wFlags & ~kShort) | kErase);
            Propagate(n, kErase);
        }
    }
}

// Passes 0 and 1 on one node.
void ClassifyNode(Node* n, const Context& c)
{
    const int32_t m = RequestMinimum(c, n), s = SpanLimit(c, n);
    // Set before the tests, so a node that fails them is still not absorbed by a later one.
    n->wFlags |= kVisited;
    bool joined = false;
    if (n->iLength <= s) {
        if (!(n->wFlags & kStraight) || !(n->wFlags & kEven) || Bend(n) >= c.p.iSegmentAngleTolerance ||
            !Straight(n, c.p.iStraightPercent))
            return;
        int32_t start = n->iStart, end = n->iEnd;
        bool metLine = false;
        const bool before = JoinSide(n, Way{true}, c, &start, &metLine);
        const bool after = JoinSide(n, Way{false}, c, &end, &metLine);
        // The joined length runs from the far start to the far end: node 100..149 with partners
        // reaching 60 and 200 gives 141.
        const int32_t length = before && after ? end - start + 1
                               : before        ? n->iEnd + 1 - start
                               : after         ? end + 1 - n->iStart
                                               : n->iLength;
        // The length must also be large against the thickness. With iCoverageTenths 50 and a mean
        // of 4 it has to exceed 20.
        if (length <= c.p.iMinLineLength || 10 * length <= c.p.iCoverageTenths * n->iThickMean) return;
        if (metLine) {
            n->wFlags |= LineFlag(c, m, length);
            return;
        }
        joined = true;
    } else if (!Straight(n, c.p.iStraightPercent)) {
        return;
    }
    if (!(n->wFlags & kEven)) return;
    if (joined) {
        n->wFlags |= c.wanted ? kJoinedWanted : kJoinedUnwanted;
        // Marked as absorbed so that a neighbour's decision can still reach it through Propagate.
        // A node with the erase flag gets kMarkAlone instead and is passed over there.
        n->iMark = kMarkAbsorbed;
    } else {
        const uint16_t flag = LineFlag(c, m, n->iLength);
        n->wFlags |= flag;
        n->iMark = flag == kErase ? kMarkAlone : kMarkAbsorbed;
    }
    // Both directions extend one span from the node's own ends, and Settle must come after both.
    int32_t p0 = n->iStart, q0 = n->iEnd;
    Absorb(n, Way{true}, c, &p0);
    Absorb(n, Way{false}, c, &q0);
    Settle(n, c, q0 - p0 + 1);
}

// The probe angle: the band's angle turned across it.
int32_t AcrossAngle(int32_t angle, int32_t axis)
{
    // Turns an angle that runs along the band by 90 degrees and keeps one already across it. For
    // axis 1, 1000 becomes 91000 and 179000 becomes 89000; for axis 2, 80000 becomes 170000.
    const int32_t a = flrNormaliseAngle(angle);
    if (axis == 1) {
        if (a < 45001) return a + 90000;
        if (a >= 135001) return a - 90000;
        return a;
    }
    if (a >= 45000 && a <= 89999) return a + 90000;
    if (a >= 90000 && a <= 144999) return a - 90000;
    return a;
}

bool ProbeEnds(const ZRImage* image, const FLRSegmentStore* store, const Node* n, const Context& c, int32_t axis,
               FLRProbeBand* a, FLRProbeBand* b)
{
    const int32_t angle = AcrossAngle(store->iAngle, axis);
    const int32_t h = n->iThickMean / 2;
    auto mid = [&](int32_t pos) {
        // The run arrays are indexed from the store's first position, not from image coordinate 0.
        const int32_t i = pos - store->iFirstPos;
        return (store->piRunFirst[i] + flrRunLast(store)[i]) / 2;
    };
    // The probe centres move inwards by half the thickness along the band, but the height across
    // it is taken at the very ends.
    const int32_t along[2] = {n->iStart + h, n->iEnd - h}, across[2] = {mid(n->iStart), mid(n->iEnd)};
    FLRProbeBand* bands[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        FLRProbeBand* band = bands[i];
        band->iAngle = angle;
        band->iBuilt = band->iEnabled = 1;
        band->iDirection = axis == 1 ? 2 : 1;
        band->iCentreX = axis == 1 ? along[i] : across[i];
        band->iCentreY = axis == 1 ? across[i] : along[i];
    }
    return flrProbeBothEnds(image, &c.p, n->iThickMean, a, b, 111) == 1;
}

// A near neighbour counts if it is already marked for erasing or is itself nearly free of bend.
bool SidePartner(const Node* n, const Node* x, bool back, const Context& c)
{
    if (!x) return false;
    const int32_t jd = c.p.iJoinDistance;
    const bool near = back ? x->iEnd + jd > n->iStart : x->iStart < n->iEnd + jd;
    return near && ((x->wFlags & kErase) || Bend(x) < c.p.iSegmentAngleTolerance);
}

// Pass 2 on one node.
void ClassifyBesideLines(const ZRImage* image, const FLRSegmentStore* store, Node* n, const Context& c,
                         int32_t axis, FLRProbeBand* a, FLRProbeBand* b)
{
    const int32_t m = RequestMinimum(c, n);
    const uint16_t before = n->wFlags;
    n->wFlags |= kVisited;
    // All three bits are required, and they are tested on the flags read before the visited bit
    // was added.
    const uint16_t need = kStraight | kEven | kTouching;
    if ((before & need) != need || Bend(n) >= c.p.iSegmentAngleTolerance) return;
    const Node* prev = n->pPrevAlong;
    const Node* next = n->pNextAlong;
    const bool withPrev = SidePartner(n, prev, true, c), withNext = SidePartner(n, next, false, c);
    const bool filled = Straight(n, c.p.iFillPercent);
    const int32_t tol = c.p.iThicknessTolerance;
    if (withPrev && filled && ThinnerThan(n, prev, tol)) n->wFlags |= LineFlag(c, m, n->iLength);
    if (!(n->wFlags & kErase) && withNext && filled && ThinnerThan(n, next, tol))
        n->wFlags |= LineFlag(c, m, n->iLength);
    // Only a node without a partner on either side is probed. One with a partner that fails the
    // thickness test gets no second chance here.
    if (!withPrev && !withNext && ProbeEnds(image, store, n, c, axis, a, b))
        n->wFlags |= LineFlag(c, m, n->iLength);
}

}  // namespace

ZRResult flrClassifySegments(const ZRImage* image, FLRSegmentStore* store, const FLRParam* param,
                             const FLRLineRequest* request, int32_t axis, FLRProbeBand* a, FLRProbeBand* b)
{
    const Context c{*param, (request->byLineMask & (axis == 1 ? 1 : 2)) != 0, request->iMinLinePixels};
    // The cursor is the store's own, so a further pass finds nothing until the caller sets it back
    // to the head of the list.
    for (; store->pCursor; store->pCursor = store->pCursor->pNextInList) {
        Node* n = store->pCursor;
        // Nodes absorbed earlier in the walk carry this bit and got their result from the node
        // that absorbed them.
        if (n->wFlags & kVisited) continue;
        if (store->wPass < 2)
            ClassifyNode(n, c);
        else if (store->wPass == 2)
            ClassifyBesideLines(image, store, n, c, axis, a, b);
    }
    return ZR_SUCCESS;
}
