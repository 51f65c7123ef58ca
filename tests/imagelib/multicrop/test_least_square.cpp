#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/multicrop/least_square.h"

namespace {

struct Fit {
  double m, b, error;
};

Fit FitOf(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys) {
  int32_t zero = 0;
  Fit f{0, -1, 0};
  f.m = MCDLeastSquare(xs.data(), ys.data(), static_cast<int32_t>(xs.size()), &f.b, &f.error,
                       &zero, &zero, &zero, &zero);
  return f;
}

TEST(LeastSquare, LinesAndCodes) {
  struct Case {
    const char* name;
    std::vector<int32_t> x, y;
    double m, b, error;
  };
  const std::vector<Case> cases = {
      {"regression", {0, 1, 2, 3}, {0, 1, 2, 4}, 1.3, -0.3, 15.0 + 0.3 / 1.3 + 0.3 / 1.3 + 0.4 / 1.3},
      {"one row", {0, 5, 10, 15, 20}, {7, 7, 7, 7, 7}, 0.0, 7.0, 15.0},
      // Six on one column: the last point has no vertical step and drops out.
      {"column", {9, 9, 9, 9, 9, 9}, {0, 3, 6, 9, 12, 15}, 1000.0, 9.0, 15.0},
      // Three on one column: the fourth selected x reads 0, so not vertical.
      {"short column", {9, 9, 9}, {0, 3, 6}, 0.0, 3.0, 3 + 0 + 3 + 15.0},
      {"n = 1", {4}, {6}, 0.0, 0.0, 6 + 15.0},
      {"n = 0", {}, {}, 0.0, 0.0, 15.0},
      // All directions different: declared horizontal through the second y.
      {"no mode", {0, 10, 20, 30}, {0, 1, 3, 6}, 0.0, 1.0, 1 + 0 + 2 + 5 + 15.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Fit f = FitOf(c.x, c.y);
    EXPECT_DOUBLE_EQ(c.m, f.m);
    EXPECT_NEAR(c.b, f.b, 1e-12);
    EXPECT_NEAR(c.error, f.error, 1e-9);
  }
}

TEST(LeastSquare, SteepAndFlatRegressionsTakeTheirCodes) {
  // Two steps of 200 and one of 199 rows per column: slope about 200, beyond 160.
  Fit steep = FitOf({0, 1, 2, 3}, {0, 200, 400, 599});
  EXPECT_EQ(1000.0, steep.m);
  EXPECT_EQ(3.0, steep.b);
  // Equal steps of slope 0.0005: fitted, then declared flat through the second y.
  Fit flat = FitOf({0, 2000, 4000, 6000}, {0, 1, 2, 3});
  EXPECT_EQ(0.0, flat.m);
  EXPECT_EQ(1.0, flat.b);
}

TEST(LeastSquare, EndsMoveOnlyWithinTheirTolerance) {
  // Ten samples on y = 0.5 x; extreme points at 5, 12 and 1.5 px off the line.
  std::vector<int32_t> x, y;
  for (int i = 0; i < 10; ++i) {
    x.push_back(10 + 4 * i);
    y.push_back(5 + 2 * i);
  }
  // Distances from y = 0.5 x: (0, 5) is 5 off, (0, 12) 12 off, (1, 2) 1.5 off.
  struct End {
    int32_t x, y;
    bool moves;
  };
  for (End end : {End{0, 5, true}, End{0, 12, false}, End{1, 2, false}}) {
    SCOPED_TRACE(end.y);
    int32_t fx = end.x, fy = end.y, lx = 60, ly = 30;
    double b = 0, err = 0;
    const double m = MCDLeastSquare(x.data(), y.data(), 10, &b, &err, &fx, &fy, &lx, &ly);
    ASSERT_DOUBLE_EQ(0.5, m);
    EXPECT_EQ(end.moves ? 10 : end.x, fx);
    EXPECT_EQ(end.moves ? 5 : end.y, fy);
    EXPECT_EQ(60, lx);  // on the line: stays
  }
}

TEST(LeastSquare, SumsDontOverflowOnWideEdges) {
  // Thirty samples near x = 60000: n * sum(x^2) is about 3e12, far beyond 32 bits.
  std::vector<int32_t> x, y;
  for (int i = 0; i < 30; ++i) {
    x.push_back(60000 + 3 * i);
    y.push_back(100 + i);
  }
  const Fit f = FitOf(x, y);
  EXPECT_NEAR(1.0 / 3.0, f.m, 1e-9);
  EXPECT_NEAR(100 - 20000.0, f.b, 1.0);
}

}  // namespace
