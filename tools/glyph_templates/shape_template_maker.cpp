/*
 * Turns a traced contour into a template and tests contours against it. Compare measures a
 * contour, finds the start point that matches the template's, and records a distance for each
 * test; Accepts holds those distances against the template's limits. MakeTemplate first fills in
 * the shape data, then runs Compare on the reference and the samples with that half-built template
 * and sets the limits from the worst results. Limits are therefore meaningful only after
 * MakeTemplate returns true, and Accepts and AcceptsUnturned must not be used before that.
 */
#include "tools/glyph_templates/shape_template_maker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagelib/orientation/shape_classifier.h"
#include "imagelib/orientation/shape_features.h"
#include "imagelib/orientation/shape_signature.h"
#include "imagelib/toolkit/centroids.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace glyphs {

namespace {

constexpr double kFourPi = 12.566370614359172;

struct Scratch {
    ZROwnerTag tag = ZR_OWN_TAG();
    AOShapeScratch s;
    Scratch() { AOInitShapeScratch(s, tag); }
    // Working memory is released by owner tag, which is why the work array in Compare and the
    // signature buffer in MakeTemplate carry this tag and have no release of their own, even on
    // early returns.
    ~Scratch() { zrFreeOwner(0, tag); }
};

// The contour point nearest the vertical through the centre, farthest out among those
// within 3 degrees of it; up (flag 1) when there is one, else down.
bool PickStart(const std::vector<ZRPoint>& p, double cx, double cy, int32_t* start, uint8_t* flag)
{
    for (const uint8_t f : {uint8_t(1), uint8_t(0)}) {
        int32_t best = -1;
        double bestR = -1;
        for (size_t i = 0; i < p.size(); ++i) {
            double d;
            if (!AOStartAngle(p[i], cx, cy, f, &d)) continue;
            // The offset is taken the short way round the circle: 358 degrees counts as 2 and
            // passes, 350 counts as 10 and does not. On equal radii the earlier point stays.
            const double off = std::min(d, 360 - d), r = std::hypot(p[i].x - cx, p[i].y - cy);
            if (off <= 3 && r > bestR) best = int32_t(i), bestR = r;
        }
        if (best >= 0) {
            *start = best;
            *flag = f;
            return true;
        }
    }
    return false;
}

}  // namespace

Comparison Compare(const AOShapeTemplate& t, const std::vector<ZRPoint>& points, int model)
{
    Comparison c;
    Scratch scratch;
    AOShapeTemplate query;
    const int32_t n = int32_t(points.size());
    if (n < 32 || AOMeasureShape(scratch.s, points.data(), n, query) != ZR_SUCCESS) return c;
    c.measured = true;
    AOProjectionHit near;
    AONearestProjection(&t, 1, query, &near);
    c.projection = near.distance;
    AOL1Hit l1;
    int32_t listed = 0;
    AONearestL1(&t, 1, query, &l1, 1, &listed);
    c.l1 = l1.distance;
    const ZRCentroid centre = scratch.s.centre;
    // The shift is in 128ths of the contour and is scaled to a point index: shift 32 on 400 points
    // gives 100. The product is formed in 64 bits so that long contours cannot overflow it.
    const int32_t guess = int32_t(int64_t(AOBestShift(t, query)) * n / 128);
    const int32_t at = AORefineStart(scratch.s.radius, t, guess);
    int32_t idx = -1;
    // The refined point is tried first, then its two neighbours, wrapping at the ends of the
    // contour. Adding n before subtracting 1 keeps the index from going negative when at is 0.
    for (const int32_t j : {at, (at + n - 1) % n, (at + 1) % n}) {
        double d;
        if (AOStartAngle(points[j], centre.dX, centre.dY, t.ucStartFlag, &d) && AOAligned(0.0, d, model)) {
            idx = j;
            c.vote = AOVoteAngle(0.0, d);
            break;
        }
    }
    // Here turnNeed and ratio are still 0, which would look like a perfect turn match, so callers
    // must check aligned before using them.
    if (idx < 0) return c;
    c.aligned = true;
    ZRCentroid copy = centre;
    c.turnNeed = AOSignatureNeed(points.data(), n, &copy, idx, t.acTurn, t.ucStartFlag, -1);
    const double xy[2] = {centre.dX, centre.dY};
    ZRPointD* work = nullptr;
    double w, h;
    if (AOTurnedProportions(points.data(), n, xy, idx, &work, scratch.tag, &w, &h)) c.ratio = w / h;
    return c;
}

bool Accepts(const AOShapeTemplate& t, const Comparison& c)
{
    // The two distances must stay strictly below their limits, while the turn and ratio limits are
    // themselves allowed.
    return c.measured && c.aligned && c.projection < t.dProjLimit && c.l1 < t.uiL1Limit &&
           c.turnNeed <= t.iTurnLimit && c.ratio >= t.iMinRatio && c.ratio <= t.iMaxRatio;
}

bool AcceptsUnturned(const AOShapeTemplate& t, const std::vector<Traced>& halfTurned, int model)
{
    for (const Traced& s : halfTurned) {
        if (s.holes != t.iHoles) continue;
        const Comparison c = Compare(t, s.points, model);
        // One accepted contour with a vote other than 180 is enough to condemn the template.
        if (Accepts(t, c) && c.vote != 180) return true;
    }
    return false;
}

bool MakeTemplate(const Traced& reference, const std::vector<Traced>& samples, uint32_t code, const char* label,
                  int model, AOShapeTemplate& out)
{
    const std::vector<ZRPoint>& p = reference.points;
    const int32_t n = int32_t(p.size());
    if (n < 32) return false;
    Scratch scratch;
    std::memset(&out, 0, sizeof out);
    ZRCentroid centre{};
    centre.iScale = 128;
    if (zrCentroid(p.data(), n, &centre) != ZR_SUCCESS) return false;
    int32_t start;
    uint8_t flag;
    if (!PickStart(p, centre.dX, centre.dY, &start, &flag)) return false;

    // The features are measured on a copy rotated to begin at the start point: with start 3 of 5
    // points the order is 3, 4, 0, 1, 2. The signature below takes the unrotated contour and the
    // start index instead.
    std::vector<ZRPoint> fromStart(p.begin() + start, p.end());
    fromStart.insert(fromStart.end(), p.begin(), p.begin() + start);
    if (AOMeasureShape(scratch.s, fromStart.data(), n, out) != ZR_SUCCESS) return false;
    ZRBuf signature;
    zrInitBuf(&signature, nullptr, 0, 0, scratch.tag, ZR_STORAGE_TRACKED);
    if (AOAngleSignature(p.data(), n, &centre, &signature, start, flag, 0.0) != ZR_SUCCESS ||
        AOQuantiseSignature(out.acTurn, 64, kFourPi, 127, kFourPi, 127, &signature) != ZR_SUCCESS)
        return false;
    // Copying stops one byte short, so a label that is cut still ends in the zero left by the
    // memset.
    std::strncpy(out.szLabel, label, sizeof out.szLabel - 1);
    out.uiCode = code;
    out.iHoles = reference.holes;
    out.ucStartFlag = flag;
    for (int j = 0; j < 16; ++j) out.dFeatureNorm2 += double(out.aiFeature[j]) * out.aiFeature[j];

    // Limits from the spread of the reference and its samples, with room to spare.
    double proj = 0, ratioLo = 1e18, ratioHi = 0;
    uint32_t l1 = 0;
    int64_t turn = 0;
    // Widens the running extremes by one contour. It calls Compare on out, so the features,
    // signature and start flag must already be in place.
    auto take = [&](const std::vector<ZRPoint>& pts) {
        const Comparison c = Compare(out, pts, model);
        if (!c.measured || !c.aligned || c.ratio <= 0) return false;
        proj = std::max(proj, c.projection);
        l1 = std::max(l1, c.l1);
        turn = std::max(turn, c.turnNeed);
        ratioLo = std::min(ratioLo, c.ratio);
        ratioHi = std::max(ratioHi, c.ratio);
        return true;
    };
    // The reference must pass, which also guarantees real values in ratioLo and ratioHi. A sample
    // that fails is merely left out of the spread.
    if (!take(p)) return false;
    for (const Traced& s : samples)
        if (s.holes == reference.holes) take(s.points);
    // A worst projection of 10000 gives 12000 and is raised to the floor of 20000; 30000 gives
    // 36000.
    out.dProjLimit = std::max(proj * 1.2, 20000.0);
    out.uiL1Limit = uint32_t(l1 * 1.1 + 300);
    // A worst need of 5000 becomes 6200; the cap is applied in 64 bits, before the value is
    // narrowed.
    out.iTurnLimit = int32_t(std::min<int64_t>(turn * 6 / 5 + 200, 1000000));
    // Both bounds truncate to integers, and the extra 1 on the upper one makes up for that: ratios
    // from 8010 to 9010 give 7609 and 9461.
    out.iMinRatio = int32_t(ratioLo * 0.95);
    out.iMaxRatio = int32_t(ratioHi * 1.05 + 1);
    return true;
}

}  // namespace glyphs
