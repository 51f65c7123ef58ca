#include <gtest/gtest.h>

#include <array>

#include "imagelib/multicrop/edge_placement.h"
#include "imagelib/multicrop/edge_state.h"

namespace {

McdEdgeState Edges(std::array<double, 4> theta, std::array<double, 4> error, std::array<double, 4> multi,
                   std::array<double, 4> slope = {0.5, 1.5, 2.5, 3.5}) {
  McdEdgeState s;
  for (int k = 0; k < 4; ++k) {
    s.theta[k] = theta[k];
    s.error[k] = error[k];
    s.multi[k] = multi[k];
    s.slope[k] = slope[k];
  }
  McdDecideSkew(&s);
  return s;
}

std::array<int32_t, 4> Flags(const McdEdgeState& s) {
  return {s.flag_theta_is_right[0], s.flag_theta_is_right[1], s.flag_theta_is_right[2], s.flag_theta_is_right[3]};
}

TEST(SkewDecision, DifferenceOfExactly0007NeitherAgreesNorDisagrees) {
  // Corners 0 and 1 right: chain 0, 1, 2. d(0,1) = d(1,2) = 0.007 exactly, 0 and 2 agree.
  const double x = 0.007;
  const auto s = Edges({2 * x, x, 2 * x, 0.3}, {10, 10, 10, 10}, {-1, -1, 0, 0});
  EXPECT_EQ(McdSkew::kMean, s.outcome);
  EXPECT_EQ((std::array<int32_t, 4>{1, 1, 1, 0}), Flags(s));  // the three-edge mean, not {0, 2}
}

TEST(SkewDecision, ClosedBandStopsTheOneCornerRule) {
  // Corner 0 right, multi[1] exactly -0.79: no single-corner rule; edge 0 is best but has
  // no near slope, so the document is axis-parallel with its angle carried.
  const auto s = Edges({0.02, 0.05, 0.3, -0.2}, {5, 6, 30, 30}, {-1, -0.79, 0, 0}, {0.1, 0.5, 2, 4});
  EXPECT_EQ(McdSkew::kAxisParallel, s.outcome);
  EXPECT_DOUBLE_EQ(0.02, s.angle);
  EXPECT_EQ(1, s.flag_theta_is_right[0]);
  // A near twin of edge 0's slope confirms it.
  const auto confirmed = Edges({0.02, 0.05, 0.3, -0.2}, {5, 6, 30, 30}, {-1, -0.79, 0, 0}, {0.1, 0.11, 2, 4});
  EXPECT_EQ(McdSkew::kSingle, confirmed.outcome);
}

TEST(SkewDecision, MeanOfExactlyZeroKeepsTheLines) {
  const auto s = Edges({0.003, 0.2, -0.003, -0.3}, {10, 10, 10, 10}, {-1, -1, -1, 0});
  EXPECT_EQ(McdSkew::kKeptLines, s.outcome);
  EXPECT_EQ(0.0, s.angle);
  EXPECT_EQ((std::array<int32_t, 4>{1, 0, 1, 0}), Flags(s));
}

TEST(SkewDecision, OppositePairLimitDependsOnTheBlock) {
  // e0 = 47: below block 0's limit of 50, not below 45.
  const std::array<double, 4> theta{0.1, -0.2, 0.1005, -0.202}, error{47, 10, 10, 10};
  const auto block0 = Edges(theta, error, {-1, -1, -1, 0});
  EXPECT_EQ((std::array<int32_t, 4>{1, 0, 1, 0}), Flags(block0));
  const auto block1 = Edges(theta, error, {0, -1, -1, -1});
  EXPECT_EQ((std::array<int32_t, 4>{0, 1, 0, 1}), Flags(block1));
}

TEST(SkewDecision, StraightEdgesAndNoUsableEdge) {
  struct Case {
    std::array<double, 4> theta, error;
    McdSkew outcome;
    std::array<int32_t, 4> flags;
  };
  const Case cases[] = {
      {{0, 0, 0.3, 0}, {1, 1, 1, 1}, McdSkew::kAxisParallel, {0, 0, 0, 0}},
      {{0.1, 0.2, 0.3, 0.4}, {46, 46, 46, 46}, McdSkew::kAxisParallel, {0, 0, 0, 0}},
      // Two zero edges 1 and 3, the others of opposite signs and 0.04 apart.
      {{0.01, 0, -0.03, 0}, {5, 5, 5, 5}, McdSkew::kKeptLines, {0, 0, 0, 1}},
      // Two zero edges 1 and 3, the others agreeing with one sign: their mean.
      {{0.05, 0, 0.052, 0}, {5, 5, 5, 5}, McdSkew::kMean, {1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    const auto s = Edges(c.theta, c.error, {0, 0, 0, 0});
    EXPECT_EQ(c.outcome, s.outcome);
    EXPECT_EQ(c.flags, Flags(s));
  }
}

TEST(EdgePlacement, PickOfThreeAndExtremeOfThree) {
  struct Case {
    int32_t a, b, c, tol, want;
  };
  // Three that agree give the middle one: the smallest is a corner's point inside the edge.
  for (const Case& c : {Case{10, 11, 12, 5, 11}, Case{12, 10, 11, 5, 11}, Case{10, 30, 31, 5, 30}, Case{10, 30, 40, 5, 40},
                        Case{10, 10, 30, 5, 30}, Case{7, 7, 7, 0, 7}, Case{30, 10, 31, 5, 30}}) {
    EXPECT_EQ(c.want, MCDPickOfThree(c.a, c.b, c.c, c.tol)) << c.a << " " << c.b << " " << c.c;
  }
  EXPECT_EQ(9, MCDExtremeOfThree(5, 2, 9, 3, 1));
  EXPECT_EQ(2, MCDExtremeOfThree(5, 2, 9, 3, 0));
  EXPECT_EQ(2, MCDExtremeOfThree(5, 2, 9, 3, 2));
}

}  // namespace
