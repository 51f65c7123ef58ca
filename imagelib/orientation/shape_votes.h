// The shape classifier's side of the voting. The script-model classifier itself is not
// built yet: it records no hits, so it adds no votes.
#pragma once
#include <cstdint>

#include "imagelib/orientation/orientation_records.h"

struct AOShapeCandidate {
    AOContour* contour;
    int32_t holes;
    AOContour* inner[20];
};

// Run state of one script model: hits since the start of the run and how many of them
// have been turned into votes.
struct AOModelRun {
    int32_t hits;
    int32_t converted;
    int32_t codes[20];
    char labels[20][16];
    int32_t angles[20];
    uint8_t reserved[72];
};
static_assert(sizeof(AOModelRun) == 560, "model run state layout");

constexpr int kAOScriptModels = 5;  // ideographs, kana, Hangul, Latin letters, digits

void AOResetModels();

int AOShapeClassify(int32_t left, int32_t top, const AOShapeCandidate* shapes, int32_t count, int32_t maxHoles,
                    double lineDirection, int32_t minPoints, int32_t* histogram, int32_t threshold);
void AOHitsToVotes(int32_t* histogram);

int AOShapeVote(int32_t left, int32_t top, double lineDirection, const AOShapeCandidate* shapes, int32_t count,
                int32_t* histogram, int32_t threshold);
