// The shade test of a new colour against the earlier ones, and the table's final
// clean-up: groups too small to count go, near-neutral marks shared by groups go.
#include <algorithm>
#include <cstdlib>

#include "imagelib/colour/bgp_colour_search.h"

namespace {

// Decides whether a newly found colour is only another shade of an earlier one, and tidies the
// table once the colours are known. MergeTest adds the LCC histograms of two colours and looks at
// the peaks of the sum: one shared or connected peak speaks for one colour, separate peaks for
// two. Merged entries stay in the table but share a lColorIndex, and Finish uses that index to
// judge the area of a whole group.
struct Peaks {
    int32_t lum = 0, chromaConnected = 0, separated = 0, total = 0, connected = 0;
};

}  // namespace

// Entries 1 to r.m - 1 are tried, and the label in mask_ selects the pixels of each. A failing
// step returns its code and leaves *merged unset.
int32_t ColourSearch::MergeTest(const Round& r, int32_t pixels, bool* merged)
{
    BGPColorInfo& now = table_[r.m];
    BgpHist own[3];
    int32_t rc = bgpGetImageHistogram(lcc_, mask_, uint8_t(r.m), own, ch_, w_, h_, planeStride_, maskStride_,
                                      nullptr, true, 0);
    if (rc != kBgpSuccess) return rc;
    // For 1000 pixels these are 20 and 50.
    const int32_t floor = int32_t(0.02 * pixels), peakMin = int32_t(0.05 * pixels);
    const int32_t sizes[3] = {3, 2, 2};
    int32_t separationBest = 4, scoreBest = 6, candidate = 0;
    bool certain = false;
    for (int32_t j = 1; j < r.m; ++j) {
        const BGPColorInfo& p = table_[j];
        BgpHist both[3];
        rc = bgpGetImageHistogram(lcc_, mask_, uint8_t(j), both, ch_, w_, h_, planeStride_, maskStride_, nullptr,
                                  true, 0);
        Peaks k{};
        bool usable = rc == kBgpSuccess;
        for (int32_t c = 0; usable && c < ch_; ++c) {
            for (int32_t b = 0; b < 256; ++b) both[c].bins()[b] += own[c].bins()[b];
            rc = bgpGaussianBlur(both[c].bins(), both[c].bins(), 256, 8, sizes[c], false, floor);
            BgpPeakInfo info;
            if (rc == kBgpSuccess) rc = bgpGetCOIInfo(both[c].bins(), 256, {peakMin, floor, s_.colourMin, 15}, &info);
            usable = rc == kBgpSuccess && info.found;
            if (!usable) break;
            if (c == 0) {
                // The lightness ranges meet if the gap is no more than limit. With limit 5, a
                // darker range ending at 96 meets one starting at 100, since 95 <= 96.
                const int32_t limit = s_.lccLimit[0];
                const bool meet = p.LCC[0] < now.LCC[0] ? now.lLCCRangeL[0] - limit <= p.lLCCRangeH[0]
                                                        : p.lLCCRangeL[0] <= limit + now.lLCCRangeH[0];
                k.lum = info.connections >= 1 ? (meet ? 1 : -1) : (info.peakCount > 1 ? -1 : 0);
            } else {
                k.chromaConnected += info.connectedCount;
                // Three peaks have two joints; if one is connected, one counts as separated.
                k.separated += info.peakCount - 1 - info.connectedCount;
            }
            k.total += info.peakCount;
            k.connected += info.connectedCount;
        }
        if (rc != kBgpSuccess) return rc;
        if (!usable) continue;
        const int32_t dq = std::abs(p.lC1C2Ratio - now.lC1C2Ratio);
        if (k.separated + k.total - k.connected > ch_ + 1) {
            // Many peaks: only two grays of neighbouring lightness are one colour.
            if (k.lum > 0 && k.total - k.lum - ch_ < 2 && p.lFeatureType == 2 && now.lFeatureType == 2 &&
                now.lLCCRangeL[0] - s_.cap <= p.LCC[0] && p.LCC[0] <= s_.cap + now.lLCCRangeH[0] &&
                std::abs(p.LCC[0] - now.LCC[0]) <= 48)
                candidate = j, certain = false;
            continue;
        }
        // Counts the peaks beyond one per channel, with separated ones counted twice. Zero means
        // that each channel shows a single common peak.
        const int32_t s = k.separated + k.total - ch_;
        if (s > separationBest) {
            if (s < scoreBest && k.separated == 0 && dq <= s_.ratioTolerance)
                candidate = j, certain = true, scoreBest = s;
        } else if (k.chromaConnected < 1) {
            if (k.lum != -1) candidate = j, certain = false, separationBest = s;
        } else if ((dq <= s_.ratioTolerance && p.lFeatureType == now.lFeatureType) ||
                   (k.separated == 0 && k.lum != 0 && p.LCC[0] > 227 && now.LCC[0] > 227)) {
            candidate = j, scoreBest = s, certain = k.lum > 0;
        }
    }
    bool merge = candidate > 0 && (certain || separationBest < 2);
    // A doubtful candidate must also touch the new colour. With 1000 pixels, a boundary of 100 and
    // 40 of it adjacent, 0.4 and 0.1 pass both limits.
    if (candidate > 0 && !merge) {
        int32_t adjacent = 0, boundary = 0;
        rc = bgpColorMergeAreaRatio(r.m, 1, &candidate, mask_, w_, h_, maskStride_, &adjacent, &boundary);
        if (rc != kBgpSuccess) return rc;
        merge = boundary > 0 && float(adjacent) / float(boundary) >= 0.35f &&
                float(boundary) / float(pixels) >= 0.08f;
    }
    if (merge) {
        const BGPColorInfo& into = table_[candidate];
        // Taking the candidate's lColorIndex, not its position, keeps a chain of merges in one
        // group.
        now.lColorIndex = into.lColorIndex;
        now.R = into.R, now.G = into.G, now.B = into.B;
        ++merges_;
    }
    *merged = merge;
    return kBgpSuccess;
}

void ColourSearch::Finish()
{
    // Areas are summed by group first, so a small shade survives if its group is large enough.
    int32_t area[256] = {};
    for (int32_t i = 1; i <= count_; ++i) area[table_[i].lColorIndex & 255] += table_[i].lRegionSizeRatio;
    int32_t kept = 0;
    for (int32_t i = 1; i <= count_; ++i)
        if (area[table_[i].lColorIndex & 255] >= s_.groupMin) table_[++kept] = table_[i];
    count_ = kept;
    int32_t neutralGroups = 0;
    // Only group leaders, whose two indexes agree, are counted. With two or more neutral leaders
    // no entry keeps the mark.
    for (int32_t i = 1; i <= count_; ++i)
        neutralGroups += table_[i].lIndex == table_[i].lColorIndex && table_[i].lFeatureType == 2;
    if (neutralGroups > 1)
        for (int32_t i = 1; i <= count_; ++i)
            if (table_[i].lFeatureType == 2) table_[i].lFeatureType = 0;
}
