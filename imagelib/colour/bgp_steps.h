// Image steps of the background module before the colour detection: channel positions,
// position tables, the work image, the candidate mask and the reduced RGB and LCC planes.
#pragma once

#include <cstdint>

#include "imagelib/colour/bgp_module.h"

constexpr int32_t kBgpBorder = 8;

// Byte positions of R, G, B and the spare byte; 1, or -2.
int32_t bgpGetRGBChannelSequence(int32_t channels, int32_t code, int32_t* positions);

// table[0..n-1] = (2048 + i x (inRes x 4096 / outRes)) >> 12, at most inLength - 1,
// and `border` copies of the end entries on each side. 1, or -2.
int32_t bgpGetPosition(int32_t* table, int32_t outRes, int32_t inRes, int32_t n, int32_t inLength, int32_t border,
                       int32_t bits);

void bgpRGBToLCC_8u(const uint8_t* rgb, uint8_t* lcc);
void bgpLCCToRGB_8u(const uint8_t* lcc, uint8_t* rgb);

// Work image: nearest samples (plain) or the sparse 3 x 3 mean that removes hatching.
int32_t bgpScaleRGB(const BgpImage& src, uint8_t* dst, int32_t bits, int32_t dstChannels, int32_t dstSequence,
                    int32_t dstWidth, int32_t dstHeight, int32_t dstBytesPerLine, int32_t dstRes, bool plain);

// Candidate mask by a fixed threshold of an 8-bit or 1-bit page.
int32_t bgpThreshold(const BgpImage& src, int32_t bits, const BgpPlane& mask, uint8_t high, uint8_t low,
                     int32_t threshold);

// Candidate mask by the dynamic threshold: white (background) pixels take `white`.
int32_t bgpExtractForegroundDT(const BgpImage& src, int32_t bits, const BgpPlane& mask, uint8_t white,
                               uint8_t black, int32_t level, int32_t maskThreshold);

struct BgpPlaneSet {
    uint8_t* plane[3];
};

struct BgpBlur {
    bool gapFill;
    int32_t gapDistance;
    uint32_t kernel;
    int32_t radius;
    uint32_t strength;
};

// Reduces the page and its candidate mask to R, G, B and L, C1, C2 planes and a reduced
// mask (all of reduced.width x reduced.height, planes `planeBytesPerLine` apart);
// *candidates counts the reduced mask's 255 bytes (0 after a failure).
int32_t bgpScaleToRGBLCC(const BgpImage& src, const BgpPlane& mask, const BgpPlaneSet& rgb, const BgpPlaneSet& lcc,
                         const BgpPlane& reduced, int32_t planeBytesPerLine, const BgpBlur& blur,
                         int32_t* candidates);

// Settings of the document threshold: a floor below which samples are not counted,
// the analysis resolution, the fall-back and the peak positions that are accepted.
struct BgpDocThreshold {
    bool floorFlag;
    int32_t floorValue;
    double peakRatio;
    int32_t analysisRes;
    uint8_t defaultThreshold;
    int32_t upperLimit, lowerLimit, minRise;
};

// *found 1 and *threshold the lowest left foot of the accepted dominant peaks, or found 0
// and the default. Both are written only on success.
int32_t bgpDetectDocThreshold(const BgpDocThreshold& settings, const BgpImage& src, int32_t bits, int32_t* found,
                              uint8_t* threshold);
