/*
 * Judges from the measured strokes of a word which way it is turned, as an angle of 0, 90, 180 or
 * 270, and whether that answer holds. The index lists are checked first, since the rules then read
 * strokes without further tests. Rising strokes are tried in turn, and the first whose end_dir0
 * holds the bits 0x15 settles the result by where the long and the falling strokes lie. If none
 * does, the rising and falling stroke that spread apart most are paired, and their end bytes give
 * the angle. An angle can be written even when 0 is returned, so read the return value first.
 */
#include "imagelib/orientation/cjk_stroke_decide.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kH = 0, kV = 1, kR = 2, kF = 3;

bool Holds(uint8_t byte, uint8_t bits) { return (byte & bits) == bits; }
// The masks are the four ways to pick three of the bits 0x01, 0x04, 0x10 and 0x40, so any byte
// with at least three of them passes.
bool Triple(uint8_t b) { return Holds(b, 0x15) || Holds(b, 0x54) || Holds(b, 0x51) || Holds(b, 0x45); }

int Top(const AOStroke& s) { return s.list_x[0]; }
int Last(const AOStroke& s) { return s.list_x[s.num - 1]; }
int Col0(const AOStroke& s) { return s.list_y[0]; }
int ColL(const AOStroke& s) { return s.list_y[s.num - 1]; }
int MidRow(const AOStroke& s) { return s.list_x[s.num / 2]; }
int MidCol(const AOStroke& s) { return s.list_y[s.num / 2]; }

struct List {
    const int32_t* at;
    int n;
};

// The outcome of a rule: still open, decided (the angle may have been set) or refused.
enum class Rule { Open, Decided, Refused };

class Decision {
public:
    Decision(const AOStroke* strokes, const AOWord& w, int W, int H, int* angle)
        : st_(strokes), w_(w), W_(W), H_(H), angle_(angle), hh_(H / 2), hw_(W / 2), h8_(H / 8), w4_(W / 4),
          e_(std::max(W, H) / 10), r1_{w.rise_list1, w.rise_num1}, r2_{w.rise_list2, w.rise_num2},
          f1_{w.fall_list1, w.fall_num1}, f2_{w.fall_list2, w.fall_num2}, nR_(r1_.n + r2_.n), nF_(f1_.n + f2_.n),
          ba_(st_[w.best_any]), bh_(st_[w.best_horz]), bv_(st_[w.best_vert])
    {
    }

    int Run()
    {
        const Rule first = RisingEnds();
        if (first != Rule::Open) return first == Rule::Decided;
        if ((r1_.n == 1 && f1_.n == 1 && r2_.n == 0 && f2_.n == 0) || nF_ == 0 || nR_ == 0) return 0;
        const AOStroke *q = nullptr, *p = nullptr;
        if (!CrossingPair(&q, &p)) return 0;
        // The pair must open towards its ends: the last points have to lie farther apart in
        // columns than the first ones.
        if (std::abs(ColL(*q) - ColL(*p)) <= std::abs(Col0(*q) - Col0(*p))) return 0;
        AngleFromEnds(*q, *p);
        return FinalChecks(*q, *p);
    }

private:
    int Z(int r, int c, int k) const { return w_.zone_counts[r][c][k]; }
    int T(int k) const { return w_.side_counts[kAOSideTop][k]; }

    Rule Decide(int a)
    {
        *angle_ = a;
        return Rule::Decided;
    }

    Rule TopH()
    {
        // Failing the test still ends the decision, with the angle left as it was. For W = 32 the
        // stroke needs a weight of 20, as 3 * 20 = 60 = 2 * 32 - 4.
        if (3 * ba_.weight < 2 * W_ - 4 || !Z(0, 0, kV) || !Z(0, 1, kH) || !Z(0, 2, kV)) return Rule::Decided;
        return Decide(180);
    }

    Rule Vert6()
    {
        const bool gap = !Z(0, 0, kV) || !Z(0, 1, kV) || !Z(0, 2, kV) || !Z(2, 0, kV) || !Z(2, 1, kV) || !Z(2, 2, kV);
        if (5 * ba_.weight < 4 * W_ - 8 || gap) return Rule::Decided;
        return Decide(180);
    }

    const AOStroke* Longest() const
    {
        const AOStroke* best = nullptr;
        for (const List& l : {f1_, f2_})
            for (int i = 0; i < l.n; ++i)
                if (!best || st_[l.at[i]].num > best->num) best = &st_[l.at[i]];
        return best;
    }

    // Stops with the angle unchanged when s starts no lower than the longest falling stroke ends,
    // or has its middle no farther right than that stroke's start. Open leaves the angle to the
    // caller.
    Rule LongChk(const AOStroke& s)
    {
        const AOStroke* L = Longest();
        if (L && (Top(s) <= Last(*L) || MidCol(s) <= Col0(*L))) return Rule::Decided;
        return Rule::Open;
    }

    bool FallTop() const { return Z(2, 1, kF) + Z(2, 2, kF) < Z(0, 0, kF) + Z(0, 1, kF); }

    // A long horizontal stroke in the lower half, level with the start of s, gives 270. The angle
    // is written before flag chooses the outcome, so a refusal can carry 270 too.
    Rule HorzLast(const AOStroke& s, bool flag)
    {
        if (ba_.ori == kAOHorizontal && Top(ba_) > hh_ && 4 * ba_.weight >= 3 * W_ - 5 &&
            std::abs(Top(ba_) - Top(s)) < h8_)
            *angle_ = 270;
        return flag ? Rule::Decided : Rule::Refused;
    }

    bool TopV() const
    {
        return T(kH) == 0 && T(kV) != 0 && T(kR) == 0 && T(kF) == 0 && Z(1, 0, kV) == 0 && Z(1, 2, kV) == 0 &&
               6 * H_ - 11 <= 10 * bv_.weight;
    }

    bool TopWordBar() const { return 4 * W_ - 8 <= 5 * ba_.weight && Z(0, 0, kF) > 1 && Z(0, 1, kV) != 0; }

    // The part that ZONE_A and ZONE_B share when FALLTOP does not hold, up to LONGCHK.
    Rule ZoneCommon(const AOStroke& s)
    {
        // With few strokes Vert6 is asked only if s ends in the right half; with more, TopH is
        // asked for any horizontal ba_. Both always end the decision, so LongChk gets the
        // remaining cases.
        if (nR_ < 3 || nF_ < 2) {
            if (nF_ > 0 && ba_.ori == kAOHorizontal && ColL(s) > hw_) return Vert6();
        } else if (ba_.ori == kAOHorizontal) {
            return TopH();
        }
        return LongChk(s);
    }

    Rule ZoneA(const AOStroke& s)
    {
        if (FallTop()) {
            if (ba_.ori == kAOHorizontal && TopWordBar()) return Decide(0);
            if (ba_.ori == kAOVertical && hh_ < ba_.weight && Last(ba_) < Top(s)) return Decide(180);
            return Decide(90);
        }
        const Rule r = ZoneCommon(s);
        return r != Rule::Open ? r : Decide(90);
    }

    Rule ZoneB(const AOStroke& s)
    {
        if (FallTop()) {
            if (ba_.ori == kAOHorizontal) return Decide(TopWordBar() ? 0 : 90);
            if (ba_.ori == kAOVertical && hh_ < ba_.weight && Last(ba_) < Top(s)) {
                // Narrowness in thousandths, tested for being nearer to 500 than to 1000: 30 by 40
                // gives 750, a tie that goes to 180, while 32 by 40 gives 800 and so 90. The inner
                // max keeps the divisor above 0.
                const int u = 1000 * std::min(W_, H_) / std::max(std::max(W_, H_), 1);
                return Decide(std::abs(500 - u) <= std::abs(1000 - u) ? 180 : 90);
            }
            return Decide(90);
        }
        const Rule r = ZoneCommon(s);
        if (r != Rule::Open) return r;
        if (ba_.ori == kAOVertical) return Decide(VerticalCorner() ? 180 : 90);
        // A horizontal ba_ gets here only with few strokes and s ending in the left half, since
        // ZoneCommon settles the others.
        if (ba_.ori == kAOHorizontal)
            return Decide(5 * ba_.weight > 4 * W_ - 8 && std::abs(H_ - Top(ba_) - 2) < H_ / 4 ? 180 : 90);
        return Decide(90);
    }

    bool VerticalCorner() const
    {
        return ba_.ori == kAOVertical && Col0(ba_) > hw_ && 5 * ba_.weight > 4 * H_ - 8 &&
               2 * bh_.weight >= W_ - 1 && std::abs(hh_ - Top(bh_)) < h8_;
    }

    // The first, or the last, stroke of the lists whose top lies above (or below) hh.
    const AOStroke* Pick(std::initializer_list<List> lists, bool upper, bool last) const
    {
        const AOStroke* found = nullptr;
        for (const List& l : lists)
            for (int i = 0; i < l.n; ++i) {
                const AOStroke& s = st_[l.at[i]];
                if ((Top(s) < hh_) != upper) continue;
                if (!last) return &s;
                found = &s;
            }
        return found;
    }

    const AOStroke* Most(std::initializer_list<List> lists, bool upper) const
    {
        const AOStroke* found = nullptr;
        for (const List& l : lists)
            for (int i = 0; i < l.n; ++i) {
                const AOStroke& s = st_[l.at[i]];
                if ((Top(s) < hh_) == upper && (!found || s.num > found->num)) found = &s;
            }
        return found;
    }

    static bool PairHolds(const AOStroke& s, const AOStroke* rU, const AOStroke* fU, const AOStroke* fD)
    {
        // Compares point counts: with s of 12 and a lower falling stroke of 10, the upper pair may
        // hold at most 22 points together.
        return rU && fU && fD && fD->num + s.num >= fU->num + rU->num;
    }

    Rule RiseOneExact(const AOStroke& s)
    {
        if (T(kR) == 0 || T(kF) == 0) {
            // Sets the angle in advance: it stands if ZoneA or HorzLast decides without giving one
            // of its own, and is overwritten otherwise.
            if (TopV()) *angle_ = (ba_.ori != kAOHorizontal || 5 * ba_.weight < 4 * W_ - 8 || 2 * Top(ba_) <= H_) ? 180 : 0;
            return nF_ > 0 ? ZoneA(s) : HorzLast(s, true);
        }
        if (nR_ == 1 || nF_ <= 1) return nF_ > 0 ? ZoneA(s) : HorzLast(s, true);
        // rise_list2 goes first here, and for falling strokes the last match wins, so fall_list2
        // overrides fall_list1; RiseTwoExact takes the longest instead.
        const AOStroke* rU = Pick({r2_}, true, false);
        if (!rU) rU = Pick({r1_}, true, false);
        if (PairHolds(s, rU, Pick({f1_, f2_}, true, true), Pick({f1_, f2_}, false, true))) return ZoneA(s);
        return HorzLast(s, false);
    }

    Rule RiseTwoExact(const AOStroke& s)
    {
        if (T(kR) != 0 && T(kF) != 0 && nR_ > 1 && nF_ >= 2) {
            if (PairHolds(s, Most({r1_, r2_}, true), Most({f1_, f2_}, true), Most({f1_, f2_}, false))) return ZoneB(s);
            return HorzLast(s, false);
        }
        if (TopV()) {
            const bool turned = ba_.ori == kAOVertical && 4 * H_ - 8 < 5 * ba_.weight &&
                                4 * (W_ - 2) < 5 * bh_.weight && std::abs(Top(bh_) - Top(s)) < h8_ &&
                                std::abs((W_ - 2) - Col0(s)) < w4_;
            *angle_ = turned ? 270 : 180;
        }
        return nF_ > 0 ? ZoneB(s) : HorzLast(s, true);
    }

    // The opening of both "holds 0x15" cases; Open when the stroke's own rules follow.
    Rule RiseHoldsOpening(const AOStroke& s)
    {
        if (nF_ == 0) return Decide(0);
        if (nR_ > 2) {
            // In crowded words the half holding the start of s chooses between two opposite
            // angles.
            if (nF_ > 5 && ba_.ori == kAOHorizontal) return Decide(Top(s) >= hh_ ? 270 : 90);
            if (nR_ >= 6 && nF_ >= 3 && ba_.ori == kAOVertical) return Decide(Top(s) < hh_ ? 0 : 180);
        }
        return Rule::Open;
    }

    Rule RiseOneHolds(const AOStroke& s)
    {
        Rule r = RiseHoldsOpening(s);
        if (r != Rule::Open) return r;
        if (nR_ > 2 && nF_ != 1 && ba_.ori == kAOHorizontal) return TopH();
        if (FallTop()) return Decide(90);
        r = LongChk(s);
        return r != Rule::Open ? r : Decide(VerticalCorner() ? 180 : 90);
    }

    Rule RiseTwoHolds(const AOStroke& s)
    {
        Rule r = RiseHoldsOpening(s);
        if (r != Rule::Open) return r;
        if (nR_ > 2 && nF_ != 1 && ba_.ori == kAOHorizontal) {
            const int c0 = Col0(s);
            // Same evidence as TopH, but a miss goes on to the next tests instead of ending the
            // decision.
            if (3 * ba_.weight >= 2 * (W_ - 2) && Z(0, 0, kV) && Z(0, 1, kH) && Z(0, 2, kV)) return Decide(180);
            if (Top(ba_) > hh_ && 3 * ba_.weight > 2 * (W_ - 2) && std::abs((W_ - 2) - c0) < w4_) return Decide(180);
            // Gives 0 unless ba_ and bv_ are both long and s starts in the right half.
            if (5 * ba_.weight <= 4 * (W_ - 2) || 5 * bv_.weight <= 4 * H_ - 8 || c0 <= std::abs(W_ - c0))
                return Decide(0);
            return Decide(90);
        }
        if (FallTop()) return Decide(90);
        r = LongChk(s);
        if (r != Rule::Open) return r;
        const bool corner = ba_.ori == kAOVertical && Col0(ba_) < hw_ && 2 * H_ - 4 < 5 * ba_.weight &&
                            std::abs(W_ - Col0(s)) < w4_;
        return Decide(corner ? 0 : 90);
    }

    Rule RisingEnds()
    {
        if (nR_ <= 0) return Rule::Open;
        bool marked = false;
        const AOStroke* lastVisited = nullptr;
        for (int list = 0; list < 2; ++list) {
            const List& l = list == 0 ? r1_ : r2_;
            for (int i = 0; i < l.n; ++i) {
                const AOStroke& s = st_[l.at[i]];
                lastVisited = &s;
                if (Triple(s.end_dir0) || Triple(s.end_dir1)) marked = true;
                Rule r = Rule::Open;
                // None of the four handlers returns Open, so the first stroke holding 0x15 ends
                // the scan, and one in rise_list1 wins over rise_list2.
                if (s.end_dir0 == 0x15) r = list == 0 ? RiseOneExact(s) : RiseTwoExact(s);
                else if (Holds(s.end_dir0, 0x15)) r = list == 0 ? RiseOneHolds(s) : RiseTwoHolds(s);
                if (r != Rule::Open) return r;
            }
        }
        // Reached only when no end_dir0 held 0x15; the refusal depends on the last stroke visited,
        // not on the one that set marked.
        if (marked && lastVisited && !Holds(lastVisited->end_dir0, 0x51)) return Rule::Refused;
        return Rule::Open;
    }

    bool CrossingPair(const AOStroke** q, const AOStroke** p) const
    {
        int best = 0;
        const int ni = std::max(r1_.n, r2_.n), nj = std::max(f1_.n, f2_.n);
        for (int i = 0; i < ni; ++i) {
            // Strokes from the second lists take part only with more than e_ points, a tenth of
            // the longer side; those from the first lists have no minimum.
            const AOStroke* rising[2] = {i < r1_.n ? &st_[r1_.at[i]] : nullptr,
                                         i < r2_.n && st_[r2_.at[i]].num > e_ ? &st_[r2_.at[i]] : nullptr};
            for (const AOStroke* r : rising) {
                if (!r) continue;
                for (int j = 0; j < nj; ++j) {
                    const AOStroke* falling[2] = {j < f1_.n ? &st_[f1_.at[j]] : nullptr,
                                                  j < f2_.n && st_[f2_.at[j]].num > e_ ? &st_[f2_.at[j]] : nullptr};
                    for (const AOStroke* f : falling) {
                        if (!f) continue;
                        const int gain = PairGain(*r, *f);
                        // Starting from 0 and asking for strictly more drops pairs without gain
                        // and keeps the earlier of equal pairs.
                        if (gain > best) {
                            best = gain;
                            *q = r;
                            *p = f;
                        }
                    }
                }
            }
        }
        return best > 0;
    }

    // How much a rising and a falling stroke open apart; 0 unless they cross within
    // their joint box.
    static int PairGain(const AOStroke& r, const AOStroke& f)
    {
        // A rising stroke from row 2, column 10 to row 22, column 0 and a falling one from 2, 12
        // to 20, 24 give d0 = 2 and dL = 24. Then 22 > 18 - 20, spread is 24 * 2 = 48, and 480 < 5
        // * 20 * 24 = 2400, so the gain is 22.
        const int d0 = std::abs(Col0(r) - Col0(f)), dL = std::abs(ColL(r) - ColL(f));
        const int gain = dL - d0 > std::abs(Top(r) - Last(f)) - std::abs(Last(r) - Top(f)) ? dL - d0 : 0;
        const int64_t spread = int64_t(dL) * std::abs(Last(r) - Last(f)) + int64_t(d0) * std::abs(Top(r) - Top(f));
        const int64_t rows = std::max(r.max_x, f.max_x) - std::min(r.min_x, f.min_x);
        const int64_t cols = std::max(r.max_y, f.max_y) - std::min(r.min_y, f.min_y);
        return spread * 10 < 5 * rows * cols ? gain : 0;
    }

    void AngleFromEnds(const AOStroke& q, const AOStroke& p)
    {
        // Every branch that sets the angle needs both end_dir0 bytes to be 0; otherwise it stays
        // at the 0 given by StrokeOriDecide.
        const bool openStarts = q.end_dir0 == 0 && p.end_dir0 == 0;
        if (openStarts && (((q.end_dir1 & kAOEndRight) && (p.end_dir1 & kAOEndLeft)) || (Top(q) < hh_ && Top(p) < hh_))) {
            *angle_ = 180;
            return;
        }
        if (!(q.end_dir1 & kAOEndUp)) {
            if (openStarts && (p.end_dir1 & kAOEndUp)) {
                if ((p.end_dir1 & kAOEndRight) && bh_.weight > W_ / 3) *angle_ = 0;
                else *angle_ = Z(2, 2, kH) && Z(2, 2, kF) ? 0 : 90;
            }
        } else if (openStarts) {
            *angle_ = Last(q) < MidRow(bv_) ? 180 : 270;
        }
    }

    int FinalChecks(const AOStroke& q, const AOStroke& p) const
    {
        if (bh_.ori == kAOHorizontal && q.num / 2 < bh_.num) {
            if (Top(q) < Top(bh_) && MidCol(bh_) < MidCol(p) && Top(bh_) - Top(q) < hh_) return 0;
            // The difference is signed, so p must end to the right of q: beside a bar of 30
            // points, by at least 18 columns.
            if ((ColL(p) - ColL(q)) * 10 < 6 * bh_.num) return 0;
        }
        if (bv_.ori == kAOVertical && q.end_dir0 == 0 && q.end_dir1 == kAOEndUp && Col0(bv_) < hw_ &&
            Last(p) > MidRow(bv_))
            return 0;
        if (q.bend_offset < -1.0 || Holds(p.end_dir1, kAOEndUp | kAOEndDown)) return 0;
        // A falling stroke longer than the rising one is accepted only if the latter starts no
        // lower than the middle row.
        return p.num <= q.num || Top(q) <= hh_;
    }

    const AOStroke* st_;
    const AOWord& w_;
    int W_, H_;
    int* angle_;
    int hh_, hw_, h8_, w4_, e_;
    List r1_, r2_, f1_, f2_;
    int nR_, nF_;
    const AOStroke& ba_;
    const AOStroke& bh_;
    const AOStroke& bv_;
};

bool ValidIndex(int32_t k, int count) { return k >= 0 && k < count; }

// Every stroke the word names must exist and hold at least one point.
bool WordFits(const AOStroke* strokes, const AOWord& w, int count)
{
    // With count 0 an index of 0 passes here; the later test on these three skips reading the
    // stroke.
    for (int32_t k : {w.best_any, w.best_horz, w.best_vert})
        if (!ValidIndex(k, std::max(count, 1))) return false;
    const std::pair<const int32_t*, int32_t> lists[] = {
        {w.rise_list1, w.rise_num1}, {w.rise_list2, w.rise_num2}, {w.fall_list1, w.fall_num1}, {w.fall_list2, w.fall_num2}};
    for (auto [list, n] : lists) {
        if (n < 0 || n > kAOWordListCapacity) return false;
        for (int i = 0; i < n; ++i)
            if (!ValidIndex(list[i], count) || strokes[list[i]].num < 1 || strokes[list[i]].num > kAOStrokePoints)
                return false;
    }
    for (int32_t k : {w.best_any, w.best_horz, w.best_vert})
        if (count > 0 && (strokes[k].num < 1 || strokes[k].num > kAOStrokePoints)) return false;
    return true;
}

}  // namespace

int StrokeOriDecide(const AOStroke* strokes, const AOWord* word, int count, int W, int H, int /*view*/, int* angle)
{
    *angle = 0;
    // Must run before Decision is built, whose constructor binds references to the strokes named
    // by best_any, best_horz and best_vert.
    if (!WordFits(strokes, *word, count) || count <= 0) return 0;
    return Decision(strokes, *word, W, H, angle).Run();
}
