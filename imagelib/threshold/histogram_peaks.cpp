// Histogram peaks. A scan climbs from the last valley, following the histogram down
// while it falls and taking the first local maximum that stands above the running
// reference; a descent then finds the valley after it. Peaks too close to their valley
// or too low above the previous valley are dropped. Every restart moves forward, so
// the search ends on any histogram.
#include "imagelib/threshold/histogram_peaks.h"

#include <algorithm>
#include <iterator>

namespace orvel {
namespace {

void smooth(uint32_t (&h)[kHistogramBins])
{
    for (int i = 2; i <= 252; ++i)
        h[i] = static_cast<uint32_t>(
            (uint64_t(h[i - 2]) + h[i - 1] + h[i] + h[i + 1] + h[i + 2]) / 5);
}

}  // namespace

void FindPeakStep(const uint32_t (&H)[kHistogramBins], int32_t& peak, int32_t& valley, int& last, int start,
                  uint32_t ref, uint32_t P)
{
    const uint32_t P2 = 2 * P;
    const int s = start;
    int candidate = s;
    int scanFrom = s;
    int d = 0;
    bool firstScan = true;
    // Every rescan starts further right than the one before, so the loop ends.
    for (;;) {
        uint32_t low = H[last] - P2;  // wraps when H[last] < 2P, as intended
        int top = 256;
        for (int c = scanFrom; c <= 255; ++c) {
            if (H[c] < ref) {
                if (H[c] < low) {
                    last = c;
                    if (H[c] > P2)
                        low = std::max(low, H[c] - P2);
                    ref = H[c] + P2;
                }
            } else if (H[c] > H[c + 1] && H[c] > H[c + 2] && H[c + 1] != 0) {
                top = c;
                break;
            }
        }
        if (top <= 255 && H[top] > H[candidate])
            candidate = top;
        peak = candidate;
        const uint32_t D = std::min(H[candidate] >> 2, P >> 1);

        int crest = top;
        d = top + 1;
        if (top == 256 && firstScan && H[s] < H[s + 1]) {
            crest = s + 2;
            d = s + 3;
        }
        firstScan = false;
        int rescan = -1;
        for (; d < kHistogramBins - 2; ++d) {
            if (H[d] == 0 || (H[d] < H[d + 1] && H[d] < H[d + 2]))
                break;
            if (H[d] > H[crest]) {
                rescan = d;
                break;
            }
        }
        if (rescan < 0 && uint64_t(H[peak]) < uint64_t(H[d]) + D)
            rescan = d;
        if (rescan >= 0 && rescan > scanFrom) {
            scanFrom = rescan;
            continue;
        }
        valley = d;
        if (d - peak <= 2 && uint64_t(H[peak]) < uint64_t(D) + H[d + 1] && d + 1 > scanFrom) {
            ref = H[d] > P ? H[d] >> 1 : std::max(P, std::min(2 * H[d], (H[d] + H[d + 1]) >> 1));
            scanFrom = d + 1;
            continue;
        }
        return;
    }
}

int FindHistogramPeaks(uint32_t (&hist)[kHistogramBins], uint32_t count,
                       int32_t (&A)[kPeakListSize], int32_t (&V)[kPeakListSize])
{
    smooth(hist);
    smooth(hist);
    const uint32_t* H = hist;
    const uint32_t P = count / 1000;
    std::fill(std::begin(A), std::end(A), 0);
    V[0] = 0;
    int start = -2;
    int last = 0;
    int i = 0;

    // A dropped peak searches again from its valley, which lies right of its start.
    while (i < kMaxPeaks) {
        const int s = std::max(start + 2, last + 1);
        if (s > 255) {
            A[i] = V[i] = 256;
            break;
        }
        FindPeakStep(hist, A[i], V[i], last, s, H[V[i]], P);
        if (A[i] > 254)
            break;
        if (i > 0 && uint64_t(H[A[i]]) < uint64_t(H[V[i - 1]]) + P) {
            start = V[i];
            last = V[i - 1];
            continue;
        }
        V[i + 1] = V[i];
        start = last = V[i];
        ++i;
    }
    return i;
}

}  // namespace orvel
