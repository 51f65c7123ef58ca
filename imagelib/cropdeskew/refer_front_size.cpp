#include "imagelib/cropdeskew/refer_front_size.h"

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
    const bool swap = saved.upright != upright;
    const int32_t w = swap ? saved.height : saved.width;
    const int32_t h = swap ? saved.width : saved.height;
    out.CropPosX_End += w - out.OutWidth;
    out.CropPosY_End += h - out.OutHeight;
    out.OutWidth = *width = w;
    out.OutHeight = *height = h;
}
