// Peak and valley search over the gray histogram of the analysis's sample copy.
#pragma once
#include <cstdint>

namespace orvel {

constexpr int kMaxPeaks = 10;
constexpr int kPeakListSize = 12;
constexpr int kHistogramBins = 264;  // 257 used; the rest keeps look-ahead reads at 0

// Smooths `hist` twice in place (five-bin means over bins 2..252, left to right),
// then lists up to ten peaks in `peaks` with the valley after each in `valleys`
// (256 where the search ran out). `count` is the number of cells counted in `hist`.
// Returns the number of peaks found.
// One entry of that search on an already smoothed histogram: scans from `start` for a
// peak standing above `ref` and descends to the valley after it. `last` is the lowest
// level passed on the way (in: the previous valley). P is the noise unit, a
// thousandth of the cells counted.
void FindPeakStep(const uint32_t (&hist)[kHistogramBins], int32_t& peak, int32_t& valley, int& last,
                  int start, uint32_t ref, uint32_t P);

int FindHistogramPeaks(uint32_t (&hist)[kHistogramBins], uint32_t count,
                       int32_t (&peaks)[kPeakListSize], int32_t (&valleys)[kPeakListSize]);

}  // namespace orvel
