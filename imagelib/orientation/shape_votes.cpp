/*
 * Runs the shape classifier and turns the hits it recorded in the script models into histogram
 * votes. Votes are converted only when the threshold is kAORecordHits. Each model's iHitRead
 * remembers how far its hits were consumed, so repeated calls add only new ones.
 */
#include "imagelib/orientation/shape_votes.h"

#include <algorithm>
#include <initializer_list>

#include "imagelib/orientation/shape_classifier.h"

namespace {

constexpr int kVote = 15;
constexpr int kAgreed = 60;
constexpr int kMaxAgreed = 16;

struct Agreed {
    int angles[kMaxAgreed];
    int count = 0;
    bool Has(int a) const { return std::find(angles, angles + count, a) != angles + count; }
};

// Each new hit in order; converted hits are never counted again.
template <typename Visit>
void NewHits(AOScriptModel& m, Visit visit)
{
    // The count is capped at the array size before indexing.
    const int32_t end = std::min(m.iHitCount, kAOHitLimit);
    for (int32_t i = std::max(m.iHitRead, 0); i < end; ++i) visit(m.aiHitAngle[i]);
    m.iHitRead = m.iHitCount;
}

bool InRange(int a) { return a >= 0 && a < kAOHistogramBins; }

}  // namespace

void AOHitsToVotes(AOScriptModel* models, int32_t* histogram)
{
    if (!models || !histogram) return;
    Agreed agreed;
    for (int m : {0, 1, 2, 4})
        NewHits(models[m], [&](int a) {
            if (!InRange(a)) return;
            histogram[a] += kVote;
            // The test is strict: a bin starting at 0 reaches 60 with four votes and is noted at
            // the fifth.
            if (histogram[a] > kAgreed && !agreed.Has(a) && agreed.count < kMaxAgreed)
                agreed.angles[agreed.count++] = a;
        });
    // Latin hits come last because they depend on the complete list of agreed angles.
    NewHits(models[kAOLatinModel], [&](int a) {
        if (InRange(a) && (agreed.count == 0 || agreed.Has(a))) histogram[a] += kVote;
    });
}

int AOShapeVote(int32_t left, int32_t top, double lineDirection, const AOShapeCandidate* shapes, int32_t count,
                int32_t* histogram, int32_t threshold)
{
    AOScriptModel* models = AOModels();
    AOShapeClassify(models, left, top, shapes, count, 10, lineDirection, 32, histogram, threshold);
    if (threshold == kAORecordHits) AOHitsToVotes(models, histogram);
    return 0;
}
