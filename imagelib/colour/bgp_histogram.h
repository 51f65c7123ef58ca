// Histogram tools of the background module: the weighted blur and the peak analysis
// that the colour detection and the document threshold share.
#pragma once

#include <cstdint>

#include "imagelib/colour/bgp_module.h"

// Blurs bins 0..bins-1 of src into dst with the weight row of `size` (0 copies). The
// margin bins on both sides of src are cleared first; src may be dst. Bins at or below
// `floor` are copied unless smoothAll. -2 for size above 8 or a margin below the taps.
int32_t bgpGaussianBlur(int32_t* src, int32_t* dst, int32_t bins, int32_t margin, int32_t size, bool smoothAll,
                        int32_t floor);

struct BgpPeakQuery {
    int32_t peakMin, binMin, scoreMin, connectPercent;
    bool target = false;
    int32_t targetValue = 0;
    bool wantExtremes = false;
};

// Written only when at least one peak was scored, except the extremes (with
// wantExtremes), which are -1 and `bins` when there is none.
struct BgpPeakInfo {
    int32_t found = 0, peakCount = 0, connectedCount = 0;
    int32_t position = 0, leftWidth = 0, rightWidth = 0, valleySum = 0, connections = 0;
    int32_t hasSecond = 0, secondPosition = 0, secondRatio = 0;
    int32_t firstPeak = -1, lastPeak = 0;
};

// Turning points of the histogram, each peak scored by its area between its valleys;
// reports the best peak (or the target's) with its widths and the runner-up.
int32_t bgpGetCOIInfo(const int32_t* hist, int32_t bins, const BgpPeakQuery& query, BgpPeakInfo* info);
