// One call of DeskewCropCont as the engines take it: every argument named, built from
// NIDATA and the cached scanner settings, then handed to the plain crop and deskew
// engine or to the carrier-sheet layer in their argument order.
#pragma once

#include <cstdint>

#include "imagelib/exports/crop_request_fields.h"
#include "imagelib/exports/crop_scanner_settings.h"

struct StripSide {
    int32_t isRear = 0, isDuplex = 0, isFirstDoc = 0, cropReferFront = 0;
};

struct StripCropRequest {
    ScannerIds ids;
    SourceRegion source;
    StripSide side;
    int32_t adaptiveMode = 0, doCropping = 0, doCropWithinImage = 0, doDeskewing = 0;
    int32_t keepShadow = 0, switchBackground = 0, fillBadPixels = 0, isPageMode = 0;
    int32_t useBackgroundLum = 0, useBackgroundChr = 0;
    EdgeCleanupSwitches edge;
    BackingChoice backing;
    int64_t bitsPerPixel = 0, width = 0, height = 0, xRes = 0, yRes = 0;
    SideLengths extraCrop, shadow, edgeFill;
    int64_t detectSideRange = 0, orientationAngle = 0;
    FillColour fill;
    // The carrier-sheet layer's own switches; all 0 outside a duplex page.
    int32_t isA5Sheet = 0, isMergeMode = 0, isVerticalMerge = 0, disableSideRecognize = 0, doSideInvert = 0;
    int32_t isNotTopAlignedDoc = 0, frontRotateAngle = 0, rearRotateAngle = 0, frontVerticalNoFlip = 0;
};

struct StripCropAnswer {
    int64_t message = 0, status = 0;
    int64_t badPixels = 0, requestLines = 0, width = 0, height = 0;
    float skewAngle = 0;
};

// The orientation of OutImage.Rotate (with the hook's answer for Rotate 2).
struct StripRotation {
    int32_t doDeskewing = 0, doCropWithinImage = 0;
    int64_t orientationAngle = 0;
};
StripRotation StripRotationOf(const void* pSrc, const NIDATA& ni);

// The side of the call from ScanType and, in duplex, CurPages (odd the front, even the
// rear); a call of CurPages 1 starts a job, as its first document (isFirstDoc). False for
// another ScanType.
bool StripSideOf(const NIDATA& ni, StripSide* side);

// Every argument from the record, the side the caller decided, the cached settings and
// the overrides of a reloading call (empty on the others).
StripCropRequest BuildStripCropRequest(const void* pSrc, const NIDATA& ni, const StripSide& side,
                                       const CropScannerSettings& settings, const ReloadOverrides& overrides);

StripCropAnswer RunPlainStripCrop(const StripCropRequest& r);
StripCropAnswer RunCarrierStripCrop(const StripCropRequest& r);
