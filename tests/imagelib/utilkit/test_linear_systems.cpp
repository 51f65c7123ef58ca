// The kit's linear solver, the parabola through three points and the projective
// transform between two quadrilaterals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/utilkit/kit_projective.h"

namespace {

TEST(LinearSystems, Solver)
{
    struct {
        // The solver works in place: the right side is overwritten with the solution and the
        // matrix is reduced. For the singular case, elimination turns the second row into 0 = 0,
        // which leaves 2 and 0 and an off-diagonal 1 in the matrix. The zero matrix passes the
        // diagonal check because it has nothing off the diagonal to begin with.
        const char* name;
        std::vector<double> matrix, rhs, solution;
        bool diagonal;  // left diagonal: every column had a pivot
    } cases[] = {
        {"rows swapped for the pivot", {0, 1, 1, 0}, {2, 3}, {3, 2}, true},
        {"zero matrix keeps the right side", {0, 0, 0, 0}, {4, 5}, {4, 5}, true},
        {"regular 3 x 3", {2, 1, -1, -3, -1, 2, -2, 1, 2}, {8, -11, -3}, {2, 3, -1}, true},
        {"singular: the second unknown is skipped", {1, 1, 1, 1}, {2, 2}, {2, 0}, false},
        {"nothing to solve", {}, {}, {}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = int(c.rhs.size());
        // The result is 0 for the singular matrix as well, so it does not tell the caller that an
        // unknown was skipped.
        EXPECT_EQ(ikSolveLinearSystem(c.matrix.data(), c.rhs.data(), n), 0);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(c.rhs[i], c.solution[i], 1e-12) << i;
        for (int r = 0; c.diagonal && r < n; ++r) {
            for (int k = 0; k < n; ++k) {
                if (r != k) {
                    EXPECT_EQ(c.matrix[r * n + k], 0) << r << "," << k;
                }
            }
        }
    }
}

TEST(LinearSystems, Parabola)
{
    struct {
        int x1, y1, x2, y2, x3, y3;
        double a, b, c;
    } cases[] = {
        {1, 1, 2, 4, 3, 9, 1, 0, 0},
        {-1, 6, 0, 3, 2, 3, 1, -2, 3},
        // Squares past the int range: 50000^2 is formed wide.
        {50000, 150001, 50001, 150004, 50002, 150007, 0, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x1);
        double a, b, k;
        EXPECT_EQ(ikParabolaThroughPoints(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, &a, &b, &k), 0);
        // The tolerances widen from a to k because near x = 50000 a tiny error in a is balanced by
        // much larger ones in b and k. The check at the three points is what holds the curve
        // itself to 1e-3.
        EXPECT_NEAR(a, c.a, 1e-9);
        EXPECT_NEAR(b, c.b, 1e-4);
        EXPECT_NEAR(k, c.c, 1e-1);
        for (int x : {c.x1, c.x2, c.x3})
            EXPECT_NEAR(a * double(x) * x + b * x + k, c.a * double(x) * x + c.b * x + c.c, 1e-3);
    }
}

TEST(LinearSystems, Homography)
{
    struct {
        const char* name;
        int src[8], dst[8];
    } cases[] = {
        {"identity", {0, 0, 9, 1, 8, 7, 1, 6}, {0, 0, 9, 1, 8, 7, 1, 6}},
        {"scale", {0, 0, 1, 0, 1, 1, 0, 1}, {0, 0, 10, 0, 10, 20, 0, 20}},
        {"keystone", {0, 0, 100, 0, 100, 80, 0, 80}, {10, 5, 90, 0, 100, 80, 0, 70}},
        // x X reaches 2.5e9, past the int range.
        {"far from the origin", {50000, 50000, 50100, 50000, 50100, 50100, 50000, 50100},
         {50005, 49997, 50105, 49997, 50105, 50097, 50005, 50097}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int* s = c.src;
        const int* d = c.dst;
        ikHomography t;
        EXPECT_EQ(ikSolveHomography(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], d[0], d[1], d[2],
                                    d[3], d[4], d[5], d[6], d[7], &t),
                  0);
        // Fixing the last coefficient at 1 leaves eight unknowns, matched by two equations from
        // each of the four corner pairs.
        EXPECT_EQ(t.h[8], 1);
        for (int k = 0; k < 4; ++k) {
            const double x = s[2 * k], y = s[2 * k + 1];
            // The mapping is projective, so both coordinates are divided by this term. It is 1
            // throughout for the identity and scale cases but varies across the keystone.
            const double K = t.h[6] * x + t.h[7] * y + t.h[8];
            EXPECT_NEAR((t.h[0] * x + t.h[1] * y + t.h[2]) / K, d[2 * k], 1e-6) << k;
            EXPECT_NEAR((t.h[3] * x + t.h[4] * y + t.h[5]) / K, d[2 * k + 1], 1e-6) << k;
        }
    }
    ikHomography t;
    ikSolveHomography(0, 0, 9, 1, 8, 7, 1, 6, 0, 0, 9, 1, 8, 7, 1, 6, &t);
    // The coefficients are stored row by row, so the diagonal lies at 0, 4 and 8.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(t.h[i], i % 4 == 0 ? 1 : 0, 1e-12) << i;
}

}  // namespace
