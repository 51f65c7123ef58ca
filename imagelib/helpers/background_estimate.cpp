// The RGB background estimate. Each channel runs the same steps on its own histogram:
// first-pass mode over levels 21..254, spike repair, 1-4-6-4-1 smoothing, reference
// levels, a downward walk for the brightest peak that rises over seven bins, and then the
// corrections and fallbacks that couple the channels. -10000 marks "none found".
#include "imagelib/helpers/background_estimate.h"

#include <cstdlib>

#include "imagelib/helpers/histogram_peaks.h"

namespace {

// Turns tight 3-byte pixels into one background level per channel. Three Channel records carry the
// state from step to step, and the order matters: the mode comes from the raw counts, the
// references and peaks from the repaired and smoothed ones. Each step overwrites the candidate in
// `output`, so the last rule that applies decides. The fallbacks switch all three channels
// together, which keeps their levels from one kind of source.
constexpr int32_t kNone = -10000;
constexpr int32_t kSpikeStep = 20000;

// `best` is the count behind the mode, or behind the reference after a new search, and `threshold`
// is a third of it. With nothing found `best` stays -10000 and the threshold is -3333, which no
// count can fail.
struct Channel {
    int32_t hist[kHistogramLevels] = {};
    int32_t mode = kNone, best = kNone;
    int32_t spike = 0;
    bool repaired = false;
    int32_t reference = kNone;
    int32_t threshold = 0;
    bool found = false;
    int32_t run = 0;
    int32_t output = kNone;

    int32_t at(int32_t level) const { return level >= 0 && level < kHistogramLevels ? hist[level] : 0; }
};

void FirstPass(Channel (&ch)[3], const uint8_t* buffer, int64_t bytes)
{
    for (int64_t i = 0; i < bytes; i += 3)
        for (Channel& c : ch) {
            const uint8_t v = buffer[i + (&c - ch)];
            const int32_t count = ++c.hist[v];
            // Counts outside 21..254 still enter the histogram but cannot become the mode; on a
            // tie the level that reached the count first stays.
            if (count > c.best && v >= 21 && v <= 254) {
                c.mode = v;
                c.best = count;
            }
        }
    for (Channel& c : ch) {
        c.output = c.mode;
        c.threshold = c.best / 3;
    }
}

void RepairSpikes(Channel& c)
{
    int32_t* h = c.hist;
    for (int b = 1; b <= 254; ++b)
        if (std::abs(int64_t(h[b]) - h[b - 1]) > kSpikeStep && std::abs(int64_t(h[b]) - h[b + 1]) > kSpikeStep &&
            h[b - 1] < kSpikeStep && h[b + 1] < kSpikeStep) {
            // Counts of 100, 50000, 300 become 100, 200, 300. The repair is in place, so the next
            // level is compared with the repaired count.
            h[b] = (h[b - 1] + h[b + 1]) >> 1;
            c.spike = b;
            c.repaired = true;
        }
    // Level 255 has no upper neighbour: it is noted as the spike, replacing an earlier one, but is
    // neither changed nor marked repaired.
    if (h[255] > kSpikeStep) c.spike = 255;
}

// The first level of first..254 with the highest smoothed count above `bound`.
void SearchReference(Channel& c, int first, int32_t bound)
{
    c.reference = kNone;
    c.best = kNone;
    for (int k = first; k <= 254; ++k)
        if (c.hist[k] > c.best && c.hist[k] > bound) {
            c.reference = k;
            c.best = c.hist[k];
        }
    c.output = c.reference;
    c.threshold = c.best / 3;
}

void ChooseReferences(Channel (&ch)[3])
{
    // The modes were taken before the repair and may be the spike itself, so one repaired channel
    // makes all three search again.
    if (!ch[0].repaired && !ch[1].repaired && !ch[2].repaired) {
        for (Channel& c : ch) c.reference = c.mode;
        return;
    }
    for (Channel& c : ch) SearchReference(c, 0, 1000);
    // kNone also counts as below 20, so a search that found nothing in any channel is repeated
    // from level 40 with the lower bound.
    if (ch[0].reference < 20 && ch[1].reference < 20 && ch[2].reference < 20)
        for (Channel& c : ch) SearchReference(c, 40, 800);
}

// Needs n of at least 6, since it reads down to h[n - 6]; equal neighbours fail.
bool RisesOverSevenBins(const int32_t* h, int n)
{
    for (int d = 0; d < 6; ++d)
        if (h[n - d] <= h[n - d - 1]) return false;
    return true;
}

void WalkPeaks(Channel (&ch)[3])
{
    for (int n = 255; n >= 2; --n) {
        for (Channel& c : ch) {
            const int32_t* h = c.hist;
            // Going down, `run` counts the steps on which the histogram climbs. A fall resets it
            // only up to 4; from 5 on it stays, so the peak's far side can be tested after the
            // climb. Equal counts leave it alone.
            if (h[n] < h[n - 1])
                ++c.run;
            else if (h[n] > h[n - 1] && c.run <= 4)
                c.run = 0;
        }
        for (Channel& c : ch)
            if (c.run > 4 && !c.found && c.hist[n] > c.threshold && n > 6 && RisesOverSevenBins(c.hist, n)) {
                c.output = n;
                c.found = true;
            }
        if (ch[0].found && ch[1].found && ch[2].found) break;
    }
}

void CorrectChannels(Channel (&ch)[3])
{
    // A candidate within 9 levels of a repaired spike gives way to a reference more than 20 levels
    // off.
    for (Channel& c : ch)
        if (std::abs(c.output - c.reference) > 20 && std::abs(c.spike - c.output) <= 9 && c.repaired)
            c.output = c.reference;
    for (Channel& c : ch) {
        if (c.repaired || c.reference == kNone || c.output == kNone) continue;
        const int32_t a = c.at(c.output), r = c.at(c.reference);
        // Reference 230 with count 2000 replaces a candidate 180 with count 900: 50 levels darker,
        // 1100 fewer and under half.
        if (std::abs(c.output - c.reference) > 20 && c.output < c.reference && a < r && r - a > 600 && a < (r >> 1))
            c.output = c.reference;
    }
    for (Channel& c : ch) {
        const int32_t ref = c.reference;
        // The test for ref > 240 comes first because it also keeps kNone from being used as an
        // index.
        if (ref > 240 && c.output < 240 && c.hist[ref - 3] < c.hist[ref - 2] && c.hist[ref - 2] < c.hist[ref - 1] &&
            c.hist[ref - 1] < c.hist[ref])
            c.output = ref;
    }
}

template <class Test>
bool All(const Channel (&ch)[3], Test test)
{
    return test(ch[0]) && test(ch[1]) && test(ch[2]);
}

void ApplyFallbacks(Channel (&ch)[3], int64_t bytes)
{
    // One channel without a peak is enough to send all three back to their references.
    const bool missing = !All(ch, [](const Channel& c) { return c.found; });
    const bool darkBelowReference = All(ch, [](const Channel& c) { return c.output < 128 && c.output < c.reference; });
    const bool brightReferences = All(ch, [](const Channel& c) { return c.reference > 240; });
    if (missing || darkBelowReference || brightReferences)
        for (Channel& c : ch) c.output = c.reference;

    auto spikesApart = [&] {
        return ch[0].spike > ch[0].output && ch[1].output != ch[1].spike && ch[2].output != ch[2].spike;
    };
    // An empty page ends here: every output is -10000 and every spike 0, so the levels become 0,
    // 0, 0.
    if (All(ch, [](const Channel& c) { return c.output < 70 && std::abs(c.output - c.spike) > 100; }) && spikesApart())
        for (Channel& c : ch) c.output = c.spike;

    const double n = double(bytes);
    // `bytes` counts all three channels, so 0.1 of it is 30 % of the pixels: for 1000000 pixels
    // `best` must be below 300000. The check for bytes > 0 guards the division.
    if (bytes > 0 &&
        All(ch, [&](const Channel& c) { return double(c.best) / n < 0.1 && c.hist[c.spike] > kSpikeStep; }) &&
        spikesApart())
        for (Channel& c : ch) c.output = c.spike;

    // The mode is that of the raw histogram, so a spike that was repaired can return here as the
    // result.
    if (All(ch, [](const Channel& c) { return c.output < 40 && c.mode > 128; }))
        for (Channel& c : ch) c.output = c.mode;
}

}  // namespace

int32_t EstimateRGBBackground(const uint8_t* buffer, int32_t width, int32_t height, int32_t* level0,
                              int32_t* level1, int32_t* level2)
{
    Channel ch[3];
    const int64_t bytes = width > 0 && height > 0 ? int64_t(width) * height * 3 : 0;
    if (bytes > 0) FirstPass(ch, buffer, bytes);
    else
        for (Channel& c : ch) c.threshold = c.best / 3;
    // Repair has to precede smoothing, which would spread a spike over its neighbours and hide it
    // from the single-level test.
    for (Channel& c : ch) {
        RepairSpikes(c);
        SmoothHistogram5Tap(c.hist);
    }
    ChooseReferences(ch);
    WalkPeaks(ch);
    CorrectChannels(ch);
    ApplyFallbacks(ch, bytes);
    *level0 = ch[0].output;
    *level1 = ch[1].output;
    *level2 = ch[2].output;
    return 0;
}
