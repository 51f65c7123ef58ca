#include "imagelib/orientation/shape_votes.h"

#include <cstring>
#include <initializer_list>

namespace {

AOModelRun g_runs[kAOScriptModels];
constexpr int kLatin = 3;
constexpr int kVote = 15;

void AddHits(AOModelRun& run, int32_t* histogram, const int* noted, int notedCount)
{
    for (int i = run.converted; i < run.hits && i < 20; ++i) {
        bool counts = notedCount == 0;
        for (int k = 0; k < notedCount && !counts; ++k) counts = noted[k] == run.angles[i];
        if (counts) histogram[run.angles[i]] += kVote;
    }
    run.converted = run.hits;
}

}  // namespace

void AOResetModels() { std::memset(g_runs, 0, sizeof g_runs); }

int AOShapeClassify(int32_t, int32_t, const AOShapeCandidate*, int32_t, int32_t, double, int32_t, int32_t*, int32_t)
{
    return 0;  // no script models yet: no hits
}

void AOHitsToVotes(int32_t* histogram)
{
    int noted[16];
    int notedCount = 0;
    for (int m : {0, 1, 2, 4}) {
        AOModelRun& run = g_runs[m];
        for (int i = run.converted; i < run.hits && i < 20; ++i) {
            const int a = run.angles[i];
            histogram[a] += kVote;
            bool known = false;
            for (int k = 0; k < notedCount; ++k) known = known || noted[k] == a;
            if (!known && histogram[a] > 60 && notedCount < 16) noted[notedCount++] = a;
        }
        run.converted = run.hits;
    }
    AddHits(g_runs[kLatin], histogram, noted, notedCount);
}

int AOShapeVote(int32_t left, int32_t top, double lineDirection, const AOShapeCandidate* shapes, int32_t count,
                int32_t* histogram, int32_t threshold)
{
    AOShapeClassify(left, top, shapes, count, 10, lineDirection, 32, histogram, threshold);
    if (threshold == 60) AOHitsToVotes(histogram);
    return 0;
}
