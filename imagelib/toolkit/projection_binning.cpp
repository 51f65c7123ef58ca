// The binning of a projection along an angle. The shifts come from integer accumulation,
// so the pixel loops that use them hold no floating point.
#include "imagelib/toolkit/projection_binning.h"

#include <cmath>
#include <cstring>

#include "imagelib/helpers/geometry.h"
#include "imagelib/toolkit/angle_steps.h"

// The second direction is the perpendicular, a quarter turn on modulo 180000. For 30000 it is
// 120000, which lies in the steep band, so the result is {120000, 30000}; for 60000 it is 150000
// and the result is {60000, 150000}.
ZRProjDirections zrProjDirections(int32_t angle)
{
    const int32_t a = zrFoldAngle(angle);
    const int32_t p = (a + 90000) % 180000;
    if (a >= 45000 && a <= 134999) return {a, p};
    return {p, a};
}

ZRProjBinning zrProjBinningA(int32_t theta, int32_t w, int32_t h)
{
    // A vertical direction leaves each column in its own bin. Theta must not be 0 here, because
    // the slope divides by the tangent.
    if (theta == 90000) return {w, 0, 0, 0, false};
    const double tangent = TanDeg(theta / 1000.0);
    // This is how far a line drifts sideways over h rows. At 45000 with h = 50 it is 50, so w =
    // 100 gives 150 bins, with shifts counting down from 50.
    const double slope = h / tangent;
    const int32_t extra = int32_t(std::fabs(slope) + 0.5);
    const int32_t step = int32_t(100000 / std::fabs(tangent));
    return {w + extra, extra, slope > 0 ? extra : 0, step, theta < 90000};
}

ZRProjBinning zrProjBinningB(int32_t theta, int32_t w, int32_t h)
{
    if (theta == 0) return {h, 0, 0, 0, false};
    const double tangent = TanDeg(theta / 1000.0);
    // Past 90000 the tangent is negative, so top is 0 and the shifts count up from there.
    const double rise = tangent * w;
    const int32_t extra = int32_t(std::fabs(rise) + 0.5);
    const int32_t step = int32_t(100000 * std::fabs(tangent));
    return {h + extra, extra, rise > 0 ? extra : 0, step, theta < 45000};
}

void zrProjFillShifts(int32_t* shifts, int32_t count, const ZRProjBinning& part)
{
    if (part.step == 0 && part.top == 0) {
        std::memset(shifts, 0, sizeof(int32_t) * size_t(count));
        return;
    }
    ZRStepAccumulator steps(part.step);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t r = steps.Next();
        // The accumulator runs upward in both cases; descending turns it round so that the first
        // row or column starts near top.
        shifts[i] = part.descending ? part.top - r : r;
    }
}
