// Dark-border erosion: threshold choice, out-of-image depths and the four edges.
#include "imagelib/cropdeskew/dark_border_erosion.h"

#include <algorithm>

#include "imagelib/colour/bgp_detect.h"
#include "imagelib/colour/bgp_module.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_rounding.h"
#include "imagelib/cropdeskew/dark_rim_depths.h"
#include "imagelib/cropdeskew/dark_rim_repaint.h"
#include "imagelib/cropdeskew/scan_info.h"

namespace {

// Picks a darkness threshold, measures how far padding reaches in from the edges, then finds and
// repaints the dark rim edge by edge in the image itself. Threshold and padding depths are settled
// before the first pixel changes. An edge is a start pixel, two byte steps and a direction, so one
// routine handles rows and columns. The order is top, bottom, left, right: the later edges see
// what the earlier ones repainted, and an error leaves finished edges changed.
constexpr uint8_t kFixedThreshold = 128;
constexpr int kTooSmall = 2;

// The document colour's luminance sets the threshold when it lies in 65 .. 160.
uint8_t ThresholdFromPage(const uint8_t* image, int32_t channels, int32_t channelSeq, int32_t width,
                          int32_t height, int32_t bytesPerLine, int32_t xRes, int32_t yRes)
{
    BGPParameter param{};
    param.lMode = 3;
    int32_t found = 0;
    BGPColorInfo colour{};
    // At most one colour is asked for. A failed call or no colour found falls back to the fixed
    // threshold, so detection cannot stop the erosion.
    const int32_t rc = KZBGPColorDetection(&param, &found, 1, &colour, image, 8, channels, channelSeq, width,
                                           height, bytesPerLine, xRes, yRes, 100, 0, nullptr, 0, 0, nullptr, 0);
    if (rc != 1) {
        CDC_LOG(kCdcLogError,
                "[%s:%d] %s Warning!! KZBGPColorDetection failed!! Using the fixed threshold, Msg=%d.\n", rc);
        return kFixedThreshold;
    }
    if (found < 1) return kFixedThreshold;
    // The weights add up to 1024, so gray 120 gives v = 120 and a threshold of Rnd(78) = 78. The
    // accepted range yields thresholds from 42 to 104.
    const int32_t v = (306 * colour.R + 601 * colour.G + 117 * colour.B) >> 10;
    if (v < 65 || v > 160) return kFixedThreshold;
    const uint8_t thr = uint8_t(Rnd(0.65 * v));
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s Set background threshold of cdcErodeDarkBorder, BGThreshold=%d.\n",
            int(thr));
    return thr;
}

// Weighted channel values, so a pixel's luminance needs three lookups and no multiplication. The
// weights add up to 2047: a white pixel sums to 521985, close to 255 × 2048.
struct LumaTables {
    int32_t r[256], g[256], b[256];
    LumaTables()
    {
        for (int32_t i = 0; i < 256; ++i) r[i] = 612 * i, g[i] = 1202 * i, b[i] = 233 * i;
    }
};

struct EdgePlan {
    int side;        // index into the side flags: top, left, right, bottom
    double margin;   // inches
    bool alongRows;  // top and bottom run along a row
    bool far;        // bottom and right start at the far side
};

}  // namespace

// At 300 dpi both ways, a margin of 0.1 gives H = 30, k1 = 3, E = 36 and J = 24. A margin of 0 is
// raised to 0.02 and gives H = 6.
DarkRimLengths cdcDarkRimLengths(int32_t Ra, int32_t Rd, double marginInches)
{
    const double f = std::clamp(marginInches, 0.02, 0.5);
    DarkRimLengths L{};
    L.H = Rnd(f * Rd);
    L.k1 = Rnd(0.01 * Rd);
    L.E = Rnd(0.12 * Rd);
    L.P = Rnd(0.14 * Rd);
    // Kept at 1 or more: the bump search compares depths w1 positions apart, and a distance of 0
    // would compare a position with itself and find no step.
    L.w1 = std::max(1, Rnd(0.008 * Ra));
    L.J = Rnd(0.08 * Ra);
    L.Ws = Rnd(0.03 * Rd);
    L.Wm = Rnd(0.02 * Ra);
    L.Lg = Rnd(0.6 * Ra);
    L.Ls = Rnd(double(Ra));
    L.m1 = Rnd(0.01 * Rd);
    L.Sd = Rnd(0.04 * Rd);
    L.Wr = Rnd(0.04 * Ra);
    L.Wp = Rnd(0.02 * Ra);
    return L;
}

int cdcDetectOutOfImage(int32_t* depth, const uint8_t* mask, int32_t count, int32_t depthMax, int64_t stepAlong,
                        int64_t stepAcross)
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s In\n");
    int rc = kCdcOk;
    if (!depth || !mask) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong arg.\n");
        rc = kCdcWrongParameters;
    } else if (count >= 1 && depthMax >= 1) {
        for (int32_t j = 0; j < count; ++j) {
            const uint8_t* px = mask + j * stepAlong;
            // Mask bytes 0, 0, 255 going inward give 2; a line of zeros gives depthMax. For a far
            // edge the caller starts on the last row or column and passes a negative stepAcross.
            int32_t d = 0;
            while (d < depthMax && px[d * stepAcross] == 0) ++d;
            depth[j] = d;
        }
    }
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}

int cdcErodeDarkBorderIndep(const DarkRimEdge& edge, const DarkRimLengths& L, const DarkRimTone& tone)
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s In\n");
    // A margin that rounds to nothing or an image too shallow for the search counts as success,
    // before the pointers are checked. With the 300 dpi lengths for margin 0.1 the edge needs 30 +
    // 3 + 36 + 24 = 93 pixels inward.
    if (L.H < 1 || edge.length < 1 || edge.acrossLimit < L.H + L.k1 + L.E + L.J) return kCdcOk;
    if (!edge.image || !edge.order || (edge.channels != 1 && (!tone.lumR || !tone.lumG || !tone.lumB))) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong arg.\n");
        return kCdcWrongParameters;
    }
    CdcWorkBuffer<int32_t> depths("pnDPadLineMem");
    if (!depths.allocate(uint64_t(edge.length))) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n",
                unsigned(4 * uint64_t(edge.length)));
        return kCdcNoMemory;
    }
    const DarkRimPixels px{edge, tone};
    // The whole depth profile must exist before repainting starts, because it is measured on the
    // same pixels that the repaint overwrites.
    int rc = cdcDarkRimDepths(px, L, depths.p);
    if (rc == kCdcOk) rc = cdcDarkRimRepaint(px, L, depths.p);
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}

int cdcErodeDarkBorder(int32_t useColorDetect, const int32_t* sides, int32_t doOutOfImage, int32_t useGivenColor,
                       const uint8_t* color, uint8_t* image, double edgeFillT, double edgeFillL, double edgeFillR,
                       double edgeFillB, const uint8_t* mask, int32_t bits, int32_t channels, int32_t channelSeq,
                       int32_t width, int32_t height, int32_t bytesPerLine, int32_t maskBytesPerLine,
                       int32_t xRes, int32_t yRes, int32_t hasThreshold, uint8_t threshold)
{
    return cdcLoggedCall([&]() -> int {
        if (bits == 1) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Don't support BW image.\n");
            return kCdcOk;
        }
        if (bits != 8) return kCdcNotSupported;
        if (!sides || (useGivenColor && !color)) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong arg.\n");
            return kCdcWrongParameters;
        }
        // At 300 dpi the smallest size is 240 pixels. The tests against 1 matter for a resolution
        // of 0, where the computed minimum is 0.
        if (!image || width < int32_t(0.8f * float(xRes) + 0.5f) || height < int32_t(0.8f * float(yRes) + 0.5f) ||
            width < 1 || height < 1) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Too small document.\n");
            return kTooSmall;
        }
        // Stays all zero for gray, whose only byte is at position 0. Each edge holds a pointer to
        // this array, so it must outlive the loop below.
        int32_t order[4] = {0, 0, 0, 0};
        if (channels != 1) {
            const int rc = cdcGetRGBChannelSequence(channels, channelSeq, order);
            if (rc != 1) return rc;
        }
        if (bytesPerLine < int64_t(width) * channels || (mask && doOutOfImage && maskBytesPerLine < width)) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong arg.\n");
            return kCdcWrongParameters;
        }
        static const LumaTables lum;
        uint8_t thr = kFixedThreshold;
        // A caller's threshold wins over detection; without either it stays at 128.
        if (hasThreshold) thr = threshold;
        else if (useColorDetect)
            thr = ThresholdFromPage(image, channels, channelSeq, width, height, bytesPerLine, xRes, yRes);

        // Out-of-image depths of the top, bottom, left and right edges, k zero cells apart.
        const int32_t k = Rnd(0.02 * std::max(xRes, yRes));
        CdcWorkBuffer<int32_t> border("pnBoderMem");
        const int32_t* edgeBorder[4] = {};
        if (mask && doOutOfImage) {
            // Each of the four arrays has k zeros before and after it, hence 8 k extra cells: 2550
            // × 3300 at 300 dpi gives k = 6 and 11748 cells. An index up to k past either end
            // reads depth 0 instead of another edge's values.
            const uint64_t cells = 2 * (uint64_t(width) + uint64_t(height) + 4 * uint64_t(k));
            if (!border.allocate(cells)) {
                CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n",
                        unsigned(cells * 4));
                return kCdcNoMemory;
            }
            std::fill(border.p, border.p + cells, 0);
            int32_t* top = border.p + k;
            int32_t* bottom = top + width + 2 * k;
            int32_t* left = bottom + width + 2 * k;
            int32_t* right = left + height + 2 * k;
            const int64_t mStep = maskBytesPerLine;
            const uint8_t* lastRow = mask + int64_t(height - 1) * mStep;
            int rc = cdcDetectOutOfImage(top, mask, width, height, 1, mStep);
            if (rc == kCdcOk) rc = cdcDetectOutOfImage(bottom, lastRow, width, height, 1, -mStep);
            if (rc == kCdcOk) rc = cdcDetectOutOfImage(left, mask, height, width, mStep, 1);
            if (rc == kCdcOk) rc = cdcDetectOutOfImage(right, mask + width - 1, height, width, mStep, -1);
            if (rc != kCdcOk) return rc;
            edgeBorder[0] = top, edgeBorder[1] = bottom, edgeBorder[2] = left, edgeBorder[3] = right;
        }

        const DarkRimTone tone{lum.r, lum.g, lum.b, thr, useGivenColor, color};
        // The order matches edgeBorder, while side points into the flags' order of top, left,
        // right, bottom; reordering the plans means reordering edgeBorder too.
        const EdgePlan plans[4] = {{0, edgeFillT, true, false},
                                   {3, edgeFillB, true, true},
                                   {1, edgeFillL, false, false},
                                   {2, edgeFillR, false, true}};
        for (int n = 0; n < 4; ++n) {
            const EdgePlan& plan = plans[n];
            if (!sides[plan.side]) continue;
            DarkRimEdge edge{};
            edge.image = image;
            edge.channels = channels;
            edge.order = order;
            edge.border = edgeBorder[n];
            edge.depthDir = plan.far ? -1 : 1;
            if (plan.alongRows) {
                if (plan.far) edge.image += int64_t(height - 1) * bytesPerLine;
                edge.length = width, edge.stepAlong = channels, edge.stepAcross = bytesPerLine;
                edge.acrossLimit = height;
            } else {
                if (plan.far) edge.image += int64_t(width - 1) * channels;
                edge.length = height, edge.stepAlong = bytesPerLine, edge.stepAcross = channels;
                edge.acrossLimit = width;
            }
            // The resolutions swap with the edge's direction: at 300 by 200 dpi (x by y) a margin
            // of 0.1 inch is 20 rows at the top but 30 columns at the left.
            const DarkRimLengths L = plan.alongRows ? cdcDarkRimLengths(xRes, yRes, plan.margin)
                                                    : cdcDarkRimLengths(yRes, xRes, plan.margin);
            const int rc = cdcErodeDarkBorderIndep(edge, L, tone);
            if (rc < 1) return rc;
        }
        return kCdcOk;
    });
}
