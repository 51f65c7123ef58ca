// Shared routines over 256-bin gray histograms (signed 32-bit counts owned by the
// caller): the 1-4-6-4-1 smoothing, the main-peak width test, and peak measures of
// rectangles and peak pairs. None allocates or keeps state.
#pragma once

#include <cstdint>

constexpr int kHistogramLevels = 256;

// Replaces the histogram by (h[i-2] + 4 h[i-1] + 6 h[i] + 4 h[i+1] + h[i+2]) >> 4, all from
// the counts before the call; the end bins keep their truncated kernels (weights 11/16
// and 15/16), not renormalised. Returns 0.
int32_t SmoothHistogram5Tap(int32_t* hist);

// Main peak P of the peak pass; right width = distance to the first bin k > P below the
// peak's height and below 0.0027 pixelCount (255 - P when none; not written for P = 255);
// left width = P + 1 - k for the first such bin k < P (P + 1 when none; not written for
// P = 0, its incoming value then counts); *symmetric = |right - left| <= 6. Returns 0.
int32_t HistogramPeakWidth(const int32_t* hist, int32_t pixelCount, int32_t* symmetric, int32_t* rightWidth,
                           int32_t* leftWidth);

// Adds the 256 bins of src to dst and count to *total. Returns 0.
int32_t AccumulateHistogram(const int32_t* src, int32_t count, int32_t* dst, int32_t* total);

// Adds every pixel of the inclusive rectangle to hist and *total, tracking the highest bin
// of levels 0..128 (low peak) and 129..255 (high peak), a tie going to the later pixel.
// With no pixel above 128 the high peak is the highest non-zero bin among 122 down to 6
// that stands above its six neighbours on each side and below the low peak; with none at
// or below 128 the low peak is searched likewise among 122 up to 255, below the high
// peak. Bins past either end of the histogram count as absent. Returns 0.
int32_t RectHistogramPeaks(const uint8_t* raster, int64_t bytesPerLine, int32_t unused, int32_t left, int32_t top,
                           int32_t right, int32_t bottom, int32_t* hist, int32_t* total, int32_t* lowLevel,
                           int32_t* lowHeight, int32_t* highLevel, int32_t* highHeight);

// Widths of two peaks (position 0 = no peak, width 0): walking outwards from both at
// once, each side ends at the first bin below its peak's threshold and at most (peak one)
// or below (peak two) 0.0025 pixelCount; a left side found at step h counts h + 1, a right
// side h, and a side that passes the other peak counts 100. Bins past the ends of the
// histogram never end a side; when a side is still open at step 255 nothing is written.
// Returns 0.
int32_t PeakPairWidths(const int32_t* hist, int32_t pixelCount, int32_t position1, int32_t threshold1,
                       int32_t position2, int32_t threshold2, int32_t* width1, int32_t* width2);

// *result 1 when the histogram shows two clean peaks (TwoPeak) or one (SinglePeak), else
// 0. Returns 0.
int32_t TwoPeakHistogramTest(const int32_t* hist, int32_t pixelCount, int32_t* result);
int32_t SinglePeakHistogramTest(const int32_t* hist, int32_t pixelCount, int32_t* result);
