// The state of one bgpColorDetect call: the unassigned pixels' histograms, the work mask,
// the 2-D histograms and the colour table as it grows.
#pragma once

#include <vector>

#include "imagelib/colour/bgp_detect.h"

// Carries what the rounds of one search share, so that each step can build on the labels and table
// entries left by earlier ones. A Round holds what belongs to a single new colour, numbered m,
// which is also its label in mask_ and its place in table_. MergeTest compares that colour with
// the earlier entries, and Finish compacts the table.
class ColourSearch {
public:
    ColourSearch(const BgpPlaneSet& rgb, const BgpPlaneSet& lcc, uint8_t* mask, int32_t channels, int32_t width,
                 int32_t height, int32_t planeStride, int32_t maskStride, const BgpDetectSettings& s,
                 BGPColorInfo* table, int32_t foreground);
    int32_t Run(int32_t* count);
    int32_t remaining() const { return remaining_; }

private:
    static constexpr int32_t kEnd = 0;  // a round that ends the search without failing

    struct AltPeak {
        int32_t channel = -1, position = 0, rangeL = 0, rangeH = 0, closeness = 0;
    };
    struct Round {
        int32_t m = 0;
        BGPTargetRange rgb{}, lcc{};
        bool useLcc = false, connected = false;
        int32_t fallback = -1, bestPeakCount = 0, passConnections = 0;
        AltPeak slot[2];
    };

    int32_t Prepare();
    int32_t ChooseChannel(Round& r);
    int32_t CoarseSelection(Round& r);
    int32_t RefineLcc(Round& r, const int32_t* lccSizes);
    void RangeFromWidths(int32_t k, const BgpPeakInfo& p, int32_t* lo, int32_t* hi) const;
    int32_t CheckBands(Round& r);
    void Record(Round& r, int32_t pixels);
    int32_t MergeTest(const Round& r, int32_t pixels, bool* merged);
    void Finish();

    BgpPlaneSet rgb_, lcc_;
    uint8_t* mask_;
    int32_t ch_, w_, h_, planeStride_, maskStride_;
    // Held by reference, and the mask and table by pointer, so the caller's objects must outlive
    // the search.
    const BgpDetectSettings& s_;
    BGPColorInfo* table_;
    int32_t total_, remaining_, count_ = 0, merges_ = 0;
    int32_t peakMin_ = 0, binMin_ = 0, fiveInches_ = 0, remainingFloor_ = 0, floorStep_ = 0, chromaT_ = 0;
    int32_t stopMargin_ = 0, marginExtra_ = 0;
    // The starting values lie just outside the 256 bins, so no real bin equals them.
    int32_t firstPeak_[3] = {-1, -1, -1}, lastPeak_[3] = {256, 256, 256};
    std::vector<uint8_t> workBlock_;
    uint8_t* work_ = nullptr;
    std::vector<int32_t> hist2d_;
    BgpHist rgbHist_[3], lccHist_[3];
};
