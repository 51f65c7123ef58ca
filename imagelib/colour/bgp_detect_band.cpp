// bgpGetCOIInfo2D: a colour's range along one channel, read in a band of a 2-D
// histogram around its partner channel's value.
#include <algorithm>

#include "imagelib/colour/bgp_detect.h"

// Reduces a strip of the 2-D histogram to a blurred 1-D one and asks bgpGetCOIInfo for the peak
// belonging to value. The strip is cut off at the histogram's edges. When nothing is found the
// call still succeeds and sets only found, so callers must test it before reading the widths.
int32_t bgpGetCOIInfo2D(const BgpHist2D& hist, int32_t direction, int32_t value, int32_t partner,
                        int32_t halfWidth, int32_t blurSize, int32_t widthCap, int32_t peakMin, int32_t binMin,
                        int32_t scoreMin, BgpBandResult* out)
{
    if (!hist.counts || !out) return kBgpWrongParameters;
    BgpHist band{};
    int32_t* bins = band.bins();
    const int32_t from = std::max(partner - halfWidth, 0), to = std::min(partner + halfWidth, 255);
    for (int32_t i = 0; i < 256; ++i) {
        int64_t sum = 0;
        for (int32_t q = from; q <= to; ++q)
            sum += direction == 0 ? hist.counts[i * 256 + q] : hist.counts[q * 256 + i];
        bins[i] = int32_t(sum);
    }
    int32_t rc = bgpGaussianBlur(bins, bins, 256, 8, blurSize, true, 0);
    if (rc != kBgpSuccess) return rc;
    // The minima drop to 60 percent, rounded: 100 becomes 60.
    const int32_t a = int32_t(0.6f * float(peakMin) + 0.5f), b = int32_t(0.6f * float(binMin) + 0.5f),
                  s = int32_t(0.6f * float(scoreMin) + 0.5f);
    if (value < 0 || value > 255 || bins[value] < b) {
        out->found = 0;
        return kBgpSuccess;
    }
    BgpPeakQuery q{a, b, s, 15, true, value};
    BgpPeakInfo peak;
    rc = bgpGetCOIInfo(bins, 256, q, &peak);
    if (rc != kBgpSuccess) return rc;
    if (!peak.found) {
        out->found = 0;
        return kBgpSuccess;
    }
    out->found = 1;
    // Widths are converted from peak-based to value-based, then capped. Value 120 with a peak at
    // 110 and widths 15 and 20 gives left 25 and right 10.
    out->left = std::min((value - peak.position) + peak.leftWidth, widthCap);
    out->right = std::min((peak.position + peak.rightWidth) - value, widthCap);
    out->connections = peak.connections;
    return kBgpSuccess;
}
