// The 100-dpi sample of a whole page on which fixed-size documents and identity cards
// are searched: luminance and chrominance planes with a margin on every side, the edge
// map and the per-column and per-row counts of its marks.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_memory.h"

// Inches at 100 dpi, (int)(100 × inches + 0.5); false when that does not fit the
// sample arithmetic (huge or not a number).
bool cdcLfsSamplePixels(double inches, int32_t& pixels);

// The page's format and its 100-dpi sample size.
struct LfsPage {
    const uint8_t* pixels;
    int32_t channels, channelSeq, width, height, bytesPerLine;
    float fx, fy;  // page pixels per sample pixel
    int32_t w100, h100;
};

// Fills fx, fy, w100 and h100 from the resolutions. Returns 1 or the resizer's code.
int cdcLfsSampleSize(LfsPage& page, int32_t xResolution, int32_t yResolution);

// Planes of (w100 + 2 margin) × (h100 + 2 margin) pixels of pixelSize bytes, the image
// `margin` rows and columns in.
struct LfsPlanes {
    int32_t w, h, margin, pixelSize;
    int64_t stride;
    CdcWorkBuffer<uint8_t> block;
    int32_t count = 0;

    LfsPlanes(const LfsPage& page, int32_t marginPixels, const char* logName, int32_t bytesPerPixel = 1)
        : w(page.w100), h(page.h100), margin(marginPixels), pixelSize(bytesPerPixel),
          stride((int64_t(page.w100) + 2 * marginPixels) * bytesPerPixel), block(logName)
    {
    }
    uint64_t planeBytes() const { return uint64_t(stride) * uint64_t(int64_t(h) + 2 * margin); }
    // Allocates `planes` cleared planes; false (logged) when memory runs out.
    bool allocate(int32_t planes);
    // The image origin of plane k.
    uint8_t* origin(int32_t k) const
    {
        return block.p + uint64_t(k) * planeBytes() + uint64_t(margin) * stride + uint64_t(margin) * pixelSize;
    }
};

// Luminance into plane lum and chrominance into plane chr of `planes`, white balance
// offsets cb and cr. Returns 1 or the resizer's failure.
int cdcLfsLumChr(const LfsPage& page, const LfsPlanes& planes, int32_t lum, int32_t chr, int32_t cbStep,
                 int32_t crStep);

// Strong luminance edges (thresholds raised by `strength`) and, for colour pages,
// chrominance marks above chrThreshold, ORed into `map` (the image origin of a plane laid
// out as those of `planes`). Returns 1 or the step's failure.
int cdcLfsEdgeMap(const LfsPage& page, const LfsPlanes& planes, int32_t lum, int32_t chr, uint8_t* map,
                  int32_t strength, int32_t chrThreshold);

// Adds the pixels of `map` (laid out as `planes`) that carry `flag` to their column and
// row counts.
void cdcLfsCountMarks(const LfsPlanes& planes, const uint8_t* map, uint8_t flag, int32_t* columns, int32_t* rows);

// Logs a search's rectangle and result at the entry level; returns the result.
int cdcLfsLogResult(int32_t doGetDoc, int32_t x, int32_t y, int32_t sizeX, int32_t sizeY, int rc);
