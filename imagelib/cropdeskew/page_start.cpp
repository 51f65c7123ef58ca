// The backing measurement at the start of a page side.
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/page_start.h"

#include <algorithm>

#include "imagelib/cropdeskew/background_rows.h"
#include "imagelib/cropdeskew/backing_store.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/model_defaults.h"
#include "imagelib/cropdeskew/model_settings.h"
#include "imagelib/cropdeskew/scan_info.h"

namespace {

// The backing rows found for the measurement: the strip itself for a line pair, else
// rows copied into the work buffer from the full width or from one band.
struct BackingRows {
    // Not owned: it points into the caller's strip or into the work buffer, and holds only as long
    // as those do.
    const uint8_t* image = nullptr;
    int32_t width = 0, lines = 0;
    // 1 when the rows span the full width, 0 when they come from one band.
    int32_t wholeWidth = 0;
};

int CollectBackingRows(const CdcDetectionStrip& s, int32_t testHeight, CdcWorkBuffer<uint8_t>& buffer,
                       BackingRows& rows)
{
    // The copy may take at least 0.04 inch of rows whatever the test height.
    const int32_t least = int32_t(0.04 * s.yResolution + 0.5);
    // Sized for the larger of the two row counts plus 8 spare rows, in 64 bits so that the product
    // cannot overflow 32. At 300 pixels per inch the least is 12 rows, and a test height of 90
    // gives room for 98.
    const uint64_t size = (uint64_t(std::max(testHeight, least)) + 8) * uint64_t(s.bytesPerLine);
    if (!buffer.allocate(size)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
        return kCdcNoMemory;
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcGetBackground\n");
    int32_t lines = 0;
    // The full width is tried first; its rows are the better evidence and are marked as whole
    // width.
    int rc = cdcGetBackground(s.src, buffer.p, s.width, s.height, s.depth, s.channels, s.channelSeq, s.bytesPerLine,
                              s.xResolution, s.yResolution, testHeight, s.bytesPerLine,
                              cdcDefaultBackgroundLumDiff(0, 8, 0), &lines);
    if (rc == kCdcOk) {
        rows = {buffer.p, s.width, lines, 1};
        return kCdcOk;
    }
    // Only a missing backing leads on to the bands; a real failure is returned at once.
    if (rc != kCdcNoBackground) return rc;
    // Bands of up to an inch beside a half-inch gap in the page's middle.
    const int32_t gap = int32_t(0.5 * s.xResolution + 0.5);
    // At 300 pixels per inch and a width of 2550, the gap is 150, the band 300 and gapStart 1200,
    // so the bands start at columns 900 and 1350. A strip hardly wider than the gap leaves no band
    // and counts as having no backing.
    const int32_t band = std::min(int32_t(s.xResolution + 0.5), (s.width - gap) / 2);
    if (band < 1 || band >= s.width) return kCdcNoBackground;
    const int32_t bandLines = std::min(least, s.height);
    const int32_t gapStart = (s.width - gap) / 2;
    // The left band goes first and the first one with backing rows wins; the two are not combined.
    for (const int32_t x0 : {gapStart - band, gapStart + gap}) {
        // Only the start and width are narrowed. Source and copy keep the strip's full row step,
        // which cdcStartPageSide also passes on for the copied rows.
        rc = cdcGetBackground(s.src + int64_t(x0) * s.channels, buffer.p, band, s.height, s.depth, s.channels,
                              s.channelSeq, s.bytesPerLine, s.xResolution, s.yResolution, bandLines, s.bytesPerLine,
                              cdcDefaultBackgroundLumDiff(0, 8, 0), &lines);
        if (rc == kCdcOk) {
            rows = {buffer.p, band, lines, 0};
            return kCdcOk;
        }
        if (rc != kCdcNoBackground) return rc;
    }
    return kCdcNoBackground;
}

void WarnMinimum(const char* name, CdcSide side, int32_t value)
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!!%s is too small. Set with the default minimum vlaue. IsRearSide=%d, %s=%d\n",
            name, int(side), name, value);
}

// The side's difference steps (black backings have their own), then the minimums.
void AdjustDifferences(CDCBackground& bg, CdcSide side)
{
    const CDCModule& m = cdcModule();
    const int k = int(side);
    // Black means a valid backing value of at most 64, the same bound CdcPixelWriter uses for its
    // dark backing.
    const bool black = cdcHalf(side, bg.IsBgValidA, bg.IsBgValidB) && cdcHalf(side, bg.backgroundValA, bg.backgroundValB) < 65;
    int32_t& lum = cdcHalf(side, bg.BackgroundLumDiffA, bg.BackgroundLumDiffB);
    int32_t& lumV = cdcHalf(side, bg.BackgroundLumVDiffA, bg.BackgroundLumVDiffB);
    int32_t& chr = cdcHalf(side, bg.BackgroundChrDiffA, bg.BackgroundChrDiffB);
    // The steps are added to what the record already holds, so this must run just once per
    // measurement.
    lum += black ? m.nBlackLumDiffStep[k] : m.nLumDiffStep[k];
    lumV += black ? m.nBlackLumVDiffStep[k] : m.nLumVDiffStep[k];
    chr += m.nChrDiffStep[k];
    // A sum of 8 or less becomes 8 and is reported, while 9 stays: 12 with a step of -5 gives 7
    // and ends as 8. The other two work alike with 10 and 6.
    if (lum < 9) lum = 8, WarnMinimum("BackgroundLumDiff", side, lum);
    if (lumV < 11) lumV = 10, WarnMinimum("BackgroundLumVDiff", side, lumV);
    if (chr < 7) chr = 6, WarnMinimum("BackgroundChrDiff", side, chr);
}

}  // namespace

int cdcStartPageSide(CDCRecordSet& set, CdcSide side, const CDCRequest& request, int32_t series,
                     const CdcDetectionStrip& s, int32_t& doUseBackgroundLum, int32_t& doUseBackgroundChr)
{
    CDCBackground& bg = set.bg;
    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcCheckModelBg\n");
    // May change the two use flags, which are the caller's variables; cdcFindBackgroundColor reads
    // them further down.
    cdcCheckModelBg(int32_t(request.nDoInternalSettings), request.wVID, request.wPID, series, &doUseBackgroundLum,
                    &doUseBackgroundChr);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcResetInfo\n");
    // The reset has to precede the measurement, which writes its results into these same records.
    cdcResetInfo(side, bg, set.in, set.info, set.doc, set.out);
    cdcResetIDCardInfo();
    cdcResetLFSBgSteps();

    // Looks at the top 0.3 inch at most, 90 rows at 300 pixels per inch, and never past the end of
    // the strip.
    const int32_t testHeight = std::min(s.height, int32_t(0.3 * s.yResolution + 0.5));
    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcIsLinePairsBGImage\n");
    int32_t linePair = 0;
    int rc = cdcIsLinePairsBGImage(s.src, s.depth, s.channels, s.channelSeq, s.width, testHeight, s.bytesPerLine,
                                   s.xResolution, s.yResolution, &linePair);
    if (rc < 1) return rc;

    // Declared out here because rows.image may point into it until cdcFindBackgroundColor has
    // returned.
    CdcWorkBuffer<uint8_t> buffer("pBackground");
    BackingRows rows;
    if (linePair) {
        // A line pair is measured on the strip itself, so no copy is made and the buffer stays
        // unallocated.
        rows = {s.src, s.width, testHeight, 1};
        rc = kCdcOk;
    } else {
        rc = CollectBackingRows(s, testHeight, buffer, rows);
        if (rc < 1) return rc;
    }
    const int32_t padMode = int32_t(request.nDoSetPaddedColor);
    const int32_t fill[3] = {int32_t(request.byFillR), int32_t(request.byFillG), int32_t(request.byFillB)};
    // A missing backing does not end the page start: the padding is set from the request's fill
    // colour, and the code is returned at the end after the adjustments.
    if (rc == kCdcNoBackground || rows.lines < 1) {
        rc = kCdcNoBackground;
        cdcSetPaddingInfo(&bg, padMode, fill[0], fill[1], fill[2]);
    } else {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcFindBackgroundColor\n");
        rc = cdcFindBackgroundColor(&bg, &set.in, rows.wholeWidth, int32_t(side), doUseBackgroundLum,
                                    doUseBackgroundChr, rows.wholeWidth, linePair, s.src, rows.image, s.depth,
                                    s.channels, s.channelSeq, s.width, s.bytesPerLine, rows.width, s.bytesPerLine,
                                    rows.lines, s.xResolution, s.yResolution, padMode, fill);
        // A failed measurement drops the per-call records before returning, and the difference
        // adjustments are skipped.
        if (rc < 1) {
            cdcDeleteInputInfo(set.in);
            cdcDeleteCDCInfo(set.info);
            cdcDeleteDocInfo(set.doc);
            cdcDeleteOutputInfo(set.out);
            return rc;
        }
        if (rc == kCdcNoBackground) cdcSetPaddingInfo(&bg, padMode, fill[0], fill[1], fill[2]);
    }
    // Needs the backing value just measured to choose between the black and the normal steps, and
    // comes before the model's own adjustment.
    AdjustDifferences(bg, side);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcCheckModelBgAdjust\n");
    cdcCheckModelBgAdjust(side, int32_t(request.nDoInternalSettings), request.wVID, request.wPID, series,
                          int32_t(request.DoRoughCrop), int32_t(request.DoRoughCropForCS), bg);
    // With no valid backing, an enabled default colour stands in for the whole, left and right
    // values. The difference steps were already chosen without it, and rc still tells the caller
    // what the measurement gave.
    if (!cdcHalf(side, bg.IsBgValidA, bg.IsBgValidB)) {
        int32_t enabled = 0;
        const int32_t colour = cdcDefaultBackgroundColor(0, 8, 0, 0, &enabled);
        if (enabled) {
            cdcHalf(side, bg.IsBgValidA, bg.IsBgValidB) = 1;
            cdcHalf(side, bg.backgroundValA, bg.backgroundValB) = colour;
            cdcHalf(side, bg.backgroundValLA, bg.backgroundValLB) = colour;
            cdcHalf(side, bg.backgroundValRA, bg.backgroundValRB) = colour;
        }
    }
    return rc;
}
