/*
 * Checks the template database against the source table it is built from, and then its lifetime.
 * Each source gives a chain of window centres, from which an upright path and a half-turned one
 * are derived, with tight and loose bounds per window. The database is one shared instance: mode 0
 * builds it on demand, mode 2 only looks it up and mode 1 releases it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "imagelib/exports/engine_resets.h"
#include "imagelib/orientation/template_db.h"

namespace {

class TemplateDb : public ::testing::Test {
protected:
    // Releasing after each test makes the next one start unbuilt; a repeated release is harmless.
    void TearDown() override { CPRTemplateDb(1); }
};

// Every path follows from its chain of centres, which runs clockwise from the top edge; loose windows 0 and 21 admit
// the whole grid and tight window 21 admits nothing.
TEST_F(TemplateDb, PathsFollowTheirWindowCentres)
{
    const CPRTemplate* db = CPRTemplateDb(0);
    ASSERT_NE(db, nullptr);
    int known = 0;
    for (int i = 0; i < kCPRTemplateCount; ++i) {
        const CPRTemplateSource& src = CPRTemplateSourceAt(i);
        EXPECT_STREQ(db[i].szName, src.name);
        EXPECT_EQ(db[i].iWeight, src.weight);
        // A source without centres is skipped here but still fails the test, through the count of
        // known paths at the end.
        if (!src.centres) continue;
        ++known;
        EXPECT_EQ(src.centres[0][1], 0) << src.name;
        EXPECT_EQ(src.centres[0][0], src.centres[20][0]) << src.name;
        EXPECT_EQ(src.centres[0][1], src.centres[20][1]) << src.name;
        // Centre 20 repeats centre 0, so the sum closes without a wrap-around term. Going (0,0),
        // (10,0), (10,10) gives +100: right, then down, is clockwise.
        int64_t area = 0;  // twice the signed area: positive runs clockwise with y down
        for (int k = 0; k < kCPRPathWindows - 1; ++k)
            area += src.centres[k][0] * src.centres[k + 1][1] - src.centres[k + 1][0] * src.centres[k][1];
        EXPECT_GT(area, 0) << src.name;
        for (int turned = 0; turned < 2; ++turned) {
            const CPRPath& p = db[i].aPath[turned];
            for (int k = 0; k < kCPRPathWindows; ++k) {
                // A half turn on the 0 to 99 grid maps c to 99 - c.
                const int cx = turned ? 99 - src.centres[k][0] : src.centres[k][0];
                const int cy = turned ? 99 - src.centres[k][1] : src.centres[k][1];
                EXPECT_EQ(p.aiTightXLo[k], cx - 10);
                EXPECT_EQ(p.aiTightXHi[k], cx + 10);
                EXPECT_EQ(p.aiTightYLo[k], cy - 10);
                EXPECT_EQ(p.aiTightYHi[k], cy + 10);
                if (k == 0) continue;
                // A loose window spans the tight windows of this step and the one before, plus 10,
                // so window 0 has no such rule.
                EXPECT_EQ(p.aiLooseXLo[k], std::min(p.aiTightXLo[k - 1], p.aiTightXLo[k]) - 10);
                EXPECT_EQ(p.aiLooseXHi[k], std::max(p.aiTightXHi[k - 1], p.aiTightXHi[k]) + 10);
                EXPECT_EQ(p.aiLooseYLo[k], std::min(p.aiTightYLo[k - 1], p.aiTightYLo[k]) - 10);
                EXPECT_EQ(p.aiLooseYHi[k], std::max(p.aiTightYHi[k - 1], p.aiTightYHi[k]) + 10);
            }
            // The turned limits are the upright ones mirrored: 99 - 101 = -2 and 99 - (-1) = 100.
            const int lo = turned ? -2 : -1, hi = turned ? 100 : 101, shut = turned ? 100 : -1;
            for (int k : {0, 21}) {
                EXPECT_EQ(p.aiLooseXLo[k], lo);
                EXPECT_EQ(p.aiLooseYLo[k], lo);
                EXPECT_EQ(p.aiLooseXHi[k], hi);
                EXPECT_EQ(p.aiLooseYHi[k], hi);
            }
            // Upright, a high y bound of -1 shuts the window; turned, a low x bound of 100 does.
            EXPECT_EQ(p.aiTightXLo[21], shut);
            EXPECT_EQ(p.aiTightYHi[21], shut);
        }
        const CPRPath zero{};
        EXPECT_EQ(std::memcmp(&db[i].aPath[2], &zero, sizeof zero), 0);
    }
    EXPECT_EQ(known, kCPRTemplateCount);
    // Literal values check the formulas independently: centre x 38 turns into 61, and 61 - 10 =
    // 51.
    EXPECT_EQ(db[kArial2].aPath[1].aiTightXLo[0], 51);
    EXPECT_EQ(db[kArial2].aPath[0].aiLooseXHi[1], 86);
    EXPECT_EQ(db[kArial2].aPath[0].aiLooseXLo[1], 18);
    EXPECT_EQ(db[kArial2].aPath[0].aiLooseYHi[1], 21);
}

TEST_F(TemplateDb, BuiltOnceAndReleasedByModeOne)
{
    const CPRTemplate* first = CPRTemplateDb(0);
    EXPECT_EQ(CPRTemplateDb(0), first);
    EXPECT_EQ(CPRTemplateDb(2), first);
    EXPECT_EQ(CPRTemplateDb(1), nullptr);
    EXPECT_EQ(CPRTemplateDb(2), nullptr);
    EXPECT_EQ(CPRTemplateDb(1), nullptr);
    // Rebuilt so that the engine-wide release below has something to free.
    EXPECT_NE(CPRTemplateDb(0), nullptr);
    ReleaseEngineCaches();  // the library's termination releases it too
    EXPECT_EQ(CPRTemplateDb(2), nullptr);
}

}  // namespace
