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
        // Eliminating x from y = x * e + b1 and y = -x / e + b2 gives this row; the 1.5 degree
        // test above keeps e off 0, so 1 / e is finite. A corner at row 1010 of a strip 1000 high
        // asks for 12 lines.
        const int32_t g = int32_t((b2 * e - b1 * (-1 / e)) / (e + 1 / e));
        if (g > height) result = g - height + 2;
    }
    if (requestHeight) *requestHeight = result;
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out\n");
}

int cdcDetectBottomCorner(int32_t edgeMask, CDCInfo* info, int32_t* found, const uint8_t* edge, int32_t width,
                          int32_t height, double tan, int32_t stride, int32_t fractionBits, int32_t halfWindow,
                          int32_t minimumRun)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    if (!info || !found || !edge || width <= 0 || height <= 0 || stride < width || fractionBits < 1 ||
        fractionBits > 24) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s MsgOut: %d\n", kCdcWrongParameters);
        return kCdcWrongParameters;
    }
    CroppingInfo& c = info->CroppingInfo;
    // The slope in fixed point: with 10 fraction bits and tan 0.02, s is 20, and 100 columns from
    // B_X the line has moved (512 + 2000) >> 10 = 2 rows.
    const int64_t s = int64_t((1 << fractionBits) * tan + 0.5);
    int32_t count = 0, leftCount = 0;
    bool leftClosed = false, rightSet = false;
    int32_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;
    for (int32_t x = 0; x < width; ++x) {
        // The bottom line's row at this column.
        const int64_t u = c.nBorderPos_B_Y + (((int64_t(1) << (fractionBits - 1)) + s * (x - c.nBorderPos_B_X)) >> fractionBits);
        int64_t row = -1;
        for (int64_t y = std::max<int64_t>(0, u - halfWindow); y < std::min<int64_t>(height, u + halfWindow); ++y)
            if (edge[y * stride + x] & edgeMask) {
                row = y;
                break;
            }
        if (row >= 0) {
            // The right corner follows the run while it is long enough, so the last long run wins;
            // the left one closes on the first. With minimumRun 5 the left closes at a run's 5th
            // column and the right is set from its 6th.
            if (++count > minimumRun) rightSet = true, rightX = x, rightY = int32_t(row);
            if (!leftClosed) {
                if (leftCount == 0) leftX = x, leftY = int32_t(row);
                if (++leftCount + 1 > minimumRun) leftClosed = true;
            }
        } else {
            if (count > minimumRun) rightSet = true, rightX = x, rightY = int32_t(u);
            count = 0, leftCount = 0;
        }
    }
    if (leftClosed &&
        (leftX < c.nBorderPos_L_X - int32_t((leftY - c.nBorderPos_L_Y) * tan + 0.5) || !found[1])) {
        // The corner is carried along the side's slope back to row L_Y, so that only X changes.
        // With leftX 50, leftY 300, L_Y 100 and tan 0.1, the border stood at L_X - 20 on the
        // corner's row, and the new L_X is 50 + 19 = 69.
        c.nBorderPos_L_X = leftX - int32_t((c.nBorderPos_L_Y - leftY) * tan + 0.5);
        found[1] = 1;
    }
    if (rightSet && (c.nBorderPos_R_X - int32_t((rightY - c.nBorderPos_R_Y) * tan + 0.5) < rightX || !found[2])) {
        c.nBorderPos_R_X = rightX - int32_t((c.nBorderPos_R_Y - rightY) * tan + 0.5);
        found[2] = 1;
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s MsgOut: %d\n", kCdcOk);
    return kCdcOk;
}
