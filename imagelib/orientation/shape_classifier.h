// The shape classifier: nearest templates of each script model by frequency descriptors,
// the start point on the contour, the signature and proportion checks, and the vote.
#pragma once
#include <cstdint>

#include "imagelib/orientation/shape_templates.h"
#include "imagelib/orientation/shape_votes.h"
#include "imagelib/toolkit/records.h"

constexpr int32_t kAORecordHits = 60;          // hits go to the models' run state
constexpr int32_t kAODirectVotes = 10000000;   // hits vote at once

struct AOProjectionHit {
    int32_t index;
    double distance;
};
struct AOL1Hit {
    int32_t index;
    uint32_t distance;
};

int32_t AONearestProjection(const AOShapeTemplate* t, int32_t count, const AOShapeTemplate& query,
                            AOProjectionHit* out);
// Up to n nearest by L1 distance, nearest first, ties in table order. The first index or -1.
int32_t AONearestL1(const AOShapeTemplate* t, int32_t count, const AOShapeTemplate& query, AOL1Hit* list,
                    int32_t n, int32_t* listed);
// The cyclic shift 0..127 of the query's radius that best matches the template's.
int32_t AOBestShift(const AOShapeTemplate& t, const AOShapeTemplate& query);
// The contour index of the template's start point near guess.
int32_t AORefineStart(const ZRSignal& radius, const AOShapeTemplate& t, int32_t guess);

// Degrees 0..360 of point p seen from the centre: from straight up (flag 1) or straight
// down, growing clockwise on the page. False for a point on the centre.
bool AOStartAngle(ZRPoint p, double cx, double cy, uint8_t flag, double* degrees);
bool AOAligned(double hint, double degrees, int model);
int32_t AOVoteAngle(double hint, double degrees);

int AOShapeClassify(AOScriptModel* models, int32_t left, int32_t top, const AOShapeCandidate* candidates,
                    int32_t count, int32_t holeLimit, double hint, int32_t minPoints, int32_t* votes,
                    int32_t mode);
