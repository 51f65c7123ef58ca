// Peak and valley levels of the second generation's paper histogram: the climbing
// peak search in its two variants, and the black, threshold and gray levels derived
// from the peaks.
#pragma once
#include <cstdint>

namespace orvel2 {

constexpr int kLevelBins = 258;  // 256 levels and two look-ahead bins that stay 0
constexpr int kLevelSlots = 12;
constexpr int32_t kNoLevel = 256;

using LevelHistogram = uint32_t[kLevelBins];
using LevelList = int32_t[kLevelSlots];

// Histogram variant (at most eight peaks, noise unit n). Peaks in A, the valley after
// each in B. Returns the number of peaks accepted.
int FindPaperPeaks(const LevelHistogram& H, uint32_t n, LevelList& A, LevelList& B);

// Channel variant (at most nine peaks). Returns the number of peaks accepted.
int FindChannelPeaks(const LevelHistogram& H, uint32_t n, LevelList& A, LevelList& B);

struct PaperLevels {
    uint8_t grayLevel = 0;  // in: mean of the paper pixels; may be replaced
    uint8_t absBlack = 0;   // out: black level
};

// Peaks, valleys, B[8] (second black level) and B[9] (threshold level) of the paper
// histogram of N pixels; `background` is the page's background level. Reads the
// engine's band margin and sensitivity.
void HistogramLevels(const LevelHistogram& H, uint32_t N, LevelList& A, LevelList& B, uint8_t background,
                     PaperLevels& levels);

}  // namespace orvel2
