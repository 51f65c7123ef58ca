/*
 * Matches contours against the template tables of several script models and turns a confirmed
 * match into an angle in degrees, which is recorded in the model or added to a vote array.
 * AOShapeClassify drives it: a candidate is measured once into a query, the nearest template by
 * projection must lie within its own limit, and the three nearest by L1 distance then go to
 * Verify, which finds a start point and runs the signature and aspect checks. One scratch serves
 * all candidates in turn, so a match must be finished before the next contour is measured.
 */
#include "imagelib/orientation/shape_classifier.h"
#include "imagelib/orientation/start_refinement.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "imagelib/orientation/shape_features.h"
#include "imagelib/orientation/shape_signature.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

constexpr double kQuarterPi = 0.7853981633974483;
constexpr int kListed = 3;
constexpr int kDirectVote = 15;

struct Match {
    const ZRPoint* points;
    int32_t n;
    AOShapeScratch* scratch;
    double hint;
    int model;
};

// The start index of template a on the contour and its angle, moved to a neighbour when
// only that one lines up with the text line. False when no aligned start is found.
bool FindStart(const Match& m, const AOShapeTemplate& a, const AOShapeTemplate& query, int32_t* idx,
               double* angle)
{
    const ZRCentroid& c = m.scratch->centre;
    // The shift counts in 128ths of the contour: shift 32 on 400 points gives index 100.
    const int32_t guess = int32_t(int64_t(AOBestShift(a, query)) * m.n / 128);
    const int32_t at = AORefineStart(m.scratch->radius, a, guess);
    double d;
    if (!AOStartAngle(m.points[at], c.dX, c.dY, a.ucStartFlag, &d)) return false;
    if (m.hint == -1.0 || AOAligned(m.hint, d, m.model)) {
        *idx = at;
        *angle = d;
        return true;
    }
    // The previous and the next point are tried, wrapped around at the ends of the contour.
    for (const int32_t j : {at == 0 ? m.n - 1 : at - 1, at == m.n - 1 ? 0 : at + 1})
        if (AOStartAngle(m.points[j], c.dX, c.dY, a.ucStartFlag, &d) && AOAligned(m.hint, d, m.model)) {
            *idx = j;
            *angle = d;
            return true;
        }
    return false;
}

// The first of the listed templates that the checks confirm, with its vote angle.
const AOShapeTemplate* Verify(const Match& m, const AOShapeTemplate* table, const AOL1Hit* list, int32_t listed,
                              const AOShapeTemplate& query, int32_t* vote)
{
    for (int32_t e = 0; e < listed; ++e) {
        const AOShapeTemplate& a = table[list[e].index];
        // Each template has its own limit, so a failure moves on to the next entry instead of
        // ending the search.
        if (list[e].distance >= a.uiL1Limit) continue;
        int32_t idx;
        double d;
        if (!FindStart(m, a, query, &idx, &d)) continue;
        // The checks get copies, so the centre in the scratch stays intact for the next template.
        ZRCentroid centre = m.scratch->centre;
        double xy[2] = {centre.dX, centre.dY};
        if (!AOCheckSignature(m.points, m.n, &centre, idx, a) || !AOCheckAspect(m.points, m.n, xy, idx, a))
            continue;
        *vote = AOVoteAngle(m.hint, d);
        return &a;
    }
    return nullptr;
}

// The caller has made sure iHitCount is below kAOHitLimit; the three arrays share one index.
void Record(AOScriptModel& model, const AOShapeTemplate& a, int32_t vote)
{
    const int32_t h = model.iHitCount++;
    model.aiHitAngle[h] = vote;
    model.auiHitCode[h] = a.uiCode;
    std::memcpy(model.aszHitLabel[h], a.szLabel, sizeof a.szLabel);
}

}  // namespace

int32_t AONearestProjection(const AOShapeTemplate* t, int32_t count, const AOShapeTemplate& query,
                            AOProjectionHit* out)
{
    uint32_t s2 = 0;
    for (int j = 0; j < 16; ++j) s2 += uint32_t(query.aiFeature[j]) * uint32_t(query.aiFeature[j]);
    AOProjectionHit best{-1, 1e11};
    // An all-zero query has s2 = 0 and would divide by zero below; the loop is skipped and the
    // index stays -1.
    for (int32_t i = 0; t && s2 && i < count; ++i) {
        uint32_t p = 0;
        for (int j = 0; j < 16; ++j) p += uint32_t(t[i].aiFeature[j]) * uint32_t(query.aiFeature[j]);
        // Squared distance of the template from the line through the query, so the query's scale
        // does not matter: (3, 4) with squared norm 25 against (6, 8) gives 25 - 50 * 50 / 100 =
        // 0.
        const double d = t[i].dFeatureNorm2 - double(p) * double(p) / double(s2);
        if (d < best.distance) best = {i, d};
    }
    if (out) *out = best;
    return best.index;
}

int32_t AONearestL1(const AOShapeTemplate* t, int32_t count, const AOShapeTemplate& query, AOL1Hit* list,
                    int32_t n, int32_t* listed)
{
    int32_t k = 0;
    for (int32_t i = 0; t && list && i < count; ++i) {
        uint32_t d = 0;
        for (int j = 0; j < 16; ++j) d += uint32_t(std::abs(query.aiFeature[j] - t[i].aiFeature[j]));
        if (k == n && (n == 0 || d >= list[n - 1].distance)) continue;
        // Entries with a larger distance move down and equal ones stay in front, which keeps ties
        // in table order. With n = 3, distances 5, 9, 12 and a new 7 become 5, 7, 9.
        int32_t at = k < n ? k++ : n - 1;
        for (; at > 0 && list[at - 1].distance > d; --at) list[at] = list[at - 1];
        list[at] = {i, d};
    }
    if (listed) *listed = k;
    return k > 0 ? list[0].index : -1;
}

int32_t AOBestShift(const AOShapeTemplate& t, const AOShapeTemplate& query)
{
    int32_t best = 0, bestSum = 0;
    for (int32_t s = 0; s < 128; ++s) {
        int32_t sum = 0;
        for (int k = 0; k < 128; ++k) sum += t.aucRadius[k] * query.aucRadius[(k + s) & 127];
        if (sum > bestSum) best = s, bestSum = sum;
    }
    return best;
}

int32_t AORefineStart(const ZRSignal& radius, const AOShapeTemplate& t, int32_t guess)
{
    return RefineStartOver(
        radius.iDataNumber, [&](int64_t i) { return int32_t(radius.dpBuf[i]); }, t, guess);
}

bool AOStartAngle(ZRPoint p, double cx, double cy, uint8_t flag, double* degrees)
{
    const double dx = p.x - cx, dy = p.y - cy;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r == 0) return false;  // no direction from the centre itself
    const bool up = flag == 1;
    // The clamp keeps a rounding error from pushing the ratio past 1, where acos gives no number.
    // acos covers 0 to 180 and the next line mirrors the other half: with flag 1, a point level
    // with the centre gives 90 on its right and 270 on its left.
    double d = std::acos(std::fmin(1.0, std::fmax(-1.0, (up ? -dy : dy) / r))) * 45 / kQuarterPi;
    if (up ? p.x < cx : p.x > cx) d = 360 - d;
    *degrees = d;
    return true;
}

bool AOAligned(double hint, double degrees, int model)
{
    // Up to 12 whole degrees off a multiple of 180 is aligned. A sum of 95 passes for models other
    // than kAOLatinModel, since it is near 90.
    const int64_t a = std::llabs(int64_t(hint + degrees));
    if (a % 180 < 13 || a % 180 > 167) return true;
    return model != kAOLatinModel && (a % 90 < 13 || a % 90 > 77);
}

int32_t AOVoteAngle(double hint, double degrees)
{
    if (hint == -1.0) return int32_t(int64_t(degrees + 0.5) % 360);
    // The sum is snapped to a quarter turn and the hint taken off again: hint 10 and degrees 85
    // give w = 95, k = 90 and the vote 80.
    const int64_t w = int64_t(degrees + hint + 720) % 360;
    const int k = w >= 45 && w <= 134 ? 90 : w >= 135 && w <= 224 ? 180 : w >= 225 && w <= 314 ? 270 : 0;
    return int32_t(int64_t(0.5 - hint + 360 + k) % 360);
}

int AOShapeClassify(AOScriptModel* models, int32_t, int32_t, const AOShapeCandidate* candidates, int32_t count,
                    int32_t holeLimit, double hint, int32_t minPoints, int32_t* votes, int32_t mode)
{
    const ZROwnerTag own = ZR_OWN_TAG();
    AOShapeScratch scratch;
    AOInitShapeScratch(scratch, own);
    AOShapeTemplate query;
    for (int32_t i = 0; models && candidates && i < count; ++i) {
        const AOShapeCandidate& cand = candidates[i];
        if (!cand.contour || !cand.contour->points || cand.holes > holeLimit || cand.contour->count < minPoints)
            continue;
        const auto* points = reinterpret_cast<const ZRPoint*>(cand.contour->points);
        const int32_t n = cand.contour->count;
        if (n < 1 || AOMeasureShape(scratch, points, n, query) != ZR_SUCCESS) continue;
        // Contours with 11 or more holes share table 11.
        const int t = cand.holes < 11 ? cand.holes : 11;
        for (int m = 0; m < kAOScriptModels; ++m) {
            AOScriptModel& model = models[m];
            if (model.aiTableSize[t] == 0) continue;
            // A full model ends the whole call, for the other models as well; Record relies on
            // this test for a free entry.
            if (mode == kAORecordHits && model.iHitCount >= kAOHitLimit) return FreeOwnerBlocks(0, 0, own);
            const AOShapeTemplate* table = model.apTable[t];
            AOProjectionHit near;
            if (AONearestProjection(table, model.aiTableSize[t], query, &near) < 0 ||
                !(near.distance < table[near.index].dProjLimit))
                continue;
            AOL1Hit list[kListed];
            int32_t listed = 0;
            AONearestL1(table, model.aiTableSize[t], query, list, kListed, &listed);
            int32_t vote = 0;
            const Match match{points, n, &scratch, hint, m};
            const AOShapeTemplate* hit = Verify(match, table, list, listed, query, &vote);
            if (hit && mode == kAORecordHits) Record(model, *hit, vote);
            // The vote is the index, so votes needs an entry for each degree from 0 to 359.
            if (hit && mode == kAODirectVotes && votes) votes[vote] += kDirectVote;
            if (mode == kAORecordHits && model.iHitCount >= kAOHitLimit) return FreeOwnerBlocks(0, 0, own);
        }
    }
    return FreeOwnerBlocks(0, 0, own);
}
