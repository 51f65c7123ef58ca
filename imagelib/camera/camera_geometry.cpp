/*
 * Orders corner values, fits straight lines and turns line coefficients into angles, all on plain
 * arrays and without state between calls. Both fits work from running sums gathered in one pass
 * over the points. CDFCFitLine gives a general line a x + b y + c = 0, whose a and b are in the
 * form CDFCAtanDegrees takes, while CDFCRegressSamples gives slope and intercept directly.
 */
#include "imagelib/camera/camera_geometry.h"

#include <cmath>

#include "imagelib/services/result_codes.h"

int32_t CDFCMinToFront(int32_t* v)
{
    int at = 0;
    if (v[1] <= v[at]) at = 1;
    if (v[2] <= v[at]) at = 2;
    if (v[3] < v[at] || (v[3] == v[at] && at < 2)) at = 3;
    const int32_t least = v[at];
    // Shifting instead of swapping keeps the order of the rest: 5, 3, 7, 3 picks the last 3 and
    // becomes 3, 5, 3, 7.
    for (int i = at; i > 0; --i) v[i] = v[i - 1];
    v[0] = least;
    return 0;
}

int32_t CDFCFitLine(const int32_t* xs, const int32_t* ys, int32_t n, double* pA, double* pB,
                    double* pC, int32_t type, int64_t* pConfidence)
{
    if (n <= 1 || type < 1 || type > 3) return -1;
    int32_t sx = 0, sy = 0;
    double sxy = 0, sxx = 0, syy = 0;
    for (int32_t i = 0; i < n; ++i) {
        sx += xs[i];
        sy += ys[i];
        // The products are formed in 32 bits before they join the double sums, so coordinates must
        // stay within 46340 either way.
        sxy += xs[i] * ys[i];
        sxx += xs[i] * xs[i];
        syy += ys[i] * ys[i];
    }
    const double nd = n;
    double a = 0, b = 0, c = 0, err = 0;
    if (type != 1) {  // y on x
        // d is 0 when all xs are equal, which leaves the vertical line x = xs[0]. Otherwise the
        // points (0, 1) and (2, 5) give d = 4, a = -2, b = 1, c = -1, that is y = 2x + 1.
        const double d = nd * sxx - double(sx) * sx;
        if (d != 0) {
            a = -(nd * sxy - double(sx) * sy) / d;
            c = -(sy * sxx - sxy * sx) / d;
            b = 1;
            // Mean of (a x + y + c) squared, expanded into the sums so that the points need no
            // second pass.
            err = ((2 * sxy + a * sxx) * a + syy + (nd * c + 2.0 * sy + 2 * a * sx) * c) / nd;
        } else {
            a = 1, b = 0, c = -xs[0];
        }
    }
    double a2 = 0, b2 = 0, c2 = 0, err2 = 0;
    if (type != 2) {  // x on y
        const double d2 = nd * syy - double(sy) * sy;
        if (d2 != 0) {
            a2 = 1;
            b2 = -(nd * sxy - double(sx) * sy) / d2;
            c2 = -(sx * syy - sxy * sy) / d2;
            err2 = ((2 * sxy + b2 * syy) * b2 + sxx + (nd * c2 + 2.0 * sx + 2 * b2 * sy) * c2) / nd;
        } else {
            a2 = 0, b2 = 1, c2 = -ys[0];
        }
    }
    bool takeSecond = type == 1;
    if (type == 3) {
        if (b == 0) {
            if (a2 == 0) return -1;
            takeSecond = false;  // the vertical line
        } else {
            // On equal errors the fit of y on x stays.
            takeSecond = a2 == 0 || err > err2;
        }
    }
    if (takeSecond) a = a2, b = b2, c = c2, err = err2;
    if (pA) *pA = a;
    if (pB) *pB = b;
    if (pC) *pC = c;
    if (pConfidence) {
        // Rounding can push a tiny error below zero, hence the absolute value. An error of 4 gives
        // confidence 80.
        const double e = std::fabs(err);
        *pConfidence = e >= 20 ? 0 : e == 0 ? 100 : int64_t(100 - 5 * e);
    }
    return 0;
}

int32_t CDFCRegressSamples(const int8_t* xs, const int8_t* ys, int32_t stride, int32_t n,
                           double* pSlope, double* pIntercept)
{
    int32_t sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = xs[int64_t(i) * stride], y = ys[int64_t(i) * stride];
        sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const int32_t d = n * sxx - sx * sx;
    // Both results are written on this path too, so the pointers must be valid here, unlike those
    // of CDFCFitLine.
    if (n <= 0 || d == 0) {
        *pSlope = 1000.0;
        *pIntercept = 0.0;
        return 90;
    }
    const double slope = double(n * sxy - sx * sy) / d;
    *pSlope = slope;
    *pIntercept = (sy - sx * slope) / n;
    return 0;
}

// The slope of the line is -a / b, so a = -1 and b = 1 give 45 degrees.
int32_t CDFCAtanDegrees(double* pAngle, double a, double b)
{
    if (!pAngle) return SS_BITSUNSUPPORTED;
    *pAngle = b != 0 || std::isnan(b) ? std::atan(-a / b) * 57.29577951308232 : 90.0;
    return 0;
}
