// Least-squares line through a point list. Each direction is fitted as
// 1 * dependent + t * independent + u = 0; a direction whose independent coordinate never
// changes gives the exact line through it and counts as degenerate.
#include <cmath>

#include "imagelib/helpers/geometry.h"

namespace {

struct Moments {
    double n = 0, sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
};

struct Line {
    double P, Q, R, residual;
    bool degenerate;
};

// Fit of b on a: 1 * b + t * a + u = 0; coefficients returned as (of a, of b, constant).
struct Fit {
    double ofA, ofB, constant, residual;
    bool degenerate;
};

Fit FitDependent(double n, double sa, double sb, double sab, double saa, double sbb, double firstA)
{
    const double D = n * saa - sa * sa;
    if (D == 0) return {1, 0, -firstA, 0, true};
    const double t = -(n * sab - sa * sb) / D;
    const double u = -(sb * saa - sab * sa) / D;
    const double residual = ((t * saa + 2 * sab) * t + sbb + (n * u + 2 * sb + 2 * t * sa) * u) / n;
    return {t, 1, u, residual, false};
}

// Scales the coefficients by a power of two so the largest magnitude M ends in
// (32768, 65536], dividing when it is above.
void StoreScaled(const Line& line, int32_t* P, int32_t* Q, int32_t* R)
{
    const double M = std::fmax(std::fabs(line.P), std::fmax(std::fabs(line.Q), std::fabs(line.R)));
    double factor = 1;
    if (M > 65536) {
        double d = 2;
        while (d * 65536 < M) d *= 2;
        factor = 1 / d;
    } else {
        while (M * factor * 2 <= 65536) factor *= 2;
    }
    if (P) *P = int32_t(line.P * factor);
    if (Q) *Q = int32_t(line.Q * factor);
    if (R) *R = int32_t(line.R * factor);
}

int64_t QualityOf(double residual)
{
    const double m = std::fabs(residual);
    if (m >= 20) return 0;
    if (m == 0) return 100;
    return int64_t(100 - 5 * m);
}

}  // namespace

int32_t FitLineToPointList(const PointNode* first, int32_t* P, int32_t* Q, int32_t* R, int32_t type,
                           int64_t* quality)
{
    if (type < 1 || type > 3 || !first || !first->next) return -1;
    Moments m;
    for (const PointNode* p = first; p; p = p->next) {
        const int64_t x = p->x, y = p->y;
        m.n += 1;
        m.sx += double(x);
        m.sy += double(y);
        m.sxy += double(x * y);
        m.sxx += double(x * x);
        m.syy += double(y * y);
    }
    // y on x: t x + 1 y + u; x on y: 1 x + r y + v.
    const Fit fy = FitDependent(m.n, m.sx, m.sy, m.sxy, m.sxx, m.syy, first->x);
    const Fit fx = FitDependent(m.n, m.sy, m.sx, m.sxy, m.syy, m.sxx, first->y);
    const Line lineY{fy.ofA, fy.ofB, fy.constant, fy.residual, fy.degenerate};
    const Line lineX{fx.ofB, fx.ofA, fx.constant, fx.residual, fx.degenerate};

    const Line* chosen = type == 2 ? &lineY : &lineX;
    if (type == 3) {
        if (lineY.degenerate && lineX.degenerate) return -1;
        if (lineY.degenerate != lineX.degenerate)
            chosen = lineY.degenerate ? &lineY : &lineX;
        else
            chosen = lineX.residual < lineY.residual ? &lineX : &lineY;
    }
    StoreScaled(*chosen, P, Q, R);
    if (quality) *quality = QualityOf(chosen->residual);
    return 0;
}
