// The shape classifier's side of the voting: the candidates a window hands over, the
// reset of the models' run state and the turning of recorded hits into votes.
#pragma once
#include <cstdint>

#include "imagelib/orientation/orientation_records.h"
#include "imagelib/orientation/shape_templates.h"

struct AOShapeCandidate {
    AOContour* contour;
    int32_t holes;
    AOContour* inner[20];
};

void AOResetModels();

// Hits recorded since the last call become votes of 15; Latin letters count only at the
// angles where the other scripts already passed 60, when there are such angles.
void AOHitsToVotes(AOScriptModel* models, int32_t* histogram);

int AOShapeVote(int32_t left, int32_t top, double lineDirection, const AOShapeCandidate* shapes, int32_t count,
                int32_t* histogram, int32_t threshold);
