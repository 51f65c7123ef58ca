// The skew angle of a document from its four fitted edges: a fixed cascade that prefers
// agreeing edges with small fit errors and uses right corners to pick the combinations.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "imagelib/multicrop/edge_state.h"

namespace {

// Two angles agree below this difference and disagree above it; at exactly 0.007 neither test
// holds.
constexpr double kAgree = 0.007;

// Run picks a branch by which corners are right, and the branches end in Mean, Single, Axis or
// Kept, or in NoCorner's own last choice, which set angle and outcome. Corner k is paired with
// edges k and k + 1 (mod 4).
struct Decision {
  McdEdgeState* s;
  double sortedErrors[4];

  double Th(int k) const { return s->theta[k]; }
  double Er(int k) const { return s->error[k]; }
  double D(int i, int j) const { return std::fabs(Th(i) - Th(j)); }
  bool Agree(int i, int j) const { return D(i, j) < kAgree; }
  bool Disagree(int i, int j) const { return D(i, j) > kAgree; }
  bool Right(int k) const { return s->multi[k] > -1.21 && s->multi[k] < -0.79; }
  // Includes the limits that Right leaves out: in OneCorner a corner at exactly -1.21 is not the
  // right corner itself but still keeps another from being the only one.
  bool RightClosed(int k) const { return s->multi[k] >= -1.21 && s->multi[k] <= -0.79; }

  bool AllAgree(std::initializer_list<int> set) const {
    for (int i : set)
      for (int j : set)
        if (i < j && !Agree(i, j)) return false;
    return true;
  }
  bool ErrorsBelow(std::initializer_list<int> set, double limit) const {
    for (int k : set)
      if (!(Er(k) < limit)) return false;
    return true;
  }
  bool OneSign(std::initializer_list<int> set) const {
    bool pos = true, neg = true;
    for (int k : set) {
      pos = pos && Th(k) > 0;
      neg = neg && Th(k) < 0;
    }
    return pos || neg;
  }

  // Weights each angle by one over its fit error. Errors are first raised to at least 0.5, for all
  // four edges and lastingly in s, so no weight exceeds 2 and a zero error cannot be divided by.
  // Angles 0.010 and 0.016 with errors 0.2 and 1 give (0.02 + 0.016) / (2 + 1) = 0.012.
  void Mean(std::initializer_list<int> set) {
    for (double& e : s->error)
      if (e <= 0.5) e = 0.5;
    double num = 0, den = 0;
    for (int k : set) {
      s->flag_theta_is_right[k] = 1;
      num += Th(k) / Er(k);
      den += 1 / Er(k);
    }
    s->angle = num / den;
    s->outcome = McdSkew::kMean;
  }
  void Single(int k) {
    s->flag_theta_is_right[k] = 1;
    s->angle = Th(k);
    s->outcome = McdSkew::kSingle;
  }
  void Axis() {
    s->angle = 0;
    s->outcome = McdSkew::kAxisParallel;
  }
  void Kept() {
    s->angle = 0;
    s->outcome = McdSkew::kKeptLines;
  }

  // The smallest non-zero error (0 when there is none), leaving out `skip` when given.
  double SmallestError(bool useSkip = false, double skip = 0) const {
    for (double e : sortedErrors)
      if (e != 0 && !(useSkip && e == skip)) return e;
    return 0;
  }
  // Lowest-numbered edge with the smallest non-zero error (edge 0 when all are 0).
  int BestSingle() const {
    const double v = SmallestError();
    for (int k = 0; k < 4; ++k)
      if (Er(k) == v) return k;
    return 0;
  }

  bool StraightOrNone() const {
    for (int k = 0; k < 4; ++k)
      if (!(Er(k) >= 8 || Th(k) == 0)) return false;
    return true;
  }

  bool NoUsableEdge() const { return Er(0) > 45 && Er(1) > 45 && Er(2) > 45 && Er(3) > 45; }

  int Zeros() const {
    int z = 0;
    for (int k = 0; k < 4; ++k) z += Th(k) == 0;
    return z;
  }

  // Near-upright documents mostly end here: their near-horizontal sides fit as exactly
  // straight, and the angle is the mean of the two other fits, which carry the label
  // image's one-pixel steps (see the least-squares fit).
  bool TwoStraight() {
    if (Zeros() != 2) return false;
    struct Row {
      int z0, z1, a, b;
      bool further;
    };
    // When the two straight edges are neighbours, the last column asks both other angles to exceed
    // 0.005 in size; opposite ones skip that test.
    const Row rows[6] = {{0, 1, 2, 3, true}, {1, 2, 0, 3, true}, {2, 3, 0, 1, true},
                         {3, 0, 1, 2, true}, {1, 3, 0, 2, false}, {0, 2, 1, 3, false}};
    for (const Row& r : rows) {
      // With exactly two zero angles one row fits, and it decides alone: if its test fails, the
      // cascade goes on to the corners.
      if (Th(r.z0) != 0 || Th(r.z1) != 0) continue;
      const bool further = !r.further || (std::fabs(Th(r.a)) > 0.005 && std::fabs(Th(r.b)) > 0.005);
      if (!(Er(r.a) < 45 && Er(r.b) < 45 && Th(r.a) * Th(r.b) > 0 && further)) return false;
      // Angles 0.020 and 0.026 with errors 10 and 5 agree and give (0.002 + 0.0052) / 0.3 = 0.024.
      if (Agree(r.a, r.b)) Mean({r.a, r.b});
      else if (Er(r.a) < 17 || Er(r.b) < 17) Single(Er(r.a) <= Er(r.b) ? r.a : r.b);
      else Axis();
      return true;
    }
    return false;
  }

  // Takes the first pair that passes, not the closest one, so the order of pairs is a preference.
  // needSign also drops pairs with a zero angle.
  bool PairMean(const int (*pairs)[2], int count, double limit, bool needSign, bool distinct) {
    for (int p = 0; p < count; ++p) {
      const int a = pairs[p][0], b = pairs[p][1];
      if (!Agree(a, b) || !(Er(a) < limit && Er(b) < limit)) continue;
      if (needSign && !(Th(a) * Th(b) > 0)) continue;
      if (distinct && Th(a) == Th(b) && Er(a) == Er(b)) continue;
      Mean({a, b});
      return true;
    }
    return false;
  }

  static constexpr int kPairs[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}};

  void ThreeRightCorners(double limit0) {
    if (AllAgree({0, 1, 2, 3}) && ErrorsBelow({0, 1, 2, 3}, 45)) return Mean({0, 1, 2, 3});
    const int sets[4][3] = {{0, 1, 2}, {1, 2, 3}, {0, 2, 3}, {0, 1, 3}};
    for (const auto& t : sets)
      if (AllAgree({t[0], t[1], t[2]}) && ErrorsBelow({t[0], t[1], t[2]}, 45)) return Mean({t[0], t[1], t[2]});
    // Both pairs of opposite edges agree, and the closer pair wins. Only edge 0 gets limit0: its
    // error of 47 passes when corners 0, 1 and 2 are right, but not otherwise.
    if (Agree(0, 2) && Agree(1, 3) && Er(0) < limit0 && ErrorsBelow({1, 2, 3}, 45))
      return D(1, 3) <= D(0, 2) ? Mean({1, 3}) : Mean({0, 2});
    if (PairMean(kPairs, 6, 45, false, false)) return;
    if (StraightOrNone()) return Axis();
    Single(BestSingle());
  }

  // Right corners k and k + 1 join edges a, b and c; f is left out. A pair that agrees while
  // another pair disagrees is averaged. Three agreeing edges match none of these tests, and are
  // averaged only when none of them has both an error below 8 and an angle other than 0.
  void Chain(int k) {
    const int a = k, b = (k + 1) % 4, c = (k + 2) % 4, f = (k + 3) % 4;
    if (Agree(a, b) && Disagree(b, c) && Er(a) < 50 && Er(b) < 50) return Mean({a, b});
    if (Disagree(a, b) && Agree(b, c) && Er(b) < 50 && Er(c) < 50) return Mean({b, c});
    if (Disagree(a, b) && Agree(a, c) && Er(a) < 50 && Er(c) < 50) return Mean({a, c});
    const auto usable = [&](int e) { return Er(e) < 8 && Th(e) != 0; };
    if (usable(a) || usable(b) || usable(c)) {
      const double v = SmallestError(true, Er(f));
      for (int e = 0; e < 4; ++e)
        if (e != f && Er(e) == v) return Single(e);
      // Reached when a, b and c all have the same error as f, because the skip goes by value: four
      // errors of 5 make v 0.
      return Kept();
    }
    Mean({a, b, c});
  }

  bool OppositeCorners() {
    if (!((Right(0) && Right(2)) || (Right(1) && Right(3)))) return false;
    const int pairs[6][2] = {{0, 1}, {2, 3}, {1, 2}, {3, 0}, {1, 3}, {0, 2}};
    for (const auto& p : pairs) {
      const int a = p[0], b = p[1];
      if ((Er(a) < 17 || Er(b) < 17) && Agree(a, b) && Th(a) * Th(b) > 0) {
        Mean({a, b});
        return true;
      }
    }
    return false;
  }

  bool OneCorner() {
    for (int k = 0; k < 4; ++k) {
      const int b = (k + 1) % 4;
      bool others = false;
      for (int j = 0; j < 4; ++j) others = others || (j != k && RightClosed(j));
      if (!Right(k) || others || (Er(k) >= 17 && Er(b) >= 17)) continue;
      if (Agree(k, b)) Mean({k, b});
      else Single(Er(k) <= Er(b) ? k : b);
      return true;
    }
    return false;
  }

  void NoCorner() {
    if (AllAgree({0, 1, 2, 3}) && ErrorsBelow({0, 1, 2, 3}, 17) && OneSign({0, 1, 2, 3})) return Mean({0, 1, 2, 3});
    // Edges 0, 1 and 2 may have errors up to 50, the other triples only up to 17. OneSign fails on
    // an angle of 0.
    if (AllAgree({0, 1, 2}) && ErrorsBelow({0, 1, 2}, 50) && OneSign({0, 1, 2})) return Mean({0, 1, 2});
    const int sets[3][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}};
    for (const auto& t : sets)
      if (AllAgree({t[0], t[1], t[2]}) && ErrorsBelow({t[0], t[1], t[2]}, 17) && OneSign({t[0], t[1], t[2]}))
        return Mean({t[0], t[1], t[2]});
    if (PairMean(kPairs, 6, 17, true, true)) return;
    if (StraightOrNone()) return Axis();
    if (Zeros() == 2) {
      int hiZero = -1, o[2], n = 0;
      for (int k = 0; k < 4; ++k) {
        if (Th(k) == 0) hiZero = k;
        else o[n++] = k;
      }
      if (std::fabs(Th(o[0]) - Th(o[1])) > 0.0087) {
        s->flag_theta_is_right[hiZero] = 1;
        return Kept();
      }
    }
    const int k = BestSingle();
    s->flag_theta_is_right[k] = 1;
    s->angle = Th(k);
    for (int j = 0; j < 4; ++j) {
      const double diff = std::fabs(s->slope[j] - s->slope[k]);
      // To confirm the pick, another edge needs nearly but not exactly the same slope: 0.050 and
      // 0.060 do, 0.050 twice does not.
      if (j != k && diff < 0.0174 && s->slope[j] != s->slope[k]) {
        s->outcome = McdSkew::kSingle;
        return;
      }
    }
    // Unconfirmed: axis-parallel, the edge's angle only carried for the trace.
    s->outcome = McdSkew::kAxisParallel;
  }

  void Run() {
    // Copied before Mean can raise the errors, so that each entry still equals some Er(k) exactly.
    std::copy(s->error, s->error + 4, sortedErrors);
    std::sort(sortedErrors, sortedErrors + 4);
    if (NoUsableEdge() || Zeros() >= 3) return Axis();
    if (TwoStraight()) return;
    // The order matters: three right corners in a row, then two neighbours, then two opposite,
    // then one. Chain and OppositeCorners count on the earlier cases having returned.
    for (int k = 0; k < 4; ++k)
      if (Right(k) && Right((k + 1) % 4) && Right((k + 2) % 4)) return ThreeRightCorners(k == 0 ? 50 : 45);
    for (int k = 0; k < 4; ++k)
      if (Right(k) && Right((k + 1) % 4)) return Chain(k);
    if (OppositeCorners() || OneCorner()) return;
    NoCorner();
  }
};

}  // namespace

// The flags are set to 1 but not cleared here, so they must be 0 on entry to show which edges were
// used.
void McdDecideSkew(McdEdgeState* s) {
  Decision d{s, {}};
  d.Run();
  // A mean or single edge of exactly 0 keeps the lines; its flags stay.
  if ((s->outcome == McdSkew::kMean || s->outcome == McdSkew::kSingle) && s->angle == 0)
    s->outcome = McdSkew::kKeptLines;
}
