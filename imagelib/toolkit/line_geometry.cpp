// Line fit, intersection, direction and stepping along a line.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "imagelib/helpers/geometry.h"
#include "imagelib/toolkit/geometry_helpers.h"

namespace {

// Sums over all points, enough to compute both fits and their residuals without a second pass over
// the points.
struct FitSums {
    double n, sx, sy, sxx, syy, sxy;
};

// A line a x + b y + c = 0 with its mean squared residual. FitOnX scales it to b = 1 and FitOnY to
// a = 1, except for flat fits.
struct Fit {
    double a, b, c, residual;
    bool flat;  // all x (fit on x) or all y (fit on y) equal
};

// Least squares of y on x. Points (0,1), (1,3), (2,5) give d = 6, a = -2, c = -1 and residual 0,
// the line y = 2x + 1.
Fit FitOnX(const FitSums& s, const ZRPoint& first)
{
    const double d = s.n * s.sxx - s.sx * s.sx;
    // Equal x values leave no slope to solve for; the vertical line through the first point fits
    // them exactly.
    if (d == 0) return {1, 0, -double(first.x), 0, true};
    const double a = -(s.n * s.sxy - s.sx * s.sy) / d;
    const double c = -(s.sy * s.sxx - s.sxy * s.sx) / d;
    // The mean of (a x + y + c) squared, multiplied out into the sums.
    const double r = (a * a * s.sxx + 2 * a * s.sxy + s.syy + s.n * c * c + 2 * c * s.sy + 2 * a * c * s.sx) / s.n;
    return {a, 1, c, r, false};
}

// The mirror image of FitOnX, with x regressed on y; equal y values give the horizontal line
// through the first point.
Fit FitOnY(const FitSums& s, const ZRPoint& first)
{
    const double e = s.n * s.syy - s.sy * s.sy;
    if (e == 0) return {0, 1, -double(first.y), 0, true};
    const double b = -(s.n * s.sxy - s.sx * s.sy) / e;
    const double c = -(s.sx * s.syy - s.sxy * s.sy) / e;
    const double r = (s.sxx + b * b * s.syy + s.n * c * c + 2 * b * s.sxy + 2 * c * s.sx + 2 * b * c * s.sy) / s.n;
    return {1, b, c, r, false};
}

// |trunc(v)| and |trunc((v - trunc(v)) x 10000)|: a fixed-point slope.
void FixedPoint(double v, int32_t* whole, int32_t* tenThousandths)
{
    const int32_t w = int32_t(v);
    *whole = std::abs(w);
    *tenThousandths = std::abs(int32_t((v - w) * 10000));
}

}  // namespace

ZRResult zrFitLine(const ZRPoint* points, int32_t n, double* a, double* b, double* c, int32_t type,
                   int64_t* quality)
{
    if (!points || n < 2 || type < 1 || type > 3) return ZR_ERR_FIT;
    int64_t sx = 0, sy = 0;
    FitSums s{double(n), 0, 0, 0, 0, 0};
    for (int32_t i = 0; i < n; ++i) {
        const int64_t x = points[i].x, y = points[i].y;
        sx += x;
        sy += y;
        s.sxy += double(x * y);
        s.sxx += double(x * x);
        s.syy += double(y * y);
    }
    s.sx = double(sx);
    s.sy = double(sy);
    // Both fits are made whatever the type, and the type only chooses between them.
    const Fit onX = FitOnX(s, points[0]), onY = FitOnY(s, points[0]);
    Fit fit;
    if (type == 1) {
        fit = onY;
    } else if (type == 2) {
        // Types 1 and 2 accept a flat fit, so even identical points give a line; only type 3
        // reports them as an error.
        fit = onX;
    } else if (onX.flat) {
        if (onY.flat) return ZR_ERR_FIT;
        fit = onX;
    } else if (onY.flat) {
        fit = onY;
    } else {
        // On equal residuals the fit on x wins.
        fit = onY.residual < onX.residual ? onY : onX;
    }
    if (a) *a = fit.a;
    if (b) *b = fit.b;
    if (c) *c = fit.c;
    // The fraction is dropped: a residual of 2.5 gives 87.5, stored as 87.
    if (quality) *quality = fit.residual >= 20 ? 0 : fit.residual == 0 ? 100 : int64_t(100 - 5 * fit.residual);
    return ZR_SUCCESS;
}

ZRResult zrIntersectLines(ZRPoint p, ZRPoint d, ZRPoint pa, ZRPoint pb, ZRPointD* out)
{
    const int64_t ex = int64_t(pa.x) - pb.x, ey = int64_t(pa.y) - pb.y;
    const int64_t denominator = d.x * ey - d.y * ex;
    // A zero direction or pa equal to pb also ends here, and out is left untouched.
    if (denominator == 0) return ZR_ERR_RANGE;
    const int64_t numerator = (int64_t(pa.x) - p.x) * ey - (int64_t(pa.y) - p.y) * ex;
    const double t = double(numerator) / double(denominator);
    out->x = p.x + d.x * t;
    out->y = p.y + d.y * t;
    return ZR_SUCCESS;
}

ZRResult zrAtanDegrees(double* angle, double a, double b)
{
    if (!angle) return ZR_ERR_PARAM;
    *angle = b != 0 ? std::atan(-a / b) * 57.29577951308232 : 90;
    return ZR_SUCCESS;
}

ZRResult zrLineAtAngle(const ZRPoint* start, ZRPoint* end, int32_t lengthMm, int32_t angleMilli, int32_t dpi)
{
    if (!start || !end) return ZR_ERR_PARAM;
    const double cosine = CosDeg(angleMilli / 1000.0), sine = SinDeg(angleMilli / 1000.0);
    const int32_t r = std::abs(angleMilli % 180000);
    int32_t cotWhole = 0, cotFraction = 0, tanWhole = 0, tanFraction = 0;
    // At 0 and 90 degrees one of the two ratios does not exist; both stay 0 and the step runs
    // along one axis.
    if (r != 0 && r != 90000) {
        const double tangent = TanDeg(r / 1000.0);
        FixedPoint(1 / tangent, &cotWhole, &cotFraction);
        FixedPoint(tangent, &tanWhole, &tanFraction);
    }
    // Steps are taken in 64 bits; a length or an end beyond 32 bits is refused, end untouched.
    if (std::fabs(double(lengthMm) * 10 * dpi / 254) > INT32_MAX) return ZR_ERR_PARAM;
    // Millimetres to dots, with 254 tenths of a millimetre to the inch: 100 mm at 300 dpi is
    // 300000 / 254 = 1181. The floating-point test comes first because the 64-bit product itself
    // could overflow.
    const int64_t length = int64_t(lengthMm) * 10 * dpi / 254;
    const int64_t dx = int64_t(cosine * double(length) + 0.5), dy = int64_t(sine * double(length) + 0.5);
    int64_t x, y;
    // The longer axis is stepped directly and the other follows by a ratio of about 1 or less, so
    // rounding is not magnified. At 60 degrees the cotangent is stored as 0 and 5773, and a dy of
    // 1000 moves x by 577.
    if (std::llabs(dx) < std::llabs(dy)) {
        y = start->y + dy;
        x = start->x + cotWhole * dy + (cotFraction * dy) / 10000;
    } else {
        x = start->x + dx;
        y = start->y + tanWhole * dx + (tanFraction * dx) / 10000;
    }
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return ZR_ERR_PARAM;
    end->x = int32_t(x);
    end->y = int32_t(y);
    return ZR_SUCCESS;
}
