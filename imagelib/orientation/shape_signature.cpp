/*
 * Confirms a shape match at a start point by two independent tests. For the signature test, the
 * angle swept around the centre is computed point by point, rotated to nearby starts, reduced to
 * 64 bytes and compared with the template's bytes. For the aspect test, the contour is turned
 * until the start direction is vertical and its extents are compared with the template's ratio
 * limits. Both tolerate a start that is up to three points off. Temporary blocks carry an owner
 * tag made inside each test and are released through it before the test returns.
 */
#include "imagelib/orientation/shape_signature.h"
#include "imagelib/orientation/turn_accumulation.h"

#include <algorithm>
#include <cmath>

#include "imagelib/helpers/geometry.h"
#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/centroids.h"
#include "imagelib/toolkit/point_rotation.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kQuarterPi = 0.7853981633974483;
// The jump limits lie a quarter pi below one and two full turns, so a jump slightly short of a
// whole turn still counts as a wrap.
constexpr double k7QuarterPi = 5.497787143782138;
constexpr double k15QuarterPi = 11.780972450961723;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kFourPi = 12.566370614359172;

ZRResult GrowDoubles(ZRBuf* out, int32_t n)
{
    if (ZRResult r = zrGrowBuf(0, out, uint64_t(uint32_t(n)) * 8, kZrZeroFill, 0)) return r;
    out->iDataNumber = n;
    return ZR_SUCCESS;
}

void EnsureCentre(const ZRPoint* points, int32_t n, ZRCentroid* c)
{
    if (c->iValid) return;
    c->iScale = 128;
    zrCentroid(points, n, c);
}

int8_t Quantise(double v, double scale, int8_t factor)
{
    // Adding 0.5 and truncating rounds positive values to the nearest integer, but not negative
    // ones. With scale 4 pi and factor 127, pi gives 32.25 and so 32, while -pi gives -31.25 and
    // so -31.
    const double q = std::trunc(factor * v / scale + 0.5);
    return int8_t(std::clamp(q, -128.0, 127.0));
}

// Interpolation between x0 and x1 across the signature's jumps of 2 pi or 4 pi.
double Between(double x0, double x1, int64_t t, int64_t m)
{
    const double d = x0 - x1;
    if (d >= -k7QuarterPi && d <= k7QuarterPi) return (double(m - t) * x0 + double(t) * x1) / double(m);
    if (d > k7QuarterPi) {
        const double wrap = d < k15QuarterPi ? kTwoPi : kFourPi;
        // x1 is lifted by the missing turns before mixing. From 6.2 to 0.1 the drop is 6.1, so 2
        // pi is added and the midpoint is 6.29 rather than 3.15.
        const double v = (double(m - t) * x0 + double(t) * (x1 + wrap)) / double(m);
        return v >= kFourPi ? v - kFourPi : v;
    }
    const double wrap = d > -k15QuarterPi ? kTwoPi : kFourPi;
    const double v = (double(m - t) * x0 + double(t) * x1 - wrap) / double(m);
    return v < -kFourPi ? v + kFourPi : v;
}

// Squared window distances of two 64-byte signatures: the total and the two largest.
int64_t WindowNeed(const int8_t* a, const int8_t* b)
{
    int64_t w[4] = {};
    // Four windows of 16 bytes each.
    for (int i = 0; i < 64; ++i) w[i / 16] += (a[i] - b[i]) * (a[i] - b[i]);
    std::sort(w, w + 4);
    // The result exceeds the total, and half of it exceeds the sum of the two largest windows.
    // Windows of 10, 20, 30 and 40 give max(101, 142) = 142.
    return std::max(w[0] + w[1] + w[2] + w[3] + 1, 2 * (w[2] + w[3] + 1));
}

}  // namespace

ZRResult AOAngleSignature(const ZRPoint* points, int32_t n, ZRCentroid* centre, ZRBuf* out, int32_t start,
                          uint8_t flag, double referenceDegrees)
{
    if (n < 0 || !points || !out || !centre) return ZR_ERR_PARAM;
    if (n == 0) return ZR_ERR_EMPTY;
    if (start < 0 || start >= n) return ZR_ERR_PARAM;
    EnsureCentre(points, n, centre);
    if (ZRResult r = GrowDoubles(out, n)) return r;
    const double ca = CosDeg(referenceDegrees), sa = SinDeg(referenceDegrees);
    auto direction = [&](const ZRPoint& p, double previous) {
        const double dx = p.x - centre->dX, dy = p.y - centre->dY;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r == 0) return previous;  // a point on the centre has no direction
        // Angle from the reference direction, which at 0 degrees points toward negative y. The
        // clamp keeps rounding errors inside the domain of acos.
        const double theta = std::acos(std::clamp(-(sa * dx + ca * dy) / r, -1.0, 1.0));
        // Points on the other side of the axis get the second half of the turn: at 0 degrees, a
        // point straight toward negative x gives 3 pi / 2.
        return dy * sa > dx * ca ? kTwoPi - theta : theta;
    };
    double* v = static_cast<double*>(out->cpBuf);
    AccumulateTurns(points, n, start, flag == 1 ? 0.0 : kPi, kTwoPi, kPi, direction,
                    [v](int32_t k, double sum) { v[k] = sum; });
    return ZR_SUCCESS;
}

ZRResult AORotateSignature(const ZRBuf* in, int32_t k, ZRBuf* out)
{
    // The input is still read while the output is written, so the two must be different buffers.
    if (!out || !in || !in->cpBuf || in == out) return ZR_ERR_PARAM;
    const int32_t n = in->iDataNumber;
    if (n < 1 || k < 0 || k >= n) return ZR_ERR_PARAM;
    if (ZRResult r = GrowDoubles(out, n)) return r;
    const double* s = static_cast<const double*>(in->cpBuf);
    double* o = static_cast<double*>(out->cpBuf);
    // d shifts the values so that the new start takes over the old first value a.
    const double a = s[0], z = s[n - 1], d = a - s[k];
    double e = d;
    // The points before the old start now come last, so they need the whole turns the contour
    // made. Whether that is one turn or two, and its sign, follows from last against first value.
    // For 0, 1.57, 3.14, 4.71 and k = 1, d is -1.57 and e is 4.71, giving 0, 1.57, 3.14, 4.71
    // again.
    if (a > z + kQuarterPi) {
        if (z + kQuarterPi > a - kTwoPi) e = d - kTwoPi;
        else if (z + kQuarterPi > a - kFourPi) e = d - kFourPi;
    } else if (z > a + kQuarterPi) {
        if (a + kQuarterPi > z - kTwoPi) e = d + kTwoPi;
        else if (a + kQuarterPi > z - kFourPi) e = d + kFourPi;
    }
    o[0] = a;
    for (int32_t j = 1; j < n - k; ++j) o[j] = s[k + j] + d;
    for (int32_t j = 0; j < k; ++j) o[n - k + j] = s[j] + e;
    return ZR_SUCCESS;
}

ZRResult AOQuantiseSignature(int8_t* out, int32_t m, double positiveScale, int8_t positiveFactor,
                             double negativeScale, int8_t negativeFactor, const ZRBuf* in)
{
    if (!out || !in || !in->cpBuf || m <= 0 || in->iDataNumber <= 0) return ZR_ERR_PARAM;
    const double* V = static_cast<const double*>(in->cpBuf);
    const int64_t L = in->iDataNumber;
    auto quantise = [&](double v, double sign) {
        return sign < 0 ? Quantise(v, negativeScale, negativeFactor) : Quantise(v, positiveScale, positiveFactor);
    };
    if (L == m) {
        // With equal lengths each value picks its scale by its own sign; the resampling below goes
        // by the sign of the first sample.
        for (int32_t i = 0; i < m; ++i) out[i] = quantise(V[i], V[i]);
        return ZR_SUCCESS;
    }
    const int64_t K = (L - 1) * m / L;
    for (int64_t i = 0; i < m; ++i) {
        // g is the sample before output i and t / m the fraction past it. For L = 100 and m = 64,
        // output 1 mixes V[1] and V[2] with weights 28/64 and 36/64.
        const int64_t g = i * L / m, t = i * L % m;
        // Past the last sample the segment runs back to the first.
        const bool wraps = (m > L && i > K) || g + 1 >= L;
        const double x1 = wraps ? V[0] : V[g + 1];
        out[i] = quantise(Between(V[g], x1, t, m), V[0]);
    }
    return ZR_SUCCESS;
}

int64_t AOSignatureNeed(const ZRPoint* points, int32_t n, ZRCentroid* centre, int32_t start,
                        const int8_t* turn, uint8_t flag, int64_t stopAt)
{
    const ZROwnerTag own = ZR_OWN_TAG();
    ZRBuf signature, rotated;
    zrInitBuf(&signature, nullptr, 0, 0, own, ZR_STORAGE_TRACKED);
    zrInitBuf(&rotated, nullptr, 0, 0, own, ZR_STORAGE_TRACKED);
    EnsureCentre(points, n, centre);
    const double cx = centre->dX, cy = centre->dY;
    // The contour must not be empty and start must lie inside it, since this read comes before the
    // checks in AOAngleSignature.
    const double dx = points[start].x - cx, dy = points[start].y - cy;
    int64_t best = INT64_MAX;
    // The first pass uses the centre itself, the next two a slightly moved one, as long as no
    // result is within stopAt.
    for (int pass = 0; pass < 3 && best > stopAt; ++pass) {
        ZRCentroid c = *centre;
        if (pass > 0) {
            if (dx == 0 && dy == 0) break;
            const double side = pass == 1 ? -1.0 : 1.0;
            // The centre moves one pixel along the larger component, on the line through the start
            // point. For dx = 8 and dy = 4 the shifts are (-1, -0.5) and (1, 0.5). Only the copy
            // moves.
            if (std::fabs(dx) >= std::fabs(dy)) c.dX = cx + side, c.dY = cy + side * dy / dx;
            else c.dX = cx + side * dx / dy, c.dY = cy + side;
        }
        if (AOAngleSignature(points, n, &c, &signature, start, flag, 0.0) != ZR_SUCCESS) break;
        for (int offset = -3; offset <= 3 && best > stopAt; ++offset) {
            int8_t q[64];
            // Brings negative offsets into range: -3 with n = 50 becomes 47.
            const int32_t k = ((offset % n) + n) % n;
            if (AORotateSignature(&signature, k, &rotated) != ZR_SUCCESS ||
                AOQuantiseSignature(q, 64, kFourPi, 127, kFourPi, 127, &rotated) != ZR_SUCCESS)
                return FreeOwnerBlocks(0, 0, own), INT64_MAX;
            best = std::min(best, WindowNeed(turn, q));
        }
    }
    FreeOwnerBlocks(0, 0, own);
    return best;
}

int32_t AOCheckSignature(const ZRPoint* points, int32_t n, ZRCentroid* centre, int32_t start,
                         const AOShapeTemplate& t)
{
    // The limit is also the stopping value, so the search ends at the first fit.
    return AOSignatureNeed(points, n, centre, start, t.acTurn, t.ucStartFlag, t.iTurnLimit) <= t.iTurnLimit;
}

bool AOTurnedProportions(const ZRPoint* points, int32_t n, const double* centre, int32_t j, ZRPointD** work,
                    ZROwnerTag tag, double* width, double* height)
{
    const double vx = points[j].x - centre[0], vy = points[j].y - centre[1];
    const double r = std::sqrt(vx * vx + vy * vy);
    if (r == 0) return false;
    // The factor 45 / (pi / 4) converts radians to degrees.
    double theta = std::acos(std::clamp(vy / r, -1.0, 1.0)) * 45 / kQuarterPi;
    if (vx > 0) theta = 360 - theta;  // so that the turn puts the vector on the y axis
    // The rotated points are allocated under the caller's tag, and the caller has to free them,
    // also after a false return.
    if (zrRotatePoints(0, points, n, work, tag, -theta) != ZR_SUCCESS) return false;
    double minY, maxY, minX, maxX;
    zrPointsMinMax(*work, n, &minY, &maxY, &minX, &maxX);
    if (maxX < minX + 2 || maxY < minY + 2) return false;
    *width = (maxX - minX) * 10000;
    *height = maxY - minY;
    return true;
}

int32_t AOCheckAspect(const ZRPoint* points, int32_t n, double* centre, int32_t start, const AOShapeTemplate& t)
{
    if (!points || n < 1 || !centre || start < 0 || start >= n) return 0;
    // A coordinate of -1 marks a centre not yet computed; it is filled in for the caller too. The
    // cast relies on both point types having the same layout.
    if (centre[0] == -1.0 || centre[1] == -1.0)
        PointArrayCentroid(reinterpret_cast<const PointXY*>(points), n, centre);
    const ZROwnerTag own = ZR_OWN_TAG();
    ZRPointD* work = nullptr;
    int32_t pass = 0;
    for (int step = 0; step < 7 && !pass; ++step) {
        // Tries the offsets 0, -1, 1, -2, 2, -3, 3, nearest first.
        const int32_t offset = step == 0 ? 0 : (step % 2 ? -(step + 1) / 2 : step / 2);
        const int32_t j = ((start + offset) % n + n) % n;
        // w already carries the factor 10000, so the limits are multiplied by h instead of
        // dividing. A 30 x 40 contour gives w = 300000, which passes a minimum ratio of 7000
        // because 280000 is less.
        double w, h;
        if (AOTurnedProportions(points, n, centre, j, &work, own, &w, &h))
            pass = t.iMinRatio * h <= w && w <= t.iMaxRatio * h;
    }
    return FreeOwnerBlocks(0, pass, own);
}
