// Dark-border erosion of a finished output image: along each enabled edge, how deep a band
// of dark, colour-neutral pixels reaches in from the edge, smoothed along the edge, then
// repainted (with the padded out-of-image pixels beside the edge) with the paper colour
// sampled just inside the band plus a little noise.
#pragma once

#include <cstdint>

// Repaints the dark rim in place. sides: top, left, right, bottom (non-zero = erode).
// Margins in inches, each taken within 0.02 .. 0.5. mask (one byte a pixel, 0 = padded)
// is read only with doOutOfImage. Results: 1 (also for a 1-bit image, left alone); 2 no
// image or one under 0.8 inch either way; -4 a depth other than 1 and 8; -2 no side
// flags, no colour while useGivenColor is set, or a bad channel layout; -9 memory.
int cdcErodeDarkBorder(int32_t useColorDetect, const int32_t* sides, int32_t doOutOfImage, int32_t useGivenColor,
                       const uint8_t* color, uint8_t* image, double edgeFillT, double edgeFillL, double edgeFillR,
                       double edgeFillB, const uint8_t* mask, int32_t bits, int32_t channels, int32_t channelSeq,
                       int32_t width, int32_t height, int32_t bytesPerLine, int32_t maskBytesPerLine,
                       int32_t xResolution, int32_t yResolution, int32_t hasThreshold, uint8_t threshold);

// Per position along an edge, the run of mask bytes equal to 0 from the edge pixel inward,
// at most depthMax. Returns 1 (nothing written for a count or depth below 1), -2 without
// depth array or mask.
int cdcDetectOutOfImage(int32_t* depth, const uint8_t* mask, int32_t count, int32_t depthMax, int64_t stepAlong,
                        int64_t stepAcross);

// One edge of the image: `length` positions stepAlong bytes apart from `image`; depth d
// of a position lies d × depthDir × stepAcross bytes from it, depths below acrossLimit.
struct DarkRimEdge {
    uint8_t* image;
    int32_t channels;
    const int32_t* order;   // byte positions of R, G, B
    const int32_t* border;  // out-of-image depth per position, or null for none
    int32_t length;
    int64_t stepAlong;
    int32_t depthDir;
    int64_t stepAcross;
    int32_t acrossLimit;
};

// The edge's lengths in pixels, from the resolution along and across it and its margin.
struct DarkRimLengths {
    int32_t H, k1, E, P, w1, J, Ws, Wm, Lg, Ls, m1, Sd, Wr, Wp;
};
DarkRimLengths cdcDarkRimLengths(int32_t alongResolution, int32_t acrossResolution, double marginInches);

// How dark counts and what the band is repainted with. lum tables hold 612 i, 1202 i,
// 233 i; given colour: R, G, B (gray: its first byte).
struct DarkRimTone {
    const int32_t* lumR;
    const int32_t* lumG;
    const int32_t* lumB;
    uint8_t threshold;
    int32_t useGivenColor;
    const uint8_t* givenColor;
};

// Erodes one edge. Results: 1 (also when the edge is too short or too shallow to work
// on), -2 missing image, channel order or tables, -9 memory.
int cdcErodeDarkBorderIndep(const DarkRimEdge& edge, const DarkRimLengths& len, const DarkRimTone& tone);
