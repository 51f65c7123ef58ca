// The kit's linear solver and the fits built on it.
#include <utility>

#include "imagelib/utilkit/kit_projective.h"

namespace {

// A NaN pivot counts as present, as a plain "not zero" test has it.
bool NonZero(double v)
{
    return !(v == 0.0);
}

}  // namespace

int ikSolveLinearSystem(double* matrix, double* rhs, int n)
{
    auto a = [&](int row, int col) -> double& { return matrix[int64_t(row) * n + col]; };
    for (int i = 0; i < n; ++i) {
        int k = i;
        while (k < n && !NonZero(a(k, i))) ++k;
        if (k == n) continue;
        if (k != i) {
            for (int m = 0; m < n; ++m) std::swap(a(i, m), a(k, m));
            std::swap(rhs[i], rhs[k]);
        }
        for (int l = 0; l < n; ++l) {
            if (l == i || !NonZero(a(l, i))) continue;
            const double f = a(l, i) / a(i, i);
            for (int m = i + 1; m < n; ++m) a(l, m) -= a(i, m) * f;
            rhs[l] -= f * rhs[i];
            a(l, i) = 0;
        }
    }
    for (int j = 0; j < n; ++j)
        if (NonZero(a(j, j))) rhs[j] /= a(j, j);
    return 0;
}

int ikParabolaThroughPoints(int x1, int y1, int x2, int y2, int x3, int y3, double* a, double* b,
                            double* c)
{
    // Squares are formed in 64 bits: a coordinate past 46340 would overflow an int.
    double m[9], rhs[3] = {double(y1), double(y2), double(y3)};
    const int xs[3] = {x1, x2, x3};
    for (int k = 0; k < 3; ++k) {
        m[3 * k] = double(int64_t(xs[k]) * xs[k]);
        m[3 * k + 1] = xs[k];
        m[3 * k + 2] = 1;
    }
    ikSolveLinearSystem(m, rhs, 3);
    *a = rhs[0], *b = rhs[1], *c = rhs[2];
    return 0;
}

int ikSolveHomography(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int X1,
                      int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4, ikHomography* out)
{
    const int64_t x[4] = {x1, x2, x3, x4}, y[4] = {y1, y2, y3, y4};
    const int64_t X[4] = {X1, X2, X3, X4}, Y[4] = {Y1, Y2, Y3, Y4};
    double m[64] = {}, rhs[8];
    // Products in 64 bits, so that coordinates of any int size stay exact before the
    // conversion to double.
    for (int k = 0; k < 4; ++k) {
        double* u = m + 8 * k;
        double* v = m + 8 * (k + 4);
        u[0] = double(x[k]), u[1] = double(y[k]), u[2] = 1;
        u[6] = double(-x[k] * X[k]), u[7] = double(-y[k] * X[k]);
        v[3] = double(x[k]), v[4] = double(y[k]), v[5] = 1;
        v[6] = double(-x[k] * Y[k]), v[7] = double(-y[k] * Y[k]);
        rhs[k] = double(X[k]);
        rhs[k + 4] = double(Y[k]);
    }
    ikSolveLinearSystem(m, rhs, 8);
    for (int i = 0; i < 8; ++i) out->h[i] = rhs[i];
    out->h[8] = 1;
    return 0;
}
