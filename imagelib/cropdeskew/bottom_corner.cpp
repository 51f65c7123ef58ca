// The lowest corner of a skewed document below the strip.
#include "imagelib/cropdeskew/bottom_corner.h"

#include <algorithm>
#include <cmath>

#include "imagelib/cropdeskew/cdc_log.h"

void cdcFindBottomCorner(const CDCInfo* info, int32_t* requestHeight, int32_t width, int32_t height, double angle)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    int32_t result = 0;
    if (info && std::fabs(angle) >= 1.5) {
        const CroppingInfo& c = info->CroppingInfo;
        const double e = std::tan(-angle * 0.01745329);
        int32_t x1, x2, y2;
        if (angle > 0) {
            x1 = std::min(c.nBorderPos_B_X + 25, width - 1);
            x2 = std::max(0, c.nBorderPos_L_X - 10);
            y2 = c.nBorderPos_L_Y;
        } else {
            x1 = std::max(0, c.nBorderPos_B_X - 25);
            x2 = std::min(c.nBorderPos_R_X + 10, width - 1);
            y2 = c.nBorderPos_R_Y;
        }
        const int32_t y1 = std::min(c.nBorderPos_B_Y + 25, height - 1);
        // The bottom line through (x1, y1) with slope e meets the side line through
        // (x2, y2) at right angles to it.
        const double b1 = y1 - x1 * e, b2 = y2 - x2 * (-1 / e);
        const int32_t g = int32_t((b2 * e - b1 * (-1 / e)) / (e + 1 / e));
        if (g > height) result = g - height + 2;
    }
    if (requestHeight) *requestHeight = result;
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out\n");
}
