// bgpColorDetect: colours of interest one at a time. Each round takes the strongest peak
// of the histograms of the unassigned pixels, turns it into a box, refines the box in
// LCC (one- and two-dimensional), labels its pixels and tests whether the colour is a
// shade of an earlier one.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagelib/colour/bgp_colour_search.h"

namespace {

// Splits the foreground of a page into colours by relabelling a mask. Pixels at 255 are
// unassigned; a found colour writes its number over them, so the next histograms no longer count
// them. bgpColorDetect checks the arguments and starts Run, which passes one Round through
// ChooseChannel, CoarseSelection, RefineLcc and CheckBands, then marks, records and merge-tests
// the colour. The order is fixed, as the steps share the box and the histograms, and RefineLcc
// overwrites the LCC histograms that ChooseChannel needs. A step that returns kEnd ends the search
// without an error.
#define DETECT_LOG(level, format, ...) \
    MDBG(level, "BGPDetection", "", "[%s:%d] %s " format, VELTRO_HERE, ##__VA_ARGS__)

// Distance from the neutral 128 in percent, the same on both sides: 160 gives 125 - 100 = 25 and
// 96 gives 100 - 75 = 25.
int32_t Deviation(int32_t c) { return c * 100 >= 12800 ? ((c * 100) >> 7) - 100 : 100 - (c * 100) / 128; }

}  // namespace

ColourSearch::ColourSearch(const BgpPlaneSet& rgb, const BgpPlaneSet& lcc, uint8_t* mask, int32_t channels,
                           int32_t width, int32_t height, int32_t planeStride, int32_t maskStride,
                           const BgpDetectSettings& s, BGPColorInfo* table, int32_t foreground)
    : rgb_(rgb), lcc_(lcc), mask_(mask), ch_(channels), w_(width), h_(height), planeStride_(planeStride),
      maskStride_(maskStride), s_(s), table_(table), total_(foreground), remaining_(foreground)
{
    // The limits below are pixel counts that scale with the resolution squared. At res 300 the
    // area is 90000, so fiveInches_ is 450000, remainingFloor_ 135000 and floorStep_ 180000.
    const double area = double(s.res) * s.res;
    peakMin_ = int32_t(s.peakFraction * area + 0.5);
    binMin_ = int32_t(s.binFraction * area + 0.5);
    fiveInches_ = int32_t(5 * area + 0.5);
    remainingFloor_ = int32_t(1.5 * area + 0.5);
    floorStep_ = int32_t(2 * area + 0.5);
    chromaT_ = (s.chromaN + s.chromaO) / 2;
    // Both margins are percentages of the foreground, used by the last stop test in Run.
    stopMargin_ = s.groupMin > 5 ? 10 : 5;
    marginExtra_ = s.groupMin > 5 ? 10 : 0;
}

int32_t ColourSearch::Prepare()
{
    workBlock_.assign(size_t(h_ + 16) * maskStride_, 0);
    // work_ points into workBlock_, eight rows and eight bytes from its start, so the block must
    // not be resized while work_ is in use.
    work_ = workBlock_.data() + 8 * int64_t(maskStride_) + 8;
    // Two 256 by 256 tables lie back to back: C1 rows by L columns, then C2 rows by C1 columns. C1
    // = 130 with L = 90 counts in entry 33370. One-channel pages leave the second table at zero.
    hist2d_.assign(size_t(2) * 256 * 256, 0);
    for (int32_t y = 0; y < h_; ++y)
        for (int32_t x = 0; x < w_; ++x) {
            if (mask_[int64_t(y) * maskStride_ + x] != 255) continue;
            const int64_t at = int64_t(y) * planeStride_ + x;
            const int32_t l = lcc_.plane[0][at], c1 = lcc_.plane[1][at], c2 = lcc_.plane[2][at];
            ++hist2d_[size_t(c1) * 256 + l];
            if (ch_ == 3) ++hist2d_[65536 + size_t(c2) * 256 + c1];
        }
    return kBgpSuccess;
}

// Channel choice: per channel the RGB and the LCC peak compete; the last winner's box
// selects the coarse candidates.
int32_t ColourSearch::ChooseChannel(Round& r)
{
    int32_t rgbValley[3] = {0, 0, 0};
    int32_t bestValley = 0, bestSeparation = 0, rgbFloor = s_.connectionCap, lccFloor = s_.connectionCap;
    bool lccWins = false;
    r.rgb.sel = r.lcc.sel = ch_ == 3 ? 3 : 0;
    // A candidate needs a peak at least as high as the best so far, and must also stand out more
    // from its connected count or have no larger a valley sum. Equal values pass, so on a tie the
    // later candidate wins.
    const auto wins = [&](const BgpPeakInfo& p) {
        return p.peakCount >= r.bestPeakCount &&
               (p.peakCount - p.connectedCount > bestSeparation || p.valleySum <= bestValley);
    };
    const auto take = [&](const BgpPeakInfo& p) {
        r.bestPeakCount = p.peakCount;
        bestSeparation = p.peakCount - p.connectedCount;
        bestValley = p.valleySum;
    };
    for (int32_t k = 0; k < ch_; ++k) {
        BgpPeakInfo p;
        int32_t rc = bgpGetCOIInfo(rgbHist_[k].bins(), 256, {peakMin_, binMin_, s_.colourMin, 15}, &p);
        if (rc != kBgpSuccess) return rc;
        // One channel without a peak is enough to end the whole search.
        if (!p.found || p.peakCount == 0) return kEnd;
        r.rgb.value[k] = p.position;
        r.rgb.rangeL[k] = std::min(p.leftWidth, s_.rgbLimit);
        r.rgb.rangeH[k] = std::min(p.rightWidth, s_.rgbLimit);
        r.rgb.sel = k;
        if (wins(p)) take(p), lccWins = false, rgbFloor = std::min(p.connectedCount, rgbFloor);
        rgbValley[k] = p.valleySum;

        BgpPeakQuery q{peakMin_, binMin_, s_.colourMin, 15};
        // The outermost peaks are taken in the first round only and kept for the whole search;
        // RangeFromWidths compares later peaks with them.
        q.wantExtremes = r.m == 1;
        BgpPeakInfo c;
        rc = bgpGetCOIInfo(lccHist_[k].bins(), 256, q, &c);
        if (rc != kBgpSuccess) return rc;
        if (q.wantExtremes) firstPeak_[k] = c.firstPeak, lastPeak_[k] = c.lastPeak;
        if (!c.found || c.peakCount == 0) return kEnd;
        r.lcc.value[k] = c.position;
        r.lcc.rangeL[k] = std::min(c.leftWidth, s_.lccLimit[k]);
        r.lcc.rangeH[k] = std::min(c.rightWidth, s_.lccLimit[k]);
        r.lcc.sel = k;
        if (wins(c)) take(c), lccWins = true, lccFloor = std::min(c.connectedCount, lccFloor);
    }
    r.useLcc = lccWins;
    r.fallback = -1;
    if (lccWins) {
        r.passConnections = std::max(lccFloor, 0);
    } else {
        r.passConnections = std::max(rgbFloor, 0);
        bool even = true;
        for (int32_t k = 0; k < 3; ++k) even = even && rgbValley[k] >= bestValley * 60 / 100;
        // When all three RGB valleys reach 60 percent of the best one, for example 30 against 50,
        // selection 3 is tried first. The earlier selection is kept in fallback for the second
        // attempt in CoarseSelection.
        if (even) r.fallback = r.rgb.sel, r.rgb.sel = 3;
    }
    // Neutral chroma lets Record convert a one-channel colour to RGB like the others.
    if (ch_ == 1) r.lcc.value[1] = r.lcc.value[2] = 128;
    DETECT_LOG(5, "C-2.Get COI Info: IsRGB=%d, MaxCount=%d\n", int(!lccWins), r.bestPeakCount);
    return kBgpSuccess;
}

int32_t ColourSearch::CoarseSelection(Round& r)
{
    // Marks of the previous round have to go, because RefineLcc builds its histograms from the
    // pixels marked 254 in this plane.
    std::fill(workBlock_.begin(), workBlock_.end(), 0);
    BGPTargetRange& box = r.useLcc ? r.lcc : r.rgb;
    const BgpPlaneSet& planes = r.useLcc ? lcc_ : rgb_;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int32_t marked = 0;
        const int32_t rc = bgpMarkTargetColor(true, planes, mask_, work_, 255, box, 254, w_, h_, planeStride_,
                                              maskStride_, maskStride_, s_.colourMin, &marked);
        if (rc != kBgpSuccess) return rc;
        if (marked > 0) return kBgpSuccess;
        if (r.fallback < 0) return kEnd;
        // The first attempt marked nothing, so the plane is still empty and needs no second
        // clearing. Clearing fallback below leaves no third choice.
        box.sel = r.fallback;
        r.fallback = -1;
    }
    return kEnd;
}

void ColourSearch::RangeFromWidths(int32_t k, const BgpPeakInfo& p, int32_t* lo, int32_t* hi) const
{
    *lo = std::min(p.leftWidth, s_.cap) * s_.rangeScale / 100;
    *hi = std::min(p.rightWidth, s_.cap) * s_.rangeScale / 100;
    // A peak at or beyond the first round's outermost ones gets a further cap on its outer side,
    // neither scaled nor limited. With cap 10, scale 100 and a left width of 6, lo becomes 16.
    if (p.position <= firstPeak_[k]) *lo += s_.cap;
    if (lastPeak_[k] <= p.position) *hi += s_.cap;
}

// The LCC box from the coarse candidates' histograms; second peaks are kept as
// fall-backs for the 2-D check.
int32_t ColourSearch::RefineLcc(Round& r, const int32_t* lccSizes)
{
    int32_t rc = bgpGetImageHistogram(lcc_, work_, 254, lccHist_, ch_, w_, h_, planeStride_, maskStride_, lccSizes,
                                      true, 0);
    if (rc != kBgpSuccess) return rc;
    r.lcc.sel = ch_ == 3 ? 3 : 0;
    // Channel -1 marks an empty slot, both here and in CheckBands.
    r.slot[0].channel = r.slot[1].channel = -1;
    for (int32_t k = 0; k < ch_; ++k) {
        BgpPeakInfo p;
        rc = bgpGetCOIInfo(lccHist_[k].bins(), 256, {peakMin_, binMin_, s_.colourMin, 15}, &p);
        if (rc != kBgpSuccess) return rc;
        if (!p.found || p.peakCount == 0) return kEnd;
        r.lcc.value[k] = p.position;
        RangeFromWidths(k, p, &r.lcc.rangeL[k], &r.lcc.rangeH[k]);
        DETECT_LOG(5, "C-5.Get COI Info: LCC - Value=%d, RangeL=%d, RangeH=%d\n", r.lcc.value[k], r.lcc.rangeL[k],
                   r.lcc.rangeH[k]);
        if (!p.hasSecond) continue;
        const AltPeak cand{k, p.secondPosition, 0, 0, std::abs(100 - p.secondRatio)};
        if (r.slot[0].channel < 0) {
            r.slot[0] = cand;
        } else if (cand.closeness <= r.slot[0].closeness) {
            r.slot[1] = r.slot[0];
            r.slot[0] = cand;
        } else if (r.slot[1].channel < 0) {
            r.slot[1] = cand;
        }
    }
    if (ch_ != 3) return kBgpSuccess;
    for (AltPeak& a : r.slot) {
        if (a.channel < 0) continue;
        BgpPeakQuery q{peakMin_, binMin_, s_.colourMin, 15, true, a.position};
        BgpPeakInfo p;
        rc = bgpGetCOIInfo(lccHist_[a.channel].bins(), 256, q, &p);
        if (rc != kBgpSuccess) return rc;
        // A second peak that cannot be measured again empties its slot, so CheckBands will not use
        // it.
        if (!p.found || p.peakCount == 0) {
            a.channel = -1;
            continue;
        }
        a.position = p.position;
        RangeFromWidths(a.channel, p, &a.rangeL, &a.rangeH);
    }
    return kBgpSuccess;
}

// Each LCC channel's range is read again in a band of the 2-D histograms; a channel
// whose band shows no colour there takes a second peak instead and the check restarts.
int32_t ColourSearch::CheckBands(Round& r)
{
    // L is checked against C1 in the first table. C1 is checked against C2 in the second, and C2
    // against C1 in the same table with the other direction.
    static constexpr struct {
        int32_t partner, pair, direction, blur;
    } kSteps[3] = {{1, 0, 1, 5}, {2, 1, 1, 2}, {1, 1, 0, 2}};
    int32_t chroma = 0;
    for (int32_t k = 0; k < ch_; ++k) {
        const auto& st = kSteps[k];
        const BgpHist2D pair{hist2d_.data() + size_t(st.pair) * 65536};
        BgpBandResult band{};
        // The narrow band is tried first, and the wider one only if that shows no colour.
        for (int32_t half = 1; half <= 2 && !band.found; ++half) {
            const int32_t rc = bgpGetCOIInfo2D(pair, st.direction, r.lcc.value[k], r.lcc.value[st.partner], half,
                                               st.blur, s_.lccLimit[k], peakMin_, binMin_, s_.colourMin, &band);
            if (rc != kBgpSuccess) return rc;
        }
        if (band.found) {
            r.lcc.rangeL[k] = band.left * s_.rangeScale / 100;
            r.lcc.rangeH[k] = band.right * s_.rangeScale / 100;
            if (k > 0 && band.connections > 0) ++chroma;
            continue;
        }
        for (AltPeak& a : r.slot) {
            // A slot fits if it belongs to the channel under test or to its partner, since either
            // may have placed the band wrongly. If none fits, the channel keeps its
            // one-dimensional range and the loop goes on.
            if (a.channel < 0 || (a.channel != k && a.channel != st.partner)) continue;
            r.lcc.value[a.channel] = a.position;
            r.lcc.rangeL[a.channel] = a.rangeL;
            r.lcc.rangeH[a.channel] = a.rangeH;
            a.channel = -1;
            chroma = 0;
            // The loop's increment brings k back to 0, so all channels are checked against the new
            // value. A used slot is emptied, which limits the restarts to two.
            k = -1;
            break;
        }
    }
    // True only when the C1 band and the C2 band both showed connections; Record then withholds
    // feature type 1.
    r.connected = chroma > 1;
    return kBgpSuccess;
}

void ColourSearch::Record(Round& r, int32_t pixels)
{
    // Entries start at 1. Run can record one colour beyond the limit before it stops, so the table
    // needs an entry at index maxColorCount + 1.
    BGPColorInfo& c = table_[r.m];
    c = BGPColorInfo{};
    c.valid = 1;
    c.lIndex = c.lColorIndex = r.m;
    // The share is a percentage of the whole foreground, not of what remains. The 64-bit product
    // keeps large pages from overflowing.
    c.lRegionSizeRatio = total_ == 0 ? 9999 : int32_t(int64_t(pixels) * 100 / total_);
    for (int k = 0; k < 3; ++k) {
        c.LCC[k] = r.lcc.value[k];
        // The stored range is absolute, at least the minimum half-width, and its upper end is
        // exclusive. Value 128 with range 5 and minimum 8 gives 120 to 137.
        c.lLCCRangeL[k] = std::max(0, r.lcc.value[k] - std::max(r.lcc.rangeL[k], s_.lccMinHalf[k]));
        c.lLCCRangeH[k] = std::min(256, r.lcc.value[k] + std::max(r.lcc.rangeH[k], s_.lccMinHalf[k]) + 1);
    }
    bgpLCCToRGB(c.LCC[0], c.LCC[1], c.LCC[2], &c.R, &c.G, &c.B);
    c.R = std::clamp(c.R, 0, 255), c.G = std::clamp(c.G, 0, 255), c.B = std::clamp(c.B, 0, 255);
    c.lC1C2Ratio = c.LCC[2] == 0 ? 9999 : c.LCC[1] * 100 / c.LCC[2];
    // C1 = 160 and C2 = 112 give d1 = 25, d2 = 13 and a ratio of 142, so dr = 42. With chromaN 20
    // and chromaO 10 the threshold is 15, and an unconnected colour gets type 1. Type 2 needs both
    // deviations below the threshold and dr within chromaO; the rest get 0.
    const int32_t d1 = Deviation(c.LCC[1]), d2 = Deviation(c.LCC[2]), dr = std::abs(c.lC1C2Ratio - 100);
    if (!r.connected && (((d1 >= chromaT_ || d2 >= chromaT_) && dr >= s_.chromaN) || (d1 >= s_.chromaN && d2 >= s_.chromaN)))
        c.lFeatureType = 1;
    else if (d1 < chromaT_ && d2 < chromaT_ && dr <= s_.chromaO)
        c.lFeatureType = 2;
    else
        c.lFeatureType = 0;
}

int32_t ColourSearch::Run(int32_t* count)
{
    int32_t rc = Prepare();
    if (rc != kBgpSuccess) return rc;
    bool floorRaised = false;
    for (;;) {
        Round r;
        r.m = count_ + 1;
        // The sizes grow by one when little foreground remains and by one more from the fourth
        // colour on, so the LCC sizes go from 4, 3, 3 up to 6, 5, 5.
        const int32_t z = (remaining_ < fiveInches_ ? 1 : 0) + (count_ >= 3 ? 1 : 0);
        const int32_t rgbSizes[3] = {z + 4, z + 4, z + 4}, lccSizes[3] = {z + 4, z + 3, z + 3};
        // The flag keeps the floor from rising twice should another round also begin with two
        // colours.
        if (count_ == 2 && !floorRaised) remainingFloor_ += floorStep_, floorRaised = true;
        rc = bgpGetImageHistogram(rgb_, mask_, 255, rgbHist_, ch_, w_, h_, planeStride_, maskStride_, rgbSizes, true, 0);
        if (rc == kBgpSuccess)
            rc = bgpGetImageHistogram(lcc_, mask_, 255, lccHist_, ch_, w_, h_, planeStride_, maskStride_, lccSizes,
                                      true, 0);
        if (rc == kBgpSuccess) rc = ChooseChannel(r);
        if (rc == kBgpSuccess) rc = CoarseSelection(r);
        if (rc == kBgpSuccess) rc = RefineLcc(r, lccSizes);
        if (rc == kBgpSuccess) rc = CheckBands(r);
        int32_t pixels = 0;
        if (rc == kBgpSuccess)
            rc = bgpMarkTargetColor(false, lcc_, mask_, mask_, 255, r.lcc, uint8_t(r.m), w_, h_, planeStride_,
                                    maskStride_, maskStride_, s_.colourMin, &pixels);
        // A refined box that catches no pixel ends the search before anything is recorded.
        if (rc == kBgpSuccess && pixels == 0) rc = kEnd;
        if (rc != kBgpSuccess) break;
        Record(r, pixels);
        const int32_t remainingBefore = remaining_;
        remaining_ -= pixels;
        ++count_;
        bool merged = false;
        if (r.m > 1) {
            rc = MergeTest(r, pixels, &merged);
            if (rc != kBgpSuccess) break;
        }
        // A colour over the limit that did not merge is taken back: its pixels return to 255, and
        // the remaining count and the colour count go back to their values before the round.
        if (!merged && r.m > s_.maxColorCount && count_ >= 2) {
            rc = bgpMaskFillValue(mask_, mask_, w_, h_, maskStride_, maskStride_, uint8_t(r.m), 255);
            remaining_ = remainingBefore;
            --count_;
            break;
        }
        const int32_t extra = r.passConnections >= s_.connectionThreshold ? marginExtra_ : 0;
        // The search stops when the peak does not rise above its connections, the merge limit is
        // reached, the colour limit is passed or too little is left. The last needs both tests: at
        // res 300, 40000 of 1000000 pixels is under the floor of 135000, and its 4 percent is
        // under a margin of 5.
        if (r.bestPeakCount - r.passConnections < 1 || (merges_ > 0 && r.m - merges_ >= s_.mergeLimit) ||
            r.m > s_.maxColorCount ||
            (remaining_ < remainingFloor_ && total_ != 0 &&
             int64_t(remaining_) * 100 / total_ < stopMargin_ + extra))
            break;
    }
    // kEnd is the normal way out and the colours found so far stand; real error codes pass through
    // and skip Finish.
    if (rc == kEnd) rc = kBgpSuccess;
    if (rc == kBgpSuccess && count_ >= 2) Finish();
    *count = count_;
    return rc;
}

int32_t bgpColorDetect(const BgpPlaneSet& rgb, const BgpPlaneSet& lcc, uint8_t* mask, int32_t channels,
                       int32_t width, int32_t height, int32_t planeStride, int32_t maskStride,
                       const BgpDetectSettings& s, int32_t* count, BGPColorInfo* table, int32_t* foreground)
{
    DETECT_LOG(4, "In\n");
    // A minimum below 1 switches detection off. This comes before the argument check, so it
    // succeeds even with null planes and leaves the mask and the foreground count as they were.
    if (s.colourMin < 1) {
        DETECT_LOG(4, "No detected color!!\n");
        if (count) *count = 0;
        return kBgpSuccess;
    }
    const auto complete = [](const BgpPlaneSet& p) { return p.plane[0] && p.plane[1] && p.plane[2]; };
    if (!complete(rgb) || !complete(lcc) || !mask || !count || !table || !foreground ||
        (channels != 1 && channels != 3) || width < 1 || height < 1 || planeStride < 1 || maskStride < 1 ||
        s.rangeScale < 1) {
        DETECT_LOG(1, "Error!! Wrong parameters.\n");
        // The count is cleared so that a caller does not read an old number after a failure.
        if (count) *count = 0;
        return kBgpWrongParameters;
    }
    // foreground works both ways: it brings in the number of foreground pixels and returns those
    // left unassigned, also when Run fails. The mask is relabelled in place.
    ColourSearch search(rgb, lcc, mask, channels, width, height, planeStride, maskStride, s, table, *foreground);
    const int32_t rc = search.Run(count);
    *foreground = search.remaining();
    DETECT_LOG(4, "MSGOut: %d\n", rc);
    return rc;
}
