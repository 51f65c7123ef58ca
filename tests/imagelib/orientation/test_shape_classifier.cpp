// The shape classifier on a fixture template: the vote of an upright and a turned glyph,
// the alignment with the text line by script, the hit record and its limit, the
// candidates passed over, and the hits turned into votes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagelib/orientation/shape_classifier.h"
#include "tests/imagelib/orientation/shape_fixtures.h"

namespace {

struct Glyph {
    std::vector<ZRPoint> points;
    AOContour contour{};
    AOShapeCandidate candidate{};
    Glyph(std::vector<ZRPoint> p, int holes = 0) : points(std::move(p))
    {
        contour.points = reinterpret_cast<int32_t*>(points.data());
        contour.count = int32_t(points.size());
        candidate = {&contour, holes, {}};
    }
};

struct Models {
    AOShapeTemplate f = TemplateOf(FOutline(), 'F');
    AOScriptModel m[kAOScriptModels]{};
    explicit Models(int model = kAOLatinModel)
    {
        m[model].apTable[0] = &f;
        m[model].aiTableSize[0] = 1;
    }
    // The bins the classifier votes into directly.
    std::vector<int> Votes(const Glyph& g, double hint)
    {
        std::vector<int32_t> h(360, 0);
        AOShapeClassify(m, 0, 0, &g.candidate, 1, 10, hint, 32, h.data(), kAODirectVotes);
        std::vector<int> bins;
        for (int i = 0; i < 360; ++i) {
            if (!h[i]) continue;
            bins.push_back(i);
            EXPECT_EQ(h[i], 15);
        }
        return bins;
    }
};

TEST(ShapeClassifier, VotesHowFarTheGlyphIsTurned)
{
    Models latin;
    const std::vector<int> upright = latin.Votes(Glyph(FOutline()), -1.0);
    ASSERT_EQ(upright.size(), 1u);
    EXPECT_TRUE(upright[0] <= 8 || upright[0] >= 352) << upright[0];  // the start is found within a few points
    EXPECT_EQ(latin.Votes(Glyph(FOutline()), 0.0), std::vector<int>{0});     // snapped to the line
    EXPECT_EQ(latin.Votes(Glyph(Turned(FOutline(), 2)), 0.0), std::vector<int>{180});
    // A quarter turn against a level line: Latin letters only line up near half turns,
    // the other scripts near every quarter turn.
    EXPECT_TRUE(latin.Votes(Glyph(Turned(FOutline(), 1)), 0.0).empty());
    Models kana(1);
    EXPECT_EQ(kana.Votes(Glyph(Turned(FOutline(), 1)), 0.0), std::vector<int>{90});
}

TEST(ShapeClassifier, PassesOverWhatItCannotDescribe)
{
    Models latin;
    const std::vector<ZRPoint> f = FOutline();
    auto sparse = [&](size_t n) {
        std::vector<ZRPoint> s;
        for (size_t i = 0; i < n; ++i) s.push_back(f[i * f.size() / n]);
        return s;
    };
    EXPECT_TRUE(latin.Votes(Glyph(sparse(31)), 0.0).empty());
    EXPECT_EQ(latin.Votes(Glyph(sparse(32)), 0.0).size(), 1u);
    EXPECT_TRUE(latin.Votes(Glyph(f, 11), -1.0).empty());  // over the hole limit
    // Every point on the centre: no radius to scale, no direction to vote.
    EXPECT_TRUE(latin.Votes(Glyph(std::vector<ZRPoint>(40, ZRPoint{7, 7})), -1.0).empty());
    AOContour none{};
    AOShapeCandidate nothing{&none, 0, {}};
    std::vector<int32_t> h(360, 0);
    EXPECT_EQ(AOShapeClassify(latin.m, 0, 0, &nothing, 1, 10, -1.0, 0, h.data(), kAODirectVotes), 0);
}

TEST(ShapeClassifier, RecordsHitsUpToTheLimit)
{
    Models latin;
    Glyph g(Turned(FOutline(), 2));
    std::vector<int32_t> h(360, 0);
    AOShapeClassify(latin.m, 0, 0, &g.candidate, 1, 10, 0.0, 32, h.data(), kAORecordHits);
    const AOScriptModel& l = latin.m[kAOLatinModel];
    ASSERT_EQ(l.iHitCount, 1);
    EXPECT_EQ(l.aiHitAngle[0], 180);
    EXPECT_EQ(l.auiHitCode[0], uint32_t('F'));
    EXPECT_STREQ(l.aszHitLabel[0], "fixture");
    EXPECT_EQ(*std::max_element(h.begin(), h.end()), 0);  // recorded, not voted

    // Another mode: the match ends the search but nothing is kept.
    AOShapeClassify(latin.m, 0, 0, &g.candidate, 1, 10, 0.0, 32, h.data(), 12345);
    EXPECT_EQ(l.iHitCount, 1);

    // A full model ends the call as soon as it is reached, so the models after it are
    // not searched for that candidate.
    Models both;
    both.m[0].apTable[0] = &both.f;
    both.m[0].aiTableSize[0] = 1;
    both.m[0].iHitCount = 20;
    AOShapeClassify(both.m, 0, 0, &g.candidate, 1, 10, 0.0, 32, h.data(), kAORecordHits);
    EXPECT_EQ(both.m[kAOLatinModel].iHitCount, 0);
    EXPECT_EQ(both.m[0].iHitCount, 20);
}

// Clockwise on the page, one pixel at a time: an upright bar like I or l, and a ring like o.
std::vector<ZRPoint> Walk(double halfWidth, double halfHeight, bool ring)
{
    std::vector<ZRPoint> out;
    for (int k = 0; k < 4000; ++k) {
        const double t = k * 6.283185307179586 / 4000;
        const double s = std::sin(t), c = std::cos(t);
        // The ring's ellipse, or the bar's rectangle through the same directions.
        const double f = ring ? 1.0 : 1.0 / std::max(std::abs(s), std::abs(c) * halfWidth / halfHeight);
        const ZRPoint p{int(std::lround(200 + halfWidth * s * f)), int(std::lround(200 - halfHeight * c * f))};
        if (out.empty() || p.x != out.back().x || p.y != out.back().y) out.push_back(p);
    }
    if (out.back().x == out.front().x && out.back().y == out.front().y) out.pop_back();
    return out;
}

// A glyph that looks the same turned half a turn cannot tell 0 from 180, so the
// library's own templates must not vote for it either way up.
TEST(ShapeModels, HalfTurnAlikeGlyphsGetNoVote)
{
    struct Case {
        const char* name;
        std::vector<ZRPoint> outline;
        int holes;
    };
    const Case cases[] = {{"bar", Walk(4, 23, false), 0}, {"ring", Walk(17, 18, true), 1}};
    for (const Case& c : cases)
        for (const int quarters : {0, 2}) {
            AOScriptModel m[kAOScriptModels];
            std::memcpy(m, AOModels(), sizeof m);
            Glyph g(Turned(c.outline, quarters), c.holes);
            std::vector<int32_t> h(360, 0);
            AOShapeClassify(m, 0, 0, &g.candidate, 1, 10, 0.0, 32, h.data(), kAODirectVotes);
            EXPECT_EQ(*std::max_element(h.begin(), h.end()), 0) << c.name << " turned " << quarters * 90;
        }
}

void Hit(AOScriptModel& m, int angle) { m.aiHitAngle[m.iHitCount++] = angle; }

TEST(ShapeVotes, LatinCountsWhereTheOtherScriptsAgree)
{
    AOScriptModel m[kAOScriptModels]{};
    std::vector<int32_t> h(360, 0);
    for (int i = 0; i < 4; ++i) Hit(m[1], 90);
    Hit(m[kAOLatinModel], 270);
    AOHitsToVotes(m, h.data());
    EXPECT_EQ(h[90], 60);   // four kana hits reach 60, not above it
    EXPECT_EQ(h[270], 15);  // so no angle is agreed and Latin counts
    AOHitsToVotes(m, h.data());
    EXPECT_EQ(h[90], 60);  // nothing new, nothing changes

    Hit(m[1], 90);  // a fifth: 75 agrees on 90
    Hit(m[kAOLatinModel], 270);
    Hit(m[kAOLatinModel], 90);
    AOHitsToVotes(m, h.data());
    EXPECT_EQ(h[90], 90);
    EXPECT_EQ(h[270], 15);
}

TEST(ShapeSearch, NearestTemplatesAndTheStartPoint)
{
    AOShapeTemplate t[3]{}, q{};
    q.aiFeature[0] = 100;
    t[0].aiFeature[0] = 110;
    t[1].aiFeature[0] = 90;
    t[2].aiFeature[0] = 100;
    AOL1Hit list[2];
    int32_t listed = 0;
    EXPECT_EQ(AONearestL1(t, 3, q, list, 2, &listed), 2);
    ASSERT_EQ(listed, 2);
    EXPECT_EQ(list[1].index, 0);  // equal distances keep table order
    AOProjectionHit p;
    EXPECT_EQ(AONearestProjection(t, 0, q, &p), -1);
    EXPECT_EQ(p.distance, 1e11);

    ZRSignal r{};
    r.iDataNumber = 127;
    EXPECT_EQ(AORefineStart(r, t[0], 40), 40);  // too short to refine

    double d;
    ASSERT_TRUE(AOStartAngle({10, 0}, 10, 10, 1, &d));
    EXPECT_DOUBLE_EQ(d, 0);
    ASSERT_TRUE(AOStartAngle({0, 10}, 10, 10, 1, &d));
    EXPECT_DOUBLE_EQ(d, 270);
    ASSERT_TRUE(AOStartAngle({10, 0}, 10, 10, 0, &d));
    EXPECT_DOUBLE_EQ(d, 180);
}

TEST(ShapeSearch, VoteAngles)
{
    EXPECT_EQ(AOVoteAngle(-1.0, 359.6), 0);
    EXPECT_TRUE(AOAligned(90, 268, kAOLatinModel));
    EXPECT_EQ(AOVoteAngle(90, 268), 270);
    for (int model = 0; model < kAOScriptModels; ++model) EXPECT_FALSE(AOAligned(0, 50, model));
}

}  // namespace
