// The named records the carrier-sheet entries carry their long argument lists in, the
// requests of the carrier-sheet layer built from them, and the tables that turn the
// layer's results into the library's message and status codes.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/carrier_algorithm.h"
#include "imagelib/cropdeskew/engine_codes.h"

// Four lengths in 1/unit inch, by side.
struct CarrierSides {
    int64_t top = 0, bottom = 0, left = 0, right = 0;
};

// The switches of one call; flags are 0 off, nonzero on.
struct CarrierSwitches {
    int32_t crop = 0, cropReferFront = 0, cropWithinImage = 0;
    int32_t deskew = 0, deskewReferFront = 0;
    int32_t keepShadow = 0, switchBackground = 0, pageMode = 0;
    int32_t useBackgroundLum = 0, useBackgroundChr = 0;
    int32_t fillBadPixels = 0, erodeDarkBorder = 0;
    int32_t checkCarrierSheet = 0, notTopAligned = 0, a5Sheet = 0;
    int32_t mergeMode = 0, verticalMerge = 0, disableSideRecognize = 0, sideInvert = 0;
};

// Identity, padding and lengths shared by both sides.
struct CarrierPageSettings {
    uint16_t vendorId = 0, productId = 0;
    int32_t internalSettings = 0, adaptiveMode = 0, firstDoc = 0;
    int32_t setPaddedColor = 0, detectDocType = 0;
    uint8_t fillR = 0, fillG = 0, fillB = 0;
    int32_t getRotateAngle = 0;
    int64_t orientationAngle = 0;
    int64_t resolutionUnit = 0;
    CarrierSides extraCrop, edgeFill;
    int32_t isDuplex = 0;
    int32_t frontRotateAngle = 0, rearRotateAngle = 0, frontVerticalNoFlip = 0;
};

// One side's own settings.
struct CarrierSideSettings {
    int32_t isRear = 0;
    CarrierSides shadow;
    int64_t detectSideRange = 0;
    int32_t bgColor = 0;
};

// A source image.
struct CarrierImage {
    const uint8_t* pixels = nullptr;
    int64_t bitsPerPixel = 0, channelSeq = 0, width = 0, height = 0, bytesPerLine = 0;
    int64_t xResolution = 0, yResolution = 0;
};

// The option word of a strip call (merge with mergeMode) or of a whole-page merge.
uint32_t m2sStripOptions(const CarrierSwitches& sw);
uint32_t m2sMergeOptions(const CarrierSwitches& sw);

// The edge fills narrowed where the extra crop already cuts into the page (logged).
CarrierSides m2sAdjustedEdgeFill(const CarrierSides& edgeFill, const CarrierSides& extraCrop, int64_t unit);

CDCRequest m2sRequest(const CarrierPageSettings& page, uint32_t options);
CDCSRequest m2sCSRequest(const CarrierPageSettings& page);
CDCSideRequest m2sSideRequest(const CarrierSideSettings& side);

// One side through the layer with its bad-pixel record (count in *badPixels).
int32_t m2sRunSide(const CDCSRequest& cs, const CDCRequest& request, const CarrierSideSettings& side,
                   const CarrierImage& image, int32_t enableBGColor, int64_t* ready, int64_t* badPixels,
                   float* angle, int64_t* requestLines, int64_t* width, int64_t* height);

// A strip or merge result r <= 0; a read result of m2sCSReadImage / m2sCSReadMergedImage
// (written: an image was written).
CdcMessage m2sFailureMessage(int32_t r);
CdcMessage m2sReadMessage(int32_t r, bool written);

// The geometry checks of a source image: true when it is usable.
bool m2sImageFits(const CarrierImage& image);
// Bits per pixel of the destination for its channel sequence, 0 when refused.
int32_t m2sDestinationDepth(int64_t srcBitsPerPixel, int64_t dstChannelSeq);

// Moves lines written at pitch `from` to the tighter pitch `to`, first line first.
void m2sCompactLines(uint8_t* image, int64_t lines, int64_t from, int64_t to);

// Refuses images of 2^32 bytes or more; otherwise *pDst (allocated when null), as
// cdcProvideOutput: {0, 0}, or the message when no buffer could be had (a block of the
// library too small for the image included); *allocated tells whether this call owns it.
CdcMessage m2sOutputBuffer(uint8_t** pDst, uint64_t size, bool* allocated);
// Releases a buffer this call allocated (logged) and clears *pDst.
void m2sDropOutput(uint8_t** pDst, bool allocated);

// Every entry switches both sticky modes off before it returns.
void m2sModesOff();
