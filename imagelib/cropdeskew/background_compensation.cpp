// Backing values followed from the band above each document.
#include "imagelib/cropdeskew/background_compensation.h"

#include <algorithm>
#include <cstdlib>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_rounding.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/cropdeskew/ycc_tables.h"

namespace {

// Updates one side's backing values from a band of pixels above the document. cdcBgCompensation
// checks the records, lets Compensate do the work and logs the values that result. Compensate
// first sorts out strips that need no update, then places the band, averages its pixels near the
// old value and blends that mean into three values. They are written in the last step, so an
// earlier return leaves them as they were. NoBand is the shared exit for a band that cannot be
// placed.
int NoBand()
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! No background.\n");
    return kCdcNoBandAbove;
}

// Count and sum of the band's pixels near the old backing value.
struct BandMean {
    int64_t count = 0, sum = 0;
};

int Compensate(CDCBackground& bg, const CDCIn& in, const CDCInfo& info, const uint8_t* src, int32_t channels,
               int32_t channelSeq, int32_t width, int32_t height, int32_t bytesPerLine)
{
    const CdcSide side = in.side();
    if (cdcHalf(side, bg.IsLinePairA, bg.IsLinePairB) || in.IsFirstStrip || in.IsPageMode || in.SzEOPGap <= 0.35)
        return kCdcOk;
    if (in.YResolution <= 0) return NoBand();
    const CroppingInfo& c = info.CroppingInfo;
    // Border position in inches plus the gap must exceed 0.7. At 300 dpi a border at row -60 is
    // -0.2 inch, so a gap of 0.8 gives 0.6 and nothing is done.
    if (double(c.nBorderPos_T_Y) / in.YResolution + in.SzEOPGap <= 0.7) return kCdcOk;
    if ((channels != 1 && channels != 3 && channels != 4) || width < 1 ||
        int64_t(width) * channels > int64_t(bytesPerLine))
        return NoBand();
    // Without source rows the band can still come entirely from the kept rows; the clamp of h
    // below then keeps src from being read.
    const int32_t lines = (height < 1 || !src) ? 0 : height;
    int32_t positions[4] = {0, 0, 0, 0};
    if (channels != 1) {
        const int rc = cdcGetRGBChannelSequence(channels, channelSeq, positions);
        if (rc < 1) return rc;
    }
    CdcPixelLayout layout;
    layout.channels = channels, layout.r = positions[0], layout.g = positions[1], layout.b = positions[2];
    const CdcYccTables ycc(layout);

    const int32_t S = info.SampleResolution;
    const double fx = info.fScaleX, fy = info.fScaleY;
    // w is half the band's width. With S = 300 and a scale of 1, w is 240 and h is 45.
    int32_t w = Rnd(0.8 * fx * S), h = Rnd(0.15 * fy * S);
    if (w <= 0 || h <= 0) return NoBand();
    const int32_t m = Rnd(0.5 * fx * S);
    const int32_t gapBegin = width / 2 - m / 2, gapEnd = gapBegin + m;
    int32_t x0 = c.nBorderPos_T_X - w;
    // Cutting w by the overhang keeps the band centred on the corner: a corner at 100 with w = 240
    // gives x0 = 0, w = 100 and columns 0 to 199.
    if (x0 < 0) w += x0, x0 = 0;
    if (x0 + 2 * int64_t(w) > width) w = (width - x0) / 2;
    const int32_t bandWidth = 2 * std::max(w, 0);

    const uint8_t* kept = cdcHalf(side, in.pTopExImageA, in.pTopExImageB);
    const int32_t keptLines = kept ? std::max(0, cdcHalf(side, in.nTopExImageALines, in.nTopExImageBLines)) : 0;
    // Rows count from the first kept row, with the strip following on. For T_Y = 20, 200 kept
    // lines, h = 45, no offset and 75 rows of distance, y0 is 100.
    int32_t y0 = c.nBorderPos_T_Y + keptLines - h - Rnd((info.dTopOffset + 0.25) * fy * S);
    if (y0 < 0) h += y0, y0 = 0;
    h = std::max(0, std::min(h, keptLines + lines - y0));
    if (h <= 0 || bandWidth <= 0) return NoBand();

    int32_t& value = cdcHalf(side, bg.backgroundValA, bg.backgroundValB);
    const int32_t tolerance = cdcHalf(side, bg.BackgroundLumDiffA, bg.BackgroundLumDiffB) + 6;
    // 255 usable, 0 a bad pixel column. Flags made for another width are not read; a
    // length of 0 is a set handed in without one, taken as the call's width.
    const uint8_t* usable = (in.nPOILength == width || in.nPOILength == 0) ? in.pPOIData : nullptr;
    BandMean band;
    for (int32_t i = 0; i < h; ++i) {
        const int32_t row = y0 + i;
        const uint8_t* line = row < keptLines ? kept + int64_t(row) * bytesPerLine
                                              : src + int64_t(row - keptLines) * bytesPerLine;
        for (int32_t x = x0; x < x0 + bandWidth; ++x) {
            if ((x >= gapBegin && x < gapEnd) || (usable && !usable[x])) continue;
            const int32_t v = std::min(255, ycc.y(line + int64_t(x) * channels));
            // Compares with the old value, which must not change during the loop. With value 200
            // and tolerance 10, levels 191 to 209 count.
            if (std::abs(value - v) >= tolerance) continue;
            ++band.count, band.sum += v;
        }
    }
    if (band.count > 0) {
        const int32_t mean = int32_t(band.sum / band.count);
        // Every value blends its own old level with the common mean: 200 with mean 210 gives 80 +
        // 126 + 0.5, cut to 206.
        for (int32_t* v : {&value, &cdcHalf(side, bg.backgroundValLA, bg.backgroundValLB),
                           &cdcHalf(side, bg.backgroundValRA, bg.backgroundValRB)})
            *v = int32_t(*v * 0.4 + mean * 0.6 + 0.5);
    }
    return kCdcOk;
}

}  // namespace

int cdcBgCompensation(CDCBackground* bg, const CDCIn* in, const CDCInfo* info, const uint8_t* src, int32_t depth,
                      int32_t channels, int32_t channelSeq, int32_t width, int32_t height, int32_t bytesPerLine)
{
    (void)depth;  // always 8
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    const int result = (bg && in && info) ? Compensate(*bg, *in, *info, src, channels, channelSeq, width, height,
                                                       bytesPerLine)
                                          : kCdcWrongParameters;
    // A missing record also gets this far, so both pointers are tested again before logging.
    if (bg && in) {
        const CdcSide side = in->side();
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: pBg->backgroundVal=%d\n", cdcHalf(side, bg->backgroundValA, bg->backgroundValB));
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: pBg->backgroundValL=%d\n",
                cdcHalf(side, bg->backgroundValLA, bg->backgroundValLB));
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: pBg->backgroundValR=%d\n",
                cdcHalf(side, bg->backgroundValRA, bg->backgroundValRB));
    }
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", result);
    return result;
}
