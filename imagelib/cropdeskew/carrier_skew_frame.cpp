// Skew frame of the carrier-sheet recognisers. Positions along a skewed line step in
// 1/4096 pixel so the inner loops stay in integers.
#include "imagelib/cropdeskew/carrier_skew_frame.h"

#include <cmath>

// Builds a side's skewed frame from its angle and top border point, then counts edge pixels along
// lines parallel to the sheet's top. csFillShift must run before csEdgeCount or csFindEdgeLine,
// which read the table it attaches. The frame owns neither that table nor info, so both must
// outlive it.
CarrierSkewFrame csSkewFrame(const CDCInfo& info, CdcSide side)
{
    CarrierSkewFrame f;
    f.info = &info;
    f.W = info.SampleWidth;
    f.Hs = info.SampleHeight;
    f.r = info.SampleResolution;
    const double angle = side == CdcSide::Rear ? info.dAngleLastB : info.dAngleLastA;
    const double theta = -angle * 0.01745329;
    f.sn = std::sin(theta);
    f.cs = std::cos(theta);
    f.tn = f.sn / f.cs;
    f.cx = f.W / 2;
    f.yT = info.CroppingInfo.nBorderPos_T_Y + Rnd((f.cx - info.CroppingInfo.nBorderPos_T_X) * f.tn);
    return f;
}

void csFillShift(CarrierSkewFrame& frame, int32_t* shift)
{
    const int64_t tq = Rnd(frame.tn * 4096);
    // Adding 2048, half of 4096, rounds to the nearest row: a slope of 1/64 gives tq 64, and 100
    // columns right of centre (6400 + 2048) >> 12 is 2.
    for (int32_t x = 0; x < frame.W; ++x) shift[x] = int32_t(((x - frame.cx) * tq + 2048) >> 12);
    frame.shift = shift;
}

int32_t csEdgeCount(const CarrierSkewFrame& frame, int32_t y)
{
    int32_t count = 0;
    for (int32_t x = 0; x < frame.W; ++x) {
        const int32_t yy = y + frame.shift[x];
        // Columns where the line leaves the sample are skipped, not counted.
        if (yy >= 0 && yy < frame.Hs && frame.edge(x, yy)) ++count;
    }
    return count;
}

bool csFindEdgeLine(const CarrierSkewFrame& frame, int32_t from, int32_t to, int32_t* found)
{
    const int32_t threshold = Rnd(2.0 * frame.r);
    for (int32_t y = from; y < to; ++y) {
        if (csEdgeCount(frame, y) > threshold) {
            *found = y;
            return true;
        }
    }
    return false;
}

void csMoveTopBorder(const CarrierSkewFrame& frame, CDCInfo& info)
{
    // The point keeps its column; only y moves, onto the line through yT.
    info.CroppingInfo.nBorderPos_T_Y = frame.topAt(info.CroppingInfo.nBorderPos_T_X);
}
