// Paper-edge and background analysis: where the paper lies on the scan, what the
// backing around it looks like and how bright the paper is.
#pragma once
#include "imagelib/threshold/histogram_peaks.h"
#include "imagelib/threshold/source_page.h"

#include <cstdint>

namespace orvel {

struct PaperRect {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
};

// Analyses a point-sampled copy of the page (every 2k-th pixel of every 2k-th row)
// in `block`, which holds two grids of (pixel - 2m) / 2k x (line - 2m) / 2k bytes: the
// sample copy, then the marked copy in which background cells hold 128. Writes the
// paper rectangle in source pixels, the peak and valley lists, `background` (the
// hint in, the detected level out) and the engine's background band.
// Returns 0; -4002 for a depth other than 8, 24 or 32 bits (nothing written);
// -1003 when the rectangle of a dark box comes out inverted.
int DetectPaperEdge(const SourcePage& page, int bitsPerPixel, uint8_t* block, uint8_t& background,
                    int64_t k, PaperRect& rect, int64_t margin, int32_t (&peaks)[kPeakListSize],
                    int32_t (&valleys)[kPeakListSize]);

struct PaperMean {
    uint8_t mean = 0;  // mean gray of the paper area, background cells left out
    uint8_t light = 0;  // 1 when at most 1 % of the paper cells are 95 or darker
};

// First-generation analysis. Returns 0, -4001 when its working block cannot be had,
// or -4002 for an unsupported depth.
int GetMean(const SourcePage& page, int bitsPerPixel, uint16_t xRes, uint8_t& background,
            PaperMean& out);

// The light-backing border scans on their own: on the sample copy of a page of
// `pixel` x `line` pixels (margin m included, sample step 2k), the first rows and
// columns from each side holding two neighbouring cells outside the background band.
// Writes the rectangle in source pixels of the margin-free page; the full page when
// the grid is too narrow to scan. Reads the engine's background band.
void ScanLightBorders(const uint8_t* sample, int background, PaperRect& rect, int64_t pixel, int64_t line,
                      int64_t k, int64_t m);

constexpr int kBandedHistogramBins = 258;  // 256 levels and two that stay 0

// Mean gray of an 8-bit page's paper area: in each row of `rect` (bottom row
// included), the pixels between the first and the last one outside the background
// band (the engine's band, or `background` +-10 when it has none). `hist` receives
// their levels and `mean` their truncated mean (0 when none). Returns their count.
uint32_t GetBandedPaperMean(const SourcePage& page, const PaperRect& rect, uint8_t background,
                            uint32_t (&hist)[kBandedHistogramBins], uint8_t& mean);

}  // namespace orvel
