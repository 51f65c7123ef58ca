// The scorer on tiny hand-made answers.
#include <gtest/gtest.h>

#include "tests/pages/score/page_score.h"

using namespace pelvox::score;

namespace {

// Corners run from the top left through top right and bottom right to bottom left, with y
// downwards.
Quad Box(double x, double y, double w, double h) { return {Point{x, y}, Point{x + w, y}, Point{x + w, y + h}, Point{x, y + h}}; }

// Found, missed and false of a match against a table case.
template <typename Match, typename Case>
void ExpectPairing(const Match& m, const Case& c)
{
    // A template because document and hole matches are separate types that share these three
    // counts; the case's text names the table row that failed.
    EXPECT_EQ(m.found, c.found) << c.what;
    EXPECT_EQ(m.missed, c.missed) << c.what;
    EXPECT_EQ(m.falseFound, c.falseFound) << c.what;
}

}  // namespace

TEST(PageScore, CornerErrorIsTheWorstCornerInAnyOrder)
{
    const Quad truth = Box(10, 20, 100, 50);
    EXPECT_DOUBLE_EQ(CornerError(truth, truth), 0);
    // The same outline started from the opposite corner, which must cost nothing.
    const Quad rotatedOrder = {truth[2], truth[3], truth[0], truth[1]};
    EXPECT_DOUBLE_EQ(CornerError(truth, rotatedOrder), 0);
    Quad onePixelOff = truth;
    onePixelOff[1].x += 1;
    EXPECT_DOUBLE_EQ(CornerError(truth, onePixelOff), 1);
    // Every corner is moved by (3, 4), a distance of 5.
    EXPECT_DOUBLE_EQ(CornerError(truth, Box(13, 24, 100, 50)), 5);
}

TEST(PageScore, DocumentsFoundMissedAndFalse)
{
    const std::vector<Quad> truth = {Box(0, 0, 100, 60), Box(300, 0, 100, 60)};
    struct Case {
        const char* what;
        std::vector<Quad> answers;
        int found, missed, falseFound;
        double worst;
    } cases[] = {
        {"perfect", truth, 2, 0, 0, 0},
        {"one pixel off", {Box(1, 0, 100, 60), truth[1]}, 2, 0, 0, 1},
        {"a missing document", {truth[1]}, 1, 1, 0, 0},
        {"a false one", {truth[0], truth[1], Box(600, 400, 50, 50)}, 2, 0, 1, 0},
        {"both merged into one", {Box(0, 0, 400, 60)}, 0, 2, 1, 0},
    };
    for (const Case& c : cases) {
        // With a limit of 40, the merged box fits neither document: its right corners lie 300 from
        // the first one's, its left corners 300 from the second one's. Both count as missed and
        // the box as false.
        const DocumentMatch m = MatchDocuments(truth, c.answers, 40);
        ExpectPairing(m, c);
        EXPECT_DOUBLE_EQ(m.worstCornerError, c.worst) << c.what;
    }
}

TEST(PageScore, MaskFMeasure)
{
    const std::vector<uint8_t> truth = {1, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_DOUBLE_EQ(CompareMasks(truth, truth).f, 1);
    // One ink pixel lost and one ground pixel called ink: precision = recall = 3/4.
    const MaskScore s = CompareMasks(truth, {1, 1, 1, 0, 1, 0, 0, 0});
    EXPECT_DOUBLE_EQ(s.precision, 0.75);
    EXPECT_DOUBLE_EQ(s.recall, 0.75);
    EXPECT_DOUBLE_EQ(s.f, 0.75);
    // An answer without ink finds none of the four ink pixels and scores 0 rather than dividing by
    // zero.
    EXPECT_DOUBLE_EQ(CompareMasks(truth, std::vector<uint8_t>(8, 0)).f, 0);
    EXPECT_DOUBLE_EQ(CompareMasks(truth, {}).f, 0);   // no answer mask at all
    // No ink in truth or answer is full agreement, so an empty page can still score 1.
    EXPECT_DOUBLE_EQ(CompareMasks(std::vector<uint8_t>(8, 0), std::vector<uint8_t>(8, 0)).f, 1);
}

TEST(PageScore, AngleErrorWrapsRound)
{
    EXPECT_DOUBLE_EQ(AngleError(1.5, 1.5), 0);
    EXPECT_DOUBLE_EQ(AngleError(-0.3, 0.3), 0.6);
    // The plain difference is 358 degrees, which is 2 the short way round.
    EXPECT_DOUBLE_EQ(AngleError(179, -179), 2);
    // A document's outline is the same a quarter turn on.
    EXPECT_DOUBLE_EQ(OutlineAngleError(12, 12 - 90), 0);
    // The difference of 88 is 2 short of a quarter turn.
    EXPECT_DOUBLE_EQ(OutlineAngleError(44, -44), 2);
    EXPECT_DOUBLE_EQ(OutlineAngleError(-3, 2), 5);
}

TEST(PageScore, HolesFoundMissedAndFalseWithTheirErrors)
{
    const std::vector<Circle> truth = {{Point{100, 100}, 20}, {Point{100, 900}, 20}};
    struct Case {
        const char* what;
        std::vector<Circle> answers;
        int found, missed, falseFound;
        std::vector<double> centre, radius;
    } cases[] = {
        {"perfect", truth, 2, 0, 0, {0, 0}, {0, 0}},
        {"one pixel off, radius 2 short", {{Point{101, 100}, 18}, truth[1]}, 2, 0, 0, {1, 0}, {2, 0}},
        {"a missing hole", {truth[1]}, 1, 1, 0, {0}, {0}},
        {"a false one, answered first", {{Point{500, 500}, 20}, truth[0], truth[1]}, 2, 0, 1, {0, 0}, {0, 0}},
        {"too far off to be the hole", {{Point{100, 180}, 20}, truth[1]}, 1, 1, 1, {0}, {0}},
    };
    for (const Case& c : cases) {
        // The last case's answer is 80 from the hole, beyond the limit of 50, so it gives one miss
        // and one false hole at once.
        const HoleMatch m = MatchHoles(truth, c.answers, 50);
        ExpectPairing(m, c);
        // The error lists have one entry per found hole; missed and false ones add none. Exact
        // comparison works because the offsets are whole numbers along one axis.
        EXPECT_EQ(m.centreErrors, c.centre) << c.what;
        EXPECT_EQ(m.radiusErrors, c.radius) << c.what;
    }
}

TEST(PageScore, TableReportsOnlyWhatTheFamilyMeasures)
{
    // Samples are added unevenly on purpose of the check: each average divides by its own number
    // of samples, not by the two pages, so a single good code gives 1.000.
    FamilyTable t;
    t.AddPage();
    t.AddAngle(0.5);
    t.AddPage();
    t.AddAngle(1.5);
    t.AddBlank(false, true);
    t.AddBlank(true, true);
    t.AddOrientation(true);
    t.AddOrientation(false);
    t.AddCode(true);
    // Angles 0.5 and 1.5 give mean 1.000 and worst 1.500; one of two blank verdicts is right,
    // hence 0.500 and a count of 1. Measures without samples, including the time in the last
    // column, print "-".
    EXPECT_EQ(t.Row("tool"), "tool\t2\t0\t1.000\t1.500\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t0.500\t1\t0.500\t1.000\t-");
}
