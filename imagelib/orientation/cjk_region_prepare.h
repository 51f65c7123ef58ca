// The buffers of the CJK orientation entry and the turn of one region into plane 0.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_orientation_entry.h"
#include "imagelib/orientation/cjk_stroke_proc.h"

struct AOChineseBuffers {
    const uint8_t* working;  // one byte a pixel, workWidth a row
    bool ownWorking;
    int64_t workWidth, workHeight;
    int32_t offsetX, offsetY;
    double degrees;          // the reduced angle
    uint8_t* work;           // 12 planes of side x side bytes
    int64_t side;
    uint64_t* tables;        // sine steps, cosine steps, row starts
    int64_t tableLength;     // entries of each step table
    int64_t** products;      // 129 x 256
    AOStrokeWork strokes;

    uint8_t* Plane(int k) const { return work + k * side * side; }
    const int64_t* SinSteps() const { return reinterpret_cast<const int64_t*>(tables); }
    const int64_t* CosSteps() const { return SinSteps() + tableLength; }
    const int64_t* RowStarts() const { return SinSteps() + 2 * tableLength; }
};

// Codes of PrepareChineseBuffers, by the buffer that could not be had.
constexpr int32_t kAOPrepTables = -1000, kAOPrepProducts = -2000, kAOPrepBitImage = -3000,
                  kAOPrepColourImage = -4000, kAOPrepWork = -5000, kAOPrepStrokes = -6000;

// The plane side and the step tables hold the largest turned region that can be traced.
// Returns 0, or a code above with everything made before released.
int32_t PrepareChineseBuffers(const uint8_t* page, int32_t width, int32_t height, int32_t bytesPerLine,
                              int32_t pixelKind, int32_t offsetX, int32_t offsetY, double degrees,
                              const AOCharRegionList& regions, AOChineseBuffers* b);
void ReleaseChineseBuffers(AOChineseBuffers* b);

// Turns region n into plane 0 (w x h pixels, ink 0, paper 255, 128 off the page, with
// two more rows and columns of paper) and reports w and h. -1 when the region is not
// analysed (too elongated, no points to turn, or larger than a stroke record holds);
// otherwise 1 while regions follow, 0 for the last.
int32_t RotateChineseRegion(const AOChineseBuffers& b, const AOCharRegionList& regions, int32_t n, int32_t* w,
                            int32_t* h);
