/*
 * Compares glyph outlines with template paths and adds the weights of the hits to the upright or
 * turned histogram bin. Each glyph's contour becomes a shape in the shared work buffers, and the
 * rule chain chosen by its hole count names the templates to try. Hits of ordinary rules vote at
 * once; those of deferred rules are collected and judged together after the last glyph.
 */
#include "imagelib/orientation/contour_matcher.h"

#include <initializer_list>

#include "imagelib/orientation/glyph_outline.h"
#include "imagelib/orientation/matcher_rules.h"
#include "imagelib/orientation/path_match.h"

namespace {

constexpr int kMaxDeferred = 100;

struct Deferred {
    int bin;
    int templateIndex;
};

bool Matches(const CPRGlyphShape& g, const CPRTemplate& t, bool turned)
{
    return CPRPathMatch(g.aiOutlineX, g.aiOutlineY, g.iOutlineCount, t.aPath[turned ? 1 : 0]) == 1;
}

bool Vetoed(const CPRGlyphShape& g, bool turned)
{
    return turned ? CPRInvertedFiveVeto(g.aiOutlineX, g.aiOutlineY, g.iOutlineCount) != 0
                  : CPRUprightFiveVeto(g.aiOutlineX, g.aiOutlineY, g.iOutlineCount) != 0;
}

}  // namespace

int CPRMatch(int lineDirection, int upright, int turned, int, int, const AOGlyph* glyphs, int glyphCount,
             int threshold, int32_t* outlineX, int32_t* outlineY, int32_t* turnedX, int32_t* turnedY,
             const CPRTemplate* db, int32_t* histogram)
{
    const CPRTurn turn = CPRTurnOf(lineDirection);
    const CPRWork work{turnedX, turnedY, outlineX, outlineY};
    Deferred deferred[kMaxDeferred];
    int deferredCount = 0;
    int result = 1;

    for (int gi = 0; gi < glyphCount; ++gi) {
        const AOContour* c = glyphs[gi].contour;
        CPRGlyphShape shape;
        // The shape points into the work buffers, which the next glyph overwrites, so it must not
        // be kept beyond this pass.
        if (!c || !CPRShapeFromContour(c->points, c->count, turn, work, shape)) continue;
        int ruleCount = 0;
        const CPRRule* chain = CPRRuleChain(glyphs[gi].holes, ruleCount);
        bool done = false;
        for (int r = 0; r < ruleCount && !done; ++r) {
            const CPRRule& rule = chain[r];
            // Each rule is tried upright before turned, and the first ordinary hit ends the glyph.
            for (const bool turnedRule : {false, true}) {
                if (!rule.holds(CPRSidesOf(shape, turnedRule))) continue;
                const int bin = turnedRule ? turned : upright;
                if (rule.test == CPRTest::Deferred) {
                    if (deferredCount < kMaxDeferred && Matches(shape, db[rule.first], turnedRule))
                        deferred[deferredCount++] = {bin, rule.first};
                    // A deferred match does not finish the glyph: later rules may still vote for
                    // it or defer it again.
                    continue;
                }
                if (rule.fiveVeto && Vetoed(shape, turnedRule)) continue;
                int hit = -1;
                if (Matches(shape, db[rule.first], turnedRule)) hit = rule.first;
                else if (rule.second >= 0 && Matches(shape, db[rule.second], turnedRule)) hit = rule.second;
                if (hit < 0) continue;
                histogram[bin] += db[hit].iWeight;
                // Passing the threshold in either bin ends the whole match; the remaining glyphs
                // are not looked at and the deferred hits are dropped.
                if (histogram[upright] > threshold || histogram[turned] > threshold) return 0;
                result = 0;
                done = true;
                break;
            }
        }
    }

    int64_t weights = 0;
    for (int i = 0; i < deferredCount; ++i) weights += db[deferred[i].templateIndex].iWeight;
    // Deferred hits count only as a group of at least four. With threshold 100, four of weight 30
    // make 120 and are added, while three of weight 50 are not.
    if (deferredCount > 3 && weights > threshold) {
        for (int i = 0; i < deferredCount; ++i) histogram[deferred[i].bin] += db[deferred[i].templateIndex].iWeight;
        return 0;
    }
    return result;
}
