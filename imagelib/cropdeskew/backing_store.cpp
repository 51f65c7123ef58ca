// The backing measurement driver and the storing of its values.
#include "imagelib/cropdeskew/backing_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imagelib/cropdeskew/backing_level.h"
#include "imagelib/cropdeskew/backing_result.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/line_pair_background.h"
#include "imagelib/cropdeskew/model_defaults.h"
#include "imagelib/cropdeskew/scan_info.h"

namespace {

#define Finish(rc) cdcBackingResult(rc, kCdcLogInner, __func__)

int NoMemory(uint64_t size)
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
    return kCdcNoMemory;
}

}  // namespace

// A null bg is tolerated. The colour is stored only for a doPadColor of exactly 1; any other value
// leaves the previous colour in the record.
void cdcSetPaddingInfo(CDCBackground* bg, int32_t doPadColor, int32_t r, int32_t g, int32_t b)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (bg) {
        bg->DoPadColor = doPadColor;
        if (doPadColor == 1) bg->PaddedColorR = uint8_t(r), bg->PaddedColorG = uint8_t(g), bg->PaddedColorB = uint8_t(b);
    }
    CDC_LOG(kCdcLogInner, "[%s:%d] %s Out\n");
}

// Replaces all stored backing values of one page side, picking the A or B fields through cdcHalf.
// Both lines are copied into memory owned by bg, so the caller keeps its own buffers.
int cdcSetBackgroundInfo(int32_t isRearSide, int32_t doDetectSide, int32_t doDetectHorizontal, int32_t isBgValid,
                         const int32_t* compLine, int32_t width, int32_t isLinePair, const int32_t* bgLine,
                         int32_t lineSize, CDCBackground* bg, CDCIn* in, int32_t backgroundVal, int32_t lumDiff,
                         int32_t lumVDiff, int32_t cbStep, int32_t crStep, int32_t chrDiff, int32_t valL,
                         int32_t valR, int32_t doPadColor, int32_t fillR, int32_t fillG, int32_t fillB)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    auto out = [](int rc) {
        CDC_LOG(kCdcLogInner, "[%s:%d] %s Out=%d\n", rc);
        return rc;
    };
    if (!bg || !in) return out(kCdcWrongParameters);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In: IsRearSide=%d\n", isRearSide);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In: DoDetectSide=%d\n", doDetectSide);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In: DoDetectHorizontal=%d\n", doDetectHorizontal);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In: nWidth=%d\n", width);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In: IsLinePair=%d\n", isLinePair);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In: LineSize=%d\n", lineSize);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In: BackgroundVal=%d\n", backgroundVal);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In: BackgroundLumDiff=%d\n", lumDiff);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In: BackgroundLumVDiff=%d\n", lumVDiff);
    const CdcSide side = cdcSideOf(isRearSide);
    // Set before the allocations, so a return for lack of memory below leaves this side marked as
    // measured.
    cdcHalf(side, in->nBgMeasuredA, in->nBgMeasuredB) = 1;
    cdcHalf(side, bg->DoDetectSideA, bg->DoDetectSideB) = doDetectSide;
    cdcHalf(side, bg->DoDetectHorizontalA, bg->DoDetectHorizontalB) = doDetectHorizontal;
    cdcHalf(side, bg->IsBgValidA, bg->IsBgValidB) = isBgValid;

    // A reference to the record's own pointer, so the new buffer lands directly in bg.
    int32_t*& comp = cdcHalf(side, bg->pBgPixelCompA, bg->pBgPixelCompB);
    cdcFree(comp, side == CdcSide::Rear ? "pBg->pBgPixelCompB" : "pBg->pBgPixelCompA");
    int32_t& compWidth = cdcHalf(side, bg->nBgCompWidthA, bg->nBgCompWidthB);
    // Zeroed before the allocation, so that a failure cannot leave the old width standing for a
    // buffer already freed.
    compWidth = 0;
    if (width > 0) {
        comp = static_cast<int32_t*>(cdcAllocateRetry(nullptr, uint64_t(width) * 4));
        if (!comp) return out(NoMemory(uint64_t(width) * 4));
        // A null compLine means no compensation, stored as zeros.
        if (compLine) std::memcpy(comp, compLine, size_t(width) * 4);
        else std::fill(comp, comp + width, 0);
        compWidth = width;
    }

    int32_t*& line = cdcHalf(side, bg->pBgLineA, bg->pBgLineB);
    int32_t*& line2 = cdcHalf(side, bg->pBgLine2A, bg->pBgLine2B);
    int32_t& linePair = cdcHalf(side, bg->IsLinePairA, bg->IsLinePairB);
    cdcFree(line, side == CdcSide::Rear ? "pBg->pBgLineB" : "pBg->pBgLineA");
    int32_t& lineColumns = cdcHalf(side, bg->nBgLineSizeA, bg->nBgLineSizeB);
    // pBgLine2 points into the block of pBgLine and is never freed by itself; once that block is
    // gone it must be cleared.
    line2 = nullptr;
    linePair = 0;
    lineColumns = 0;
    // A line pair without usable samples is only logged; the side is then stored as a plain
    // backing and the call still succeeds.
    if (isLinePair && (!bgLine || lineSize <= 0)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! - Use the wrong line pairs background info, pBgLine=%p, nLineSize=%d\n",
                static_cast<const void*>(bgLine), lineSize);
    } else if (isLinePair) {
        // One block holds both lines: for lineSize 2550 it has 5100 values, 20400 bytes, and the
        // second line starts at value 2550.
        line = static_cast<int32_t*>(cdcAllocateRetry(nullptr, 2 * uint64_t(lineSize) * 4));
        if (!line) return out(NoMemory(2 * uint64_t(lineSize) * 4));
        // Both lines start from the same profile, so at first a pixel close to one is close to the
        // other.
        std::memcpy(line, bgLine, size_t(lineSize) * 4);
        std::memcpy(line + lineSize, bgLine, size_t(lineSize) * 4);
        line2 = line + lineSize;
        // Raised only once both lines are filled, since users of the lines test this flag together
        // with the pointers.
        linePair = 1;
        lineColumns = lineSize;
    }

    cdcHalf(side, bg->backgroundValA, bg->backgroundValB) = backgroundVal;
    cdcHalf(side, bg->BackgroundLumDiffA, bg->BackgroundLumDiffB) = lumDiff;
    cdcHalf(side, bg->BackgroundLumVDiffA, bg->BackgroundLumVDiffB) = lumVDiff;
    cdcHalf(side, bg->backgroundWBCbStepA, bg->backgroundWBCbStepB) = cbStep;
    cdcHalf(side, bg->backgroundWBCrStepA, bg->backgroundWBCrStepB) = crStep;
    cdcHalf(side, bg->BackgroundChrDiffA, bg->BackgroundChrDiffB) = chrDiff;
    cdcHalf(side, bg->backgroundValLA, bg->backgroundValLB) = valL;
    cdcHalf(side, bg->backgroundValRA, bg->backgroundValRB) = valR;
    // Tolerance between the overall level and the side levels: a lumDiff of 20 gives 12, and 30
    // gives 18.
    const int32_t near = std::max(12, cdcRoundF(0.6f * float(lumDiff)));
    // Without side detection the side levels are no measurement of their own, so the backing is
    // never called uniform then.
    cdcHalf(side, bg->IsBgUniformA, bg->IsBgUniformB) =
        doDetectSide && std::abs(backgroundVal - valL) <= near && std::abs(backgroundVal - valR) <= near;
    cdcSetPaddingInfo(bg, doPadColor, fillR, fillG, fillB);
    // These fields have no A and B halves, so storing either side discards a colour measured
    // before.
    bg->IsBgColorMeasured = 0;
    bg->BgColorR = bg->BgColorG = bg->BgColorB = 0;
    return out(kCdcOk);
}

// Measures the backing from one strip and stores it for one side: colour cast first, then level
// and thresholds, then the line profile if asked for. The record is written only at the end, so a
// failed measurement leaves the side's earlier values in place.
int cdcFindBackgroundColor(CDCBackground* bg, CDCIn* in, int32_t, int32_t isRearSide, int32_t doUseBackgroundLum,
                           int32_t doUseBackgroundChr, int32_t doDetectSide, int32_t isLinePair,
                           const uint8_t* image, const uint8_t* background, int32_t depth, int32_t channels,
                           int32_t channelSeq, int32_t width, int32_t step, int32_t backgroundWidth,
                           int32_t backgroundStep, int32_t backgroundLines, int32_t xResolution, int32_t yResolution,
                           int32_t doPadColor, const int32_t* fillColour)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    // Null pointers and bad sizes are reported as no background, not as wrong parameters. The row
    // sizes are multiplied in 64 bits to avoid overflow.
    if (!image || !background || width <= 0 || backgroundWidth <= 0 || backgroundLines <= 0 ||
        int64_t(step) < int64_t(channels) * width || int64_t(backgroundStep) < int64_t(channels) * backgroundWidth ||
        !bg || !in || !fillColour)
        return Finish(kCdcNoBackground);
    if (!cdcIsSupportedFormat(depth, channels, channelSeq)) return Finish(kCdcNotSupported);

    int32_t doDetectHorizontal = 1, isBgValid = 0, backgroundVal = 255, valL = 255, valR = 255;
    int32_t lumDiff = cdcDefaultBackgroundLumDiff(0, 0, 0), lumVDiff = lumDiff;
    int32_t cbStep = 0, crStep = 0, chrDiff = 128;
    float sideShare = 0;
    // Must run first, as its colour steps feed the chrominance measurement in the next call.
    int rc = cdcGetWBPoint(image, depth, channels, channelSeq, width, backgroundLines, step, xResolution, yResolution,
                           &cbStep, &crStep);
    // Only codes of 0 or less end the call here and below; kCdcNoBackground is positive, so after
    // the level measurement it still reaches the black-plate test and the line-pair step.
    if (rc <= 0) return Finish(rc);
    rc = cdcGetBackgroundValue(0, doUseBackgroundLum, doUseBackgroundChr, doDetectSide, cbStep, crStep, image,
                               background, nullptr, depth, channels, channelSeq, width, step, backgroundWidth,
                               backgroundStep, backgroundLines, xResolution, yResolution, &doDetectHorizontal,
                               &isBgValid, &backgroundVal, &valL, &valR, &lumDiff, &lumVDiff, &chrDiff, &sideShare);
    if (rc <= 0) return Finish(rc);
    if (!isBgValid) {
        // Looks at edge bands of 0.02 inch in image, not in background. More than 60 percent of
        // the visited pixels must be at most 33, with a mean of at most 24.
        const int black = cdcCheckBlackBackground(image, depth, channels, channelSeq, width, backgroundLines, 0.02, 0.6,
                                                  step, xResolution, yResolution, &isBgValid, &backgroundVal, &valL,
                                                  &valR, 24, 9);
        // A failed test is only logged; rc keeps the result of the level measurement.
        if (black <= 0) CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!!Check black BG failed!!, MSGOut: %d\n", black);
    }
    CdcWorkBuffer<int32_t> compLine("pBgLineComp"), line("pBgLine");
    if (!compLine.allocate(uint64_t(width))) return Finish(NoMemory(uint64_t(width) * 4));
    // No compensation is measured here, so the line handed on for storing is all zeros.
    std::fill(compLine.p, compLine.p + width, 0);
    if (isLinePair) {
        if (!line.allocate(uint64_t(backgroundWidth))) return Finish(NoMemory(uint64_t(backgroundWidth) * 4));
        std::fill(line.p, line.p + backgroundWidth, 0);
        const int lp = cdcGetLinePairsBackground(line.p, backgroundWidth, background, depth, channels, channelSeq,
                                                 backgroundLines, backgroundStep, xResolution, yResolution, 0,
                                                 backgroundLines);
        // Unlike the level measurement, a missing line profile ends the call at once with its own
        // code.
        if (lp == kCdcNoBackground || lp <= 0) return Finish(lp);
        // With a line pair the across test is switched off, whatever the threshold search found.
        doDetectHorizontal = 0;
        // The profile's result replaces the earlier one, so a level measurement that found no
        // backing does not stop a line-pair side from being stored.
        rc = lp;
    }
    // Any code other than kCdcOk leaves before the record is touched.
    if (rc != kCdcOk) return Finish(rc);
    // For a plain backing line was never allocated; that is allowed because cdcSetBackgroundInfo
    // reads it only when isLinePair is set.
    rc = cdcSetBackgroundInfo(isRearSide, doDetectSide, doDetectHorizontal, isBgValid, compLine.p, width, isLinePair,
                              line.p, backgroundWidth, bg, in, backgroundVal, lumDiff, lumVDiff, cbStep, crStep,
                              chrDiff, valL, valR, doPadColor, fillColour[0], fillColour[1], fillColour[2]);
    return Finish(rc);
}
