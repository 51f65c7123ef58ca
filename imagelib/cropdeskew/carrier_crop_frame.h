// Shared arithmetic of the crop inside the carrier sheet and its final geometry: the
// skew's sine, cosine and tangent, the truncated point distance the size checks use, and
// the border points as one value that can be kept and put back.
#pragma once

#include <cmath>
#include <cstdint>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_records.h"

struct CsSkew {
    double a = 0, s = 0, c = 1, t = 0;  // degrees; sine, cosine, tangent of -a
    explicit CsSkew(double angle) : a(angle)
    {
        const double theta = -angle * 0.01745329;
        s = std::sin(theta), c = std::cos(theta), t = s / c;
    }
};

// Distance of two integer points: the squared length in single precision, its root
// truncated.
inline int32_t csDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const int64_t dx = x1 - x0, dy = y1 - y0;
    return int32_t(std::sqrt(double(float(dx * dx + dy * dy))));
}
inline int32_t csTopBottomDistance(const CroppingInfo& c)
{
    return csDistance(c.nBorderPos_T_X, c.nBorderPos_T_Y, c.nBorderPos_B_X, c.nBorderPos_B_Y);
}
inline int32_t csLeftRightDistance(const CroppingInfo& c)
{
    return csDistance(c.nBorderPos_L_X, c.nBorderPos_L_Y, c.nBorderPos_R_X, c.nBorderPos_R_Y);
}

// The top and bottom points with the bottom's upward shift (inches; the engine keeps it in
// dTopOffset), or the left and right points.
struct CsTopBottom {
    int32_t tx, ty, bx, by;
    double bottomShift;
    static CsTopBottom of(const CDCInfo& i)
    {
        const CroppingInfo& c = i.CroppingInfo;
        return {c.nBorderPos_T_X, c.nBorderPos_T_Y, c.nBorderPos_B_X, c.nBorderPos_B_Y, i.dTopOffset};
    }
    void restore(CDCInfo& i) const
    {
        CroppingInfo& c = i.CroppingInfo;
        c.nBorderPos_T_X = tx, c.nBorderPos_T_Y = ty, c.nBorderPos_B_X = bx, c.nBorderPos_B_Y = by;
        i.dTopOffset = bottomShift;
    }
};
struct CsLeftRight {
    int32_t lx, ly, rx, ry;
    static CsLeftRight of(const CroppingInfo& c)
    {
        return {c.nBorderPos_L_X, c.nBorderPos_L_Y, c.nBorderPos_R_X, c.nBorderPos_R_Y};
    }
    void restore(CroppingInfo& c) const
    {
        c.nBorderPos_L_X = lx, c.nBorderPos_L_Y = ly, c.nBorderPos_R_X = rx, c.nBorderPos_R_Y = ry;
    }
};

// The side's failure flag and skew angle in a record set.
inline int32_t& csDetectFailed(CDCInfo& i, CdcSide side) { return cdcHalf(side, i.nErrorA, i.nErrorB); }
inline double& csSideAngle(CDCInfo& i, CdcSide side) { return cdcHalf(side, i.dAngleLastA, i.dAngleLastB); }

// Logs the eight border values "<stage>: Cropping-Info->nBorderPos_T_X=..." under the
// calling function's name.
#define CS_LOG_BORDER_POINTS(stage, c)                                                                  \
    do {                                                                                                \
        const int32_t csValues_[8] = {(c).nBorderPos_T_X, (c).nBorderPos_T_Y, (c).nBorderPos_L_X,       \
                                      (c).nBorderPos_L_Y, (c).nBorderPos_R_X, (c).nBorderPos_R_Y,       \
                                      (c).nBorderPos_B_X, (c).nBorderPos_B_Y};                          \
        const char* csNames_[8] = {"T_X", "T_Y", "L_X", "L_Y", "R_X", "R_Y", "B_X", "B_Y"};             \
        for (int csI_ = 0; csI_ < 8; ++csI_)                                                            \
            CDC_LOG(kCdcLogCall, "[%s:%d] %s " stage ": Cropping-Info->nBorderPos_%s=%d\n", csNames_[csI_], \
                    csValues_[csI_]);                                                                   \
    } while (0)
