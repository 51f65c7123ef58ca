/*
 * Holds the tables that link the side profiles of a glyph to template numbers, one table per hole
 * count. A caller fetches the chain for the glyph's holes, builds a side view with CPRSidesOf and
 * asks each rule's predicate about that view. The predicates see only the view, so one table
 * serves both the upright and the turned reading.
 */
#include "imagelib/orientation/matcher_rules.h"

#include <iterator>

#include "imagelib/orientation/template_db.h"

// Exchanges pointers and codes without copying the profiles, so the view is valid only as long as
// the shape's profiles are. In the turned view a rule such as B[5] < B[0] reads aiTop[5] <
// aiTop[0]; the index within a side stays as it is.
CPRSides CPRSidesOf(const CPRGlyphShape& g, bool turned)
{
    if (!turned)
        return {g.aiTop, g.aiRight, g.aiBottom, g.aiLeft, g.iTopCode, g.iRightCode, g.iBottomCode, g.iLeftCode};
    return {g.aiBottom, g.aiLeft, g.aiTop, g.aiRight, g.iBottomCode, g.iLeftCode, g.iTopCode, g.iRightCode};
}

namespace {

constexpr int32_t kConvex = CPR_PROFILE_CONVEX, kConcave = CPR_PROFILE_CONCAVE, kFlat = CPR_PROFILE_FLAT;
// Tests a single bit, so other bits may be set as well, whereas the comparisons with kFlat,
// kConvex and kConcave need the whole code to match.
bool Level(int32_t code) { return (code & 16) != 0; }
// Strict rise over the entries from..to: 5 to 10 compares five pairs, and two equal neighbours
// fail. An empty range passes.
bool Rising(const int32_t* p, int from, int to)
{
    for (int k = from; k < to; ++k)
        if (!(p[k] < p[k + 1])) return false;
    return true;
}
// Both ends are included, here and in AllAbove: 1 to 4 checks four entries.
bool AllAtMost(const int32_t* p, int from, int to, int32_t limit)
{
    for (int k = from; k <= to; ++k)
        if (p[k] > limit) return false;
    return true;
}

bool AllAbove(const int32_t* p, int from, int to, int32_t limit)
{
    for (int k = from; k <= to; ++k)
        if (p[k] <= limit) return false;
    return true;
}

using S = const CPRSides&;
constexpr CPRTest I = CPRTest::Immediate, D = CPRTest::Deferred;

// Predicates overlap, so row order carries meaning. A glyph with flat top and bottom and a level
// left side meets the kArialE, kArialF, kArialL and kArialT rows; the narrowest of them stands
// first, and a new row belongs before any wider one. The lambdas capture nothing, which lets them
// convert to the plain function pointer in CPRRule. Deferred rows close the table and have no
// second template.
const CPRRule kNoHoles[] = {
    {[](S s) { return s.cB == kFlat && s.cT == kConvex; }, I, kArial2, kTimes2, false},
    {[](S s) { return s.cT == kConvex && s.B[5] < s.B[0]; }, I, kArial3, kTimes3, false},
    {[](S s) { return s.T[5] <= 9 && s.B[5] < s.B[0] && s.L[8] <= 19 && s.R[8] <= 19; }, I, kArial5, kTimes5, true},
    {[](S s) { return s.cT == kFlat && s.L[0] < s.L[6] && s.R[1] < s.R[4] && s.R[4] < s.R[9]; }, I, kArial7, kTimes7, false},
    {[](S s) { return s.cR == kConcave && s.cL == kConvex && s.T[5] < s.T[0] && s.B[5] < s.B[10]; }, I, kArialC, kTimesC, false},
    {[](S s) { return s.cB == kFlat && s.cT == kFlat && Level(s.cL); }, I, kArialE, kTimesE, false},
    {[](S s) { return s.cT == kFlat && Level(s.cL); }, I, kArialF, kTimesF, false},
    {[](S s) { return s.cL == kConvex && s.T[5] < s.T[0] && s.B[5] < s.B[10]; }, I, kArialG, kTimesG, false},
    {[](S s) { return s.L[5] > s.L[0]; }, I, kArialJ, kTimesJ, false},
    {[](S s) { return s.cR == kConcave && Level(s.cL); }, I, kArialK, kTimesK, false},
    {[](S s) { return s.cB == kFlat && Level(s.cL); }, I, kArialL, kTimesL, false},
    {[](S s) { return s.cT == kConcave && Level(s.cL) && Level(s.cR); }, I, kArialM, kTimesM, false},
    {[](S s) { return s.cT == kFlat; }, I, kArialT, kTimesT, false},
    {[](S s) { return s.R[1] < s.R[5] && s.R[5] < s.R[10] && s.L[9] < s.L[5] && s.L[5] < s.L[0]; }, I, kArialW, kTimesW, false},
    {[](S s) { return s.R[0] < s.R[6]; }, I, kArial_f, kTimes_f, false},
    {[](S s) { return Level(s.cL) && s.R[0] > s.R[6] && s.R[0] > s.R[9]; }, I, kArial_h, kTimes_h, false},
    {[](S s) { return Level(s.cL) && s.R[5] < s.R[0] && s.R[0] > s.R[9]; }, I, kArial_k, kTimes_k, false},
    {[](S s) { return Level(s.cL) && Level(s.cR) && s.B[5] <= 9; }, I, kArial_m, kTimes_m, false},
    {[](S s) { return s.R[5] > s.R[0]; }, I, kArial_r, kTimes_r, false},
    {[](S s) { return s.B[10] > 50; }, I, kArial_t, kTimes_t, false},
    {[](S s) { return s.R[1] < s.R[5] && s.R[5] < s.R[10] && s.L[5] > s.L[10]; }, I, kArial_y, kTimes_y, false},
    {[](S s) { return s.B[5] <= 9 && s.R[0] > s.R[9]; }, D, kMicr1, -1, false},
    {[](S s) { return s.T[5] <= 9 && s.B[5] <= 9 && s.R[2] < s.R[8] && s.L[2] < s.L[8]; }, D, kMicr2, -1, false},
    {[](S s) { return s.T[5] <= 9 && s.B[5] <= 9 && s.R[8] <= 9; }, D, kMicr3, -1, false},
    {[](S s) { return s.R[0] > s.R[10] && s.L[0] > s.L[10]; }, D, kMicr4, -1, false},
    {[](S s) { return s.T[5] <= 9 && s.B[5] <= 9 && s.R[2] > s.R[8] && s.L[2] > s.L[8]; }, D, kMicr5, -1, false},
    {[](S s) { return s.T[5] <= 9 && s.R[1] < s.R[10] && s.L[0] > s.L[9]; }, D, kMicr7, -1, false},
};

const CPRRule kOneHole[] = {
    {[](S s) {
         // The top profile must fall strictly over its first six entries while the left one rises
         // strictly over its last six.
         return s.T[0] > s.T[1] && s.T[1] > s.T[2] && s.T[2] > s.T[3] && s.T[3] > s.T[4] && s.T[4] > s.T[5] &&
                Rising(s.L, 5, 10);
     }, I, kArial4, kTimes4, false},
    {[](S s) { return s.R[9] < s.R[5] && s.R[5] < s.R[0] && s.L[1] < s.L[5] && s.L[5] < s.L[10]; }, I, kArialA, kTimesA, false},
    {[](S s) { return Level(s.cL) && AllAtMost(s.T, 1, 4, 9); }, I, kArialR, kTimesR, false},
    {[](S s) {
         // The foot may be close at either the bottom's first entry or the right side's last one,
         // but all nine right entries 0..8 must exceed 10.
         return s.T[5] <= 9 && s.T[10] > 50 && (s.B[0] <= 19 || s.R[10] <= 19) && AllAbove(s.R, 0, 8, 10);
     }, I, kArial_a, kTimes_a, false},
    {[](S s) { return s.cT == kConvex && s.cB == kConvex && s.cL == kConvex && s.B[10] <= 79; }, I, kArial_e, kTimes_e, false},
    {[](S s) { return s.B[5] <= 9 && s.R[3] > s.R[9] && s.L[5] <= 9; }, D, kMicr6, -1, false},
    {[](S s) { return s.T[5] <= 9 && s.R[5] <= 9 && s.L[0] > s.L[9]; }, D, kMicr9, -1, false},
};

// The only chain without an immediate rule.
const CPRRule kTwoHoles[] = {
    {[](S s) { return s.T[5] <= 9 && s.B[5] <= 9 && s.R[0] > s.R[9] && s.L[10] > s.L[1]; }, D, kMicr8, -1, false},
};

}  // namespace

// The counts come from the tables themselves, so an added row needs no change here.
const CPRRule* CPRRuleChain(int holes, int& count)
{
    switch (holes) {
    case 0: count = int(std::size(kNoHoles)); return kNoHoles;
    case 1: count = int(std::size(kOneHole)); return kOneHole;
    case 2: count = int(std::size(kTwoHoles)); return kTwoHoles;
    // Negative hole counts land here too; the zero count keeps a loop bounded by it away from the
    // null pointer.
    default: count = 0; return nullptr;
    }
}
