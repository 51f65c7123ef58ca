// bgpGetCOIInfo: the peak analysis of a histogram. Peaks and valleys are found from the
// slopes, each peak is scored by its area between its valleys (extended where a valley
// still stands high), and the best, the runner-up or a target peak is reported.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "imagelib/colour/bgp_histogram.h"

namespace {

// Finds the peaks of a histogram and reports one of them with its widths, valleys and standing
// among the others. Slopes holds the differences between neighbouring bins, TurnList reads them in
// its constructor and leaves a list of valleys and peaks, and bgpGetCOIInfo scores each peak from
// the turn before it to the turn after it. The list holds no two peaks in a row, though two
// valleys may follow each other.
struct Turn {
    bool peak;
    int32_t pos;
};

class Slopes {
public:
    Slopes(const int32_t* h, int32_t n) : d_(size_t(n) + 3, 0)
    {
        // d_[i + 1] holds D[i] for i = -1 .. n + 1; D two bins past the end is 0.
        for (int32_t i = 1; i < n; ++i) d_[size_t(i) + 1] = int64_t(h[i]) - h[i - 1];
        // The ends repeat their neighbour so that the tests may look two bins ahead: h = {0, 5, 9}
        // gives D[0] = D[1] = 5, D[3] = D[2] = 4 and D[4] = 0. A rise up to the last bin thus
        // shows no fall there, and CloseRisingEnd has to add that peak.
        d_[0] = d_[1] = n > 1 ? d_[2] : 0;
        d_[size_t(n) + 1] = n > 1 ? d_[size_t(n)] : 0;
    }
    int64_t operator[](int32_t i) const { return d_[size_t(i) + 1]; }

private:
    std::vector<int64_t> d_;
};

class TurnList {
public:
    // The list keeps the histogram pointer and a reference to the query, so both must outlive it.
    TurnList(const int32_t* h, int32_t n, const BgpPeakQuery& q) : h_(h), n_(n), q_(q), d_(h, n) { Build(); }
    const std::vector<Turn>& turns() const { return turns_; }

private:
    bool Tested(int32_t k) const { return h_[k] >= q_.binMin && (d_[k] != 0 || d_[k + 1] != 0); }
    bool Peak(int32_t k) const
    {
        // Both bins of a flat top pass: in 3, 7, 7, 2 with peakMin at most 7, bins 1 and 2 each
        // see the fall within two steps. ValleyBefore then merges them.
        return h_[k] >= q_.peakMin && d_[k] >= 0 && (d_[k + 1] < 0 || (d_[k + 1] == 0 && d_[k + 2] < 0));
    }
    bool Rise(int32_t k) const { return d_[k] <= 0 && (d_[k + 1] > 0 || (d_[k + 1] == 0 && d_[k + 2] > 0)); }
    // The peak moves one bin on when the rise into it is at least as steep as the fall after it: a
    // rise of 6 and a fall of 2 give k + 1, the reverse gives k.
    int32_t Placed(int32_t k) const { return k < n_ - 1 && std::llabs(d_[k]) >= std::llabs(d_[k + 1]) ? k + 1 : k; }
    int32_t FirstAboveBinMin(int32_t from, int32_t to, int32_t none) const
    {
        for (int32_t l = from; l <= to; ++l)
            if (h_[l] >= q_.binMin) return l;
        return none;
    }
    // The first bin between two peaks where the slope turns upwards, or -1.
    int32_t ValleyBetween(int32_t from, int32_t to) const
    {
        for (int32_t l = from; l <= to; ++l)
            if (d_[l] <= 0 && d_[l + 1] > 0) return l;
        return -1;
    }
    // After a peak: a valley where the slope turns up before `at` (true), or the peak
    // moves halfway towards `at` (false).
    bool ValleyBefore(int32_t at)
    {
        const int32_t p = turns_.back().pos;
        const int32_t l = ValleyBetween(p + 1, at - 1);
        // Without a valley between them the two peaks count as one: 40 and 44 become a single peak
        // at 42, and the caller adds nothing.
        if (l < 0) {
            turns_.back().pos = (p + at) / 2;
            return false;
        }
        turns_.push_back({false, l});
        return true;
    }
    void AddPeak(int32_t k)
    {
        if (turns_.empty() || !turns_.back().peak || ValleyBefore(k)) turns_.push_back({true, k});
    }
    void Build()
    {
        int32_t k = 1;
        for (; k < n_; ++k) {
            if (!Tested(k)) continue;
            if (Peak(k)) {
                const int32_t at = Placed(k);
                // The first peak needs a left valley for its score, so one is placed before it
                // even if the slope showed none.
                turns_.push_back({false, FirstAboveBinMin(0, at - 1, 0)});
                turns_.push_back({true, at});
                break;
            }
            if (Rise(k)) {
                turns_.push_back({false, k});
                break;
            }
        }
        for (++k; k < n_; ++k) {
            if (!Tested(k)) continue;
            if (Peak(k))
                AddPeak(Placed(k));
            else if (Rise(k))
                turns_.push_back({false, k});
        }
        CloseRisingEnd();
        if (!turns_.empty() && turns_.back().peak)
            for (int32_t l = turns_.back().pos + 1;; ++l)
                if (l >= n_ - 1 || h_[l] < q_.binMin) {
                    // A peak on the last bin starts this walk at l = n, which the minimum brings
                    // back to n - 1. Its valley is then the peak bin itself and its right distance
                    // is 0.
                    turns_.push_back({false, std::min(l, n_ - 1)});
                    break;
                }
    }
    // A histogram still rising at its last bin has a peak there.
    void CloseRisingEnd()
    {
        const int32_t last = n_ - 1;
        if (n_ < 2 || h_[last] < q_.peakMin || d_[last - 1] < 1 || d_[last] < 1) return;
        if (turns_.empty()) {
            turns_.push_back({false, FirstAboveBinMin(0, last - 1, 0)});
        } else if (!turns_.back().peak) {
            const int32_t r = turns_.back().pos;
            // The new peak takes this second valley as its left edge instead of r, which keeps low
            // bins right after r out of its area.
            turns_.push_back({false, FirstAboveBinMin(r + 1, last - 1, r + 1)});
        } else if (!ValleyBefore(last)) {
            return;
        }
        turns_.push_back({true, last});
    }

    const int32_t* h_;
    int32_t n_;
    const BgpPeakQuery& q_;
    Slopes d_;
    std::vector<Turn> turns_;
};

struct Scored {
    int64_t score = 0;
    int32_t position = 0, left = 0, right = 0, valleySum = 0, connections = 0;
};

// How far a valley that still stands high reaches beyond its bin.
int64_t Extension(int64_t hv, int64_t hp, int64_t dist, int32_t binMin)
{
    // With binMin at most 60, hv = 40, hp = 100 and dist = 6 reach 40 * 6 / 60 = 4 bins. The test
    // for less than 1 keeps the division away from zero even if binMin is 0.
    const int64_t diff = std::llabs(hp - hv);
    if (diff < binMin || diff < 1) return 0;
    return std::max<int64_t>(0, hv * dist / diff);
}

}  // namespace

int32_t bgpGetCOIInfo(const int32_t* hist, int32_t bins, const BgpPeakQuery& q, BgpPeakInfo* info)
{
    BGP_LOG(0x80000005, "In\n");
    if (!hist || !info || bins < 1) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    if (q.wantExtremes) info->firstPeak = -1, info->lastPeak = bins;
    const TurnList list(hist, bins, q);
    const std::vector<Turn>& t = list.turns();

    std::vector<size_t> peaks;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].peak && i > 0 && i + 1 < t.size()) peaks.push_back(i);
    // No peak is still a success, but found and the other result fields keep what the caller put
    // there.
    if (peaks.empty()) return kBgpSuccess;

    Scored best, second, target;
    best.score = second.score = q.scoreMin;
    int32_t atLeastMin = 0, connectedCount = 0;
    bool haveTarget = false, prevConnected = false;
    for (size_t k = 0; k < peaks.size(); ++k) {
        const size_t i = peaks[k];
        const int32_t p = t[i].pos, l = t[i - 1].pos, r = t[i + 1].pos;
        const int64_t hp = hist[p], hl = hist[l], hr = hist[r];
        int64_t el = Extension(hl, hp, p - l, q.binMin), er = Extension(hr, hp, r - p, q.binMin);
        // An extension ends at most halfway from the valley to the neighbouring peak: a valley at
        // 60 and a previous peak at 40 allow 10 bins.
        if (k > 0) el = std::min<int64_t>(el, (l - t[peaks[k - 1]].pos) / 2);
        if (k + 1 < peaks.size()) er = std::min<int64_t>(er, (t[peaks[k + 1]].pos - r) / 2);
        int64_t score = ((el * hl) >> 2) + ((hr * er) >> 2);
        // Both valley bins are included, so a valley shared by two peaks counts in both scores.
        for (int32_t b = l; b <= r; ++b) score += hist[b];
        const int64_t share = hp == 0 ? 9999 : hr * 100 / hp;
        const bool connected = (hr >= q.peakMin || share >= q.connectPercent) && k + 1 < peaks.size();
        connectedCount += connected;
        Scored s{score, p, int32_t((p - l) + el), int32_t((r - p) + er), int32_t(hl + hr),
                 int32_t(prevConnected) + int32_t(connected)};
        prevConnected = connected;
        if (score >= q.scoreMin) ++atLeastMin;
        // On equal scores the later peak becomes the best and the earlier one the runner-up.
        if (score >= best.score) {
            second = best;
            best = s;
        } else if (score >= second.score) {
            second = s;
        }
        // A target on a valley shared by two peaks goes to the later one.
        if (q.target && l <= q.targetValue && q.targetValue <= r) haveTarget = true, target = s;
    }
    const Scored& chosen = q.target ? target : best;
    info->found = q.target ? haveTarget : atLeastMin > 0;
    info->peakCount = int32_t(peaks.size());
    info->connectedCount = connectedCount;
    info->position = chosen.position;
    info->leftWidth = chosen.left;
    info->rightWidth = chosen.right;
    info->valleySum = chosen.valleySum;
    info->connections = chosen.connections;
    // Two peaks that reach scoreMin guarantee that second holds a real peak and not its starting
    // value. The ratio is in percent: 300 against 400 gives 75.
    if (!q.target && atLeastMin >= 2) {
        info->hasSecond = 1;
        info->secondPosition = second.position;
        info->secondRatio = best.score == 0 ? 9999 : int32_t(second.score * 100 / best.score);
    }
    if (q.wantExtremes) {
        info->firstPeak = t[peaks.front()].pos;
        info->lastPeak = t[peaks.back()].pos;
    }
    return kBgpSuccess;
}
