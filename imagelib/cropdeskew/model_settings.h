// Model and series settings: the caller's switches corrected for the scanner series,
// for a few single products and for the backing just measured; and the scanned-height
// search of a page-mode image whose end is padded with one colour.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

// Writes the series of a (vendor, product) pair: 0 when the pair is unknown.
void cdcCheckSeries(uint16_t vendorId, uint16_t productId, int32_t* seriesOut);

// Before the backing measurement: the series-6 products turn on the backing's
// chrominance (sub-group A) or luminance (sub-group B), with internal settings only.
void cdcCheckModelBg(int32_t doInternalSettings, uint16_t vendorId, uint16_t productId, int32_t series,
                     int32_t* doUseBackgroundLum, int32_t* doUseBackgroundChr);

// After the measurement: the current half's BackgroundLumDiff and BackgroundLumVDiff.
void cdcCheckModelBgAdjust(CdcSide side, int32_t doInternalSettings, uint16_t vendorId, uint16_t productId,
                           int32_t series, int32_t doRoughCrop, int32_t doRoughCropForCS, CDCBackground& bg);

// The call facts cdcCheckModel reads (several only logged).
struct CDCModelCall {
    int32_t doInternalSettings = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    int32_t series = 0;
    int32_t isFirstDoc = 0;
    CdcSide side = CdcSide::Front;
    int32_t depth = 0;
    int32_t channels = 0;
    int32_t xResolution = 0;
    int32_t yResolution = 0;
    int32_t doRoughCrop = 0;
    int32_t doRoughCropForCS = 0;
};

// The switches cdcCheckModel corrects in place (lengths in inches).
struct CDCModelSwitches {
    int32_t doCrop = 0;
    int32_t doDeskew = 0;
    int32_t doKeepShadow = 0;
    int32_t doSwitchBackground = 0;
    int32_t disableDetectBadPixels = 0;
    int32_t doFillBadPixels = 0;
    int32_t isPageMode = 0;
    int32_t doUseBackgroundLum = 0;
    int32_t doUseBackgroundChr = 0;
    int32_t doDetectCornerTop = 0;
    int32_t doDetectCornerBottom = 0;
    int32_t doDetectScanArea = 0;
    double detectSideRange = 0;
    double extraCropT = 0, extraCropB = 0, extraCropL = 0, extraCropR = 0;
    double shadowT = 0, shadowB = 0, shadowL = 0, shadowR = 0;
};

// Corrects the switches for the backing class, the series and single products; may set
// the current half's DoDetectHorizontal.
void cdcCheckModel(const CDCModelCall& call, CDCBackground& bg, CDCModelSwitches& sw);

// Carrier-sheet settings of the series-6 vendor.
void cdcCheckModelCS(int32_t ignored, uint16_t vendorId, uint16_t productId, int32_t series, uint32_t* csType,
                     double* csBlackBgGapMin, double* csBlackBgGapMax, int32_t* doBlackBGPassCrop);

// Rows of a page-mode image that were really scanned, before a tail of rows that all
// equal the last row's first pixel. Returns 1; 2 for an empty image (heightOut =
// height); -4 for an unsupported format (heightOut = height); -2 without heightOut or
// with a row length too short for the width.
int cdcDetectScanArea(const uint8_t* image, int32_t depth, int32_t channels, int32_t channelSeq, int32_t width,
                      int32_t height, int32_t step, int32_t* heightOut);
// Whether the uniform tail below row `scanned` (what cdcDetectScanArea found) is the
// sheet's own content running to the page's end rather than the padding after it: the
// last row above it shows the sheet (no backing, `backing` measured, -1 not known), and
// the tail's level is not the backing's. `near`: levels within it are the backing's.
bool cdcTailOfSheet(const uint8_t* image, int32_t channels, int32_t channelSeq, int32_t width, int32_t step,
                    int32_t scanned, int32_t backing, int32_t near);
