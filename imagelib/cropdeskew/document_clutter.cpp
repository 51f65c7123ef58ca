// Edge clutter beside and below the document.
#include "imagelib/cropdeskew/document_clutter.h"

#include <algorithm>
#include <cmath>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_rounding.h"
#include "imagelib/cropdeskew/edge_clutter.h"

// Wipes edge flags that could be mistaken for the bottom border, in two independent passes over
// the same map. The first cuts away one side of a strongly turned document and runs only outside
// page mode. The second picks a centre column and a fallback row, then lets
// cdcSeekAndRemoveEdgeBottom find the real cut.
void cdcClearDocumentClutter(const CropDeskewSide& s, CDCInfo& in, double angle, double tan)
{
    const CroppingInfo& c = in.CroppingInfo;
    const int32_t W = in.SampleWidth, H = in.SampleHeight, res = in.SampleResolution;
    uint8_t* map = in.pEdgeOrigin;
    const int32_t stride = in.nEdgeWidthStep;
    if (!s.isPageMode && s.gap > 0.2) {
        const double t = (s.gap - 0.35) * res;
        // The angle limit in degrees grows with the gap: at 100 dpi and W = 850, a gap of 1.35
        // gives t = 100 and about 6.7 degrees, while gaps up to 0.35 inch give 1 degree.
        const double limit = int32_t(t) < 1 ? 1.0 : std::atan(t / W) * 57.2957805;
        const int32_t below = int32_t(0.35 * res);
        if (angle > limit) {
            CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcRemoveEdgeSide\n");
            cdcRemoveEdgeSide(map, W, H, stride, c.nBorderPos_L_X, c.nBorderPos_L_Y + below, angle);
        } else if (angle < -limit) {
            CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcRemoveEdgeSide\n");
            cdcRemoveEdgeSide(map, W, H, stride, c.nBorderPos_R_X, c.nBorderPos_R_Y + below, angle);
        }
    }
    const int32_t g = int32_t(std::max(0.0, s.gap) * res);
    int32_t shift = 0;
    if (W / 2 > 3 * res) {
        if (angle > 0) {
            // The side line is extended to row H; if it passes the middle column, the centre
            // follows it by at most one inch.
            const int32_t x = Rnd(Rnd(c.nBorderPos_L_X + c.nBorderPos_L_Y * tan) - H * tan);
            shift = std::min(std::max(0, x - W / 2), res);
        } else {
            const int32_t x = Rnd(Rnd(c.nBorderPos_R_X + c.nBorderPos_R_Y * tan) - H * tan);
            shift = std::max(std::min(0, x - W / 2), -res);
        }
    }
    int32_t d = 0;
    if (s.isPageMode)
        d = g;
    else if (s.gap > 0.4)
        d = int32_t((s.gap - 0.35) * res);
    if (d > 0) {
        // The callee does nothing unless the gap exceeds the band height, hence g - 1. At 100 dpi
        // a gap of 0.5 outside page mode gives g = 50, d = 15 and a band of 30 rows.
        const int32_t search = std::min(g - 1, int32_t(0.30000000000000004 * res));
        CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcSeekAndRemoveEdgeBottom\n");
        cdcSeekAndRemoveEdgeBottom(map, W, H, stride, W / 2 + shift, H - d, angle, g, 12, search,
                                   std::min(search, 4), 4);
    }
}
