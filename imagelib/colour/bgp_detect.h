// Colour-of-interest detection: the colour table, the boxes that select a colour's
// pixels, and the steps of bgpColorDetect.
#pragma once

#include <cstdint>

#include "imagelib/colour/bgp_histogram.h"
#include "imagelib/colour/bgp_steps.h"

struct BGPColorInfo {
    int32_t valid;
    int32_t lIndex;
    int32_t lColorIndex;       // the colour's group
    int32_t lFeatureType;      // 0 plain, 1 chromatic, 2 near-neutral
    int32_t lRegionSizeRatio;  // percent of the foreground
    int32_t lC1C2Ratio;
    int32_t R, G, B;
    int32_t LCC[3];
    int32_t lLCCRangeL[3];
    int32_t lLCCRangeH[3];  // exclusive
};

// A box of channel ranges: channel k matches when value - rangeL <= v <= value + rangeH;
// sel 0..2 tests that channel alone, 3 all three.
struct BGPTargetRange {
    int32_t sel;
    int32_t value[3], rangeL[3], rangeH[3];
};

// A 256-bin histogram with the 8 zero bins on each side that the blur reads.
struct BgpHist {
    int32_t store[256 + 16];
    int32_t* bins() { return store + 8; }
    const int32_t* bins() const { return store + 8; }
};

// What an engine asks of the detection (peak and bin minimum as fractions of a square
// inch of the planes, the colour limits and the half-widths of the boxes).
struct BgpDetectSettings {
    double peakFraction, binFraction;
    int32_t res, groupMin, colourMin, rangeScale, mergeLimit, maxColorCount;
    int32_t connectionCap, connectionThreshold, rgbLimit;
    int32_t lccLimit[3], lccMinHalf[3];
    int32_t cap, ratioTolerance, chromaN, chromaO;
};

void bgpLCCToRGB(int32_t l, int32_t c1, int32_t c2, int32_t* r, int32_t* g, int32_t* b);

// Adds the plane values of the pixels whose mask byte is `value` (not cleared first).
int32_t bgpGetHistogram(const uint8_t* plane, const uint8_t* mask, BgpHist* hist, uint8_t value, int32_t width,
                        int32_t height, int32_t planeStride, int32_t maskStride);

// Clears, counts and blurs one histogram per channel (sizes above 8 taken as 8).
int32_t bgpGetImageHistogram(const BgpPlaneSet& planes, const uint8_t* mask, uint8_t value, BgpHist* hists,
                             int32_t channels, int32_t width, int32_t height, int32_t planeStride,
                             int32_t maskStride, const int32_t* sizes, bool smoothAll, int32_t floor);

// Marks with `mark` in `work` the pixels whose mask byte is `value` and that lie in the
// box (with `copy`, each mask row is copied into the work row first). Fewer than
// `least` marks undo the marking and report 0.
int32_t bgpMarkTargetColor(bool copy, const BgpPlaneSet& planes, uint8_t* mask, uint8_t* work, uint8_t value,
                           const BGPTargetRange& box, uint8_t mark, int32_t width, int32_t height,
                           int32_t planeStride, int32_t maskStride, int32_t workStride, int32_t least,
                           int32_t* count);

// Pixels of `colour` next to one of the listed colours (adjacent) and next to any other
// colour (boundary). Writes the mask's border.
int32_t bgpColorMergeAreaRatio(int32_t colour, int32_t listLength, const int32_t* list, uint8_t* mask,
                               int32_t width, int32_t height, int32_t stride, int32_t* adjacent, int32_t* boundary);

// 256 x 256 counts indexed [second channel][first channel].
struct BgpHist2D {
    int32_t* counts;
};

struct BgpBandResult {
    int32_t found, left, right, connections;
};

// The range of `value` in a band of the 2-D histogram around `partner`: direction 0 sums
// columns into bins by row, 1 rows into bins by column.
int32_t bgpGetCOIInfo2D(const BgpHist2D& hist, int32_t direction, int32_t value, int32_t partner,
                        int32_t halfWidth, int32_t blurSize, int32_t widthCap, int32_t peakMin, int32_t binMin,
                        int32_t scoreMin, BgpBandResult* out);

// Every destination byte whose source byte is `value` becomes `newValue`.
int32_t bgpMaskFillValue(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t srcStride,
                         int32_t dstStride, uint8_t value, uint8_t newValue);

// Merge flag 1 when, in every one of the `channels` LCC channels, colour b's range start,
// range end or value lies in colour a's range; *distance is then the squared distance of
// their LCC values. Flag 0 otherwise.
int32_t bgpColorMerge(int32_t a, int32_t b, const BGPColorInfo* table, int32_t channels, int32_t* merge,
                      int32_t* distance);

// A colour whose share of pixels with a 4-neighbour of another value exceeds `threshold`
// is textured: its pixels become `replacement` in `out` (else `value`). Reads the byte
// border around the mask, as bgpColorMergeAreaRatio leaves it.
int32_t bgpCheckTexture(const uint8_t* mask, uint8_t* out, uint8_t value, uint8_t replacement, int32_t width,
                        int32_t height, float threshold, int32_t maskStride, int32_t outStride, int32_t* textured,
                        int32_t* pixels);

// Pixels of `changeable` with `target` in their 3 x 3 neighbourhood (edges repeated)
// become `target` in `out`; other bytes of `out` are left alone. `out` may be `mask`.
int32_t bgpDilateTargetColor(const uint8_t* mask, uint8_t* out, uint8_t changeable, uint8_t target, int32_t width,
                             int32_t height, int32_t maskStride, int32_t outStride, int32_t* changed);

// Finds the colours of interest among the mask's 255 pixels. The table needs room for
// entries 0 .. maxColorCount + 1; colours land at 1..*count and label their pixels in
// the mask. *foreground: in the 255 pixels, out those left unassigned.
int32_t bgpColorDetect(const BgpPlaneSet& rgb, const BgpPlaneSet& lcc, uint8_t* mask, int32_t channels,
                       int32_t width, int32_t height, int32_t planeStride, int32_t maskStride,
                       const BgpDetectSettings& s, int32_t* count, BGPColorInfo* table, int32_t* foreground);
