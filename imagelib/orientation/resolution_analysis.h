// Tests and pixel maps over 8-bit gray pages kept beside the automatic resolution choice:
// whether a page holds picture-like content (continuous tone, halftone, photographs)
// rather than text and line art, judged from its gray histogram, the histograms of its
// connected components and the spread of gray levels in small blocks; and the histogram
// helpers and pixel maps of the same kind. Tracked memory comes from toolkit pool 2.
//
// Pages are W x H bytes, rows back to back. Histograms are int32[256]; their coarse view
// reads only the levels 0, 8, ..., 248. Output planes come through a slot: a NULL *slot
// gets a W x H block from TrackedAlloc (pool 2, zero fill, the caller's owner tag), and
// a given block is used as it is. Results are ZRResult codes: -2 no memory, -4 bad
// arguments, -5 nothing to do.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

constexpr int32_t kArPool = 2;

// 1 picture content, 0 none, -2 without memory.
int32_t ArPictureContent(const uint8_t* page, int32_t w, int32_t h, const int32_t* histogram);
// *flag 1 when a connected component of non-white pixels has a wide gray histogram.
ZRResult ArComponentTest(const uint8_t* page, int32_t w, int32_t h, int32_t* flag);

// Histogram helpers.
// 1 when the coarse view splits into at most three clusters, each at most 40 levels wide.
int32_t ArNarrowClusters(const int32_t* histogram);
// The range of bins that reach the level at which the histogram, clipped there, holds
// (100 - p) % of the total. *total is a cache: 0 makes it the sum of the counts.
ZRResult ArClipLevelRange(int32_t* total, const int32_t* histogram, int32_t n, int32_t* first,
                          int32_t* last, int32_t p);
// Widens [start, end] by one bin each side until it holds (100 - p) % of the total; -5
// when it already holds more than p %, -4 for a window outside the histogram.
ZRResult ArWidenWindow(int32_t* total, const int32_t* histogram, int32_t n, int32_t start, int32_t end,
                       int32_t* first, int32_t* last, int32_t p);
// Peaks above total / 4 among the levels 0, 32, ..., 224: *flag 1 for exactly two, and
// their levels, the one with the smaller count first.
ZRResult ArTwoPeaks(const int32_t* histogram, int32_t total, int32_t unused, uint8_t* level1,
                    uint8_t* level2, int32_t* flag);
// Adds the coarse levels above max(largest / 100, 10, total / 1000) to *above and the
// non-empty ones to *nonEmpty.
ZRResult ArCountCoarseBins(const int32_t* histogram, int32_t total, int32_t* above, int32_t* nonEmpty);
// The fullest coarse level and, when its count is under 20 times that of the fullest
// level at least 24 away, that level too.
ZRResult ArCoarsePeaks(const int32_t* histogram, int8_t* count, int16_t* first, int16_t* second);

// Block tests over 6 x 6 blocks (rowDistance / 6 across, h / 6 down): 1 when a block
// has a busy spread of gray levels. ArBusyBlock leaves white pixels out.
int32_t ArBusyBlock(const uint8_t* page, int32_t rowDistance, int32_t h);
int32_t ArBusyBlockAll(const uint8_t* page, int32_t rowDistance, int32_t h);
// 8 x 8 blocks whose levels lie within 32 are counted into table[0..n-1] (cleared
// first) and whitened. -4 when n < 256.
ZRResult ArFlatBlocks(uint8_t* page, int32_t w, int32_t h, int32_t* table, int32_t n);
// One byte per 8 x 8 block: 8 x the fullest bin of its pixel >> 3.
ZRResult ArBlockModes(const uint8_t* page, int32_t rowDistance, int32_t h, uint8_t** slot, int32_t* across,
                      int32_t* down, ZROwnerTag tag);

// Pixel maps.
ZRResult ArReplaceValue(uint8_t* bytes, int32_t length, int32_t mode, uint8_t from, uint8_t to);
void ArAddInverse(uint8_t* page, uint8_t* reference, int32_t w, int32_t h);
ZRResult ArDifferenceHistogram(uint8_t* page, int32_t w, int32_t h, const uint8_t* reference,
                               int32_t threshold, int32_t* histogram);
ZRResult ArEdgePixels(const uint8_t* page, int32_t w, int32_t h, uint8_t** slot, int32_t* histogram,
                      ZROwnerTag tag);
ZRResult ArFlatPixels(const uint8_t* page, int32_t w, int32_t h, uint8_t** slot, int32_t* histogram,
                      ZROwnerTag tag);
ZRResult ArDropLowBits(const uint8_t* page, int32_t w, int32_t h, uint8_t** slot, int32_t bits, ZROwnerTag tag);
ZRResult ArCopyMasked(const uint8_t* page, const uint8_t* mask, uint8_t** slot, int32_t w, int32_t h,
                      ZROwnerTag tag);
ZRResult ArUnionMask(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t** slot, int32_t w,
                     int32_t h, ZROwnerTag tag);
// Counts the white pixels of each column and row of the w x h window whose top-left
// pixel is (x, y), and lays the window's rows out sheared by one byte every 16 rows at a
// pitch of 2w. The page must hold the window, and a given shear block 4 w h bytes. -4 for missing slots, capacities below 2w
// or 2h bytes or a negative corner or size.
ZRResult ArWhiteProfiles(const uint8_t* page, int32_t rowDistance, int32_t unused, int32_t x, int32_t y,
                         int32_t w, int32_t h, uint16_t** columns, int32_t columnCapacity, uint16_t** rows,
                         int32_t rowCapacity, uint8_t** shear, ZROwnerTag tag);
// Grows the level A (mode 1), or A and then B (mode 2), into neighbouring pixels within
// 16 levels, at most 10 passes. -5 for mode 0.
ZRResult ArGrowLevels(const uint8_t* page, int32_t w, int32_t h, uint8_t** slot, int32_t mode, int32_t levelA,
                      int32_t levelB, ZROwnerTag tag);

// Writes the image as an uncompressed TIFF <resolution>_<n>.tif into the debug
// directory, n counting the calls of the process from 0, when debug images are on.
ZRResult ArDumpImage(const uint8_t* image, int32_t w, int32_t h, int32_t resolution, int32_t bitsPerPixel);
ZRResult ArNoOp();
