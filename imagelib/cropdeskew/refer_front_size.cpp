/*
 * Hands a front page's output size to its rear: the front call stores it through the references in
 * saved, and a later rear call moves its crop end and sheet centre to match it, so the front has
 * to come first.
 */
#include "imagelib/cropdeskew/refer_front_size.h"

#include <cmath>

void cdcReferFrontSize(CdcSide side, int32_t referFrontState, CDCOut& out, CdcSavedSize saved, int32_t* width,
                       int32_t* height)
{
    const int32_t upright = out.nOutAngle % 180 == 0 ? 1 : 0;
    if (side == CdcSide::Front) {
        saved.upright = upright;
        saved.width = out.OutWidth, saved.height = out.OutHeight;
        return;
    }
    if (referFrontState != 0) return;
    // A front saved as 2000 x 3000 gives a quarter-turned rear 3000 x 2000.
    const bool swap = saved.upright != upright;
    const int32_t w = swap ? saved.height : saved.width;
    const int32_t h = swap ? saved.width : saved.height;
    const int32_t dx = w - out.OutWidth, dy = h - out.OutHeight;
    out.CropPosX_End += dx;
    out.CropPosY_End += dy;
    if (out.IsSheetFrame) {
        // The rectangle grows or shrinks at its right and bottom: its centre moves by half.
        const double a = cdcHalf(side, out.dOutAngleA, out.dOutAngleB) * -0.01745329;
        out.dSheetCentreX += (dx * std::cos(a) - dy * std::sin(a)) / 2;
        out.dSheetCentreY += (dx * std::sin(a) + dy * std::cos(a)) / 2;
    }
    out.OutWidth = *width = w;
    out.OutHeight = *height = h;
}
