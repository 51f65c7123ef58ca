// The engine's random sequence against the C library's, and the skew vote on drawn edge
// maps: accuracy over the whole range, rounding to the step, determinism, and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>

#include "imagelib/cropdeskew/cdc_random.h"
#include "imagelib/cropdeskew/skew_angle.h"
#include "tests/imagelib/cropdeskew/edge_map_fixture.h"

namespace {

TEST(CdcRandom, SameSequenceAsTheCLibrary)
{
    for (unsigned start : {0u, 1u, 2u, 57u, 12345u, 2147483647u, 2147483648u, 4294967295u}) {
        srand(start);
        cdcSrand(start);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(cdcRand(), rand()) << "start " << start << " draw " << i;
    }
}

// The default arguments of the whole-document step for a tall document.
int Measure(const CDCInfo& info, double* angle)
{
    return cdcGetSkewedAngle(0xC0, &info, 5, angle, 2, 3, 0.1f, int(1.2000000178813934 * 0.9 * 100));
}

TEST(SkewAngle, WithinAStepOfTheDrawnAngleAndOnTheGrid)
{
    for (double truth : {-10.0, -7.7, -5.0, -1.5, -0.3, 0.0, 0.3, 1.5, 2.3, 5.0, 10.0}) {
        EdgeMapFixture f(900, 1300);
        f.document(450, 650, 700, 1000, truth);
        double angle = 99;
        ASSERT_EQ(Measure(f.info, &angle), 1) << truth;
        EXPECT_NEAR(angle, truth, 0.1 + 1e-6) << truth;
        EXPECT_NEAR(angle * 10, std::round(angle * 10), 1e-4) << angle;
    }
}

// Angles between two steps: within a step of the truth, and leaning neither way on
// average (weighing each bin at its lower edge pulled every answer toward 0).
TEST(SkewAngle, BetweenStepsNoLeanTowardZero)
{
    const double truths[] = {-7.83, -4.67, -2.18, -2.13, -1.17, -0.67, 0.46, 0.72,
                             1.33,  1.78,  3.27,  4.12,  5.36,  6.14,  8.86, 9.55};
    double lean = 0;
    for (double truth : truths) {
        EdgeMapFixture f(900, 1300);
        f.document(450, 650, 700, 1000, truth);
        double angle = 99;
        ASSERT_EQ(Measure(f.info, &angle), 1) << truth;
        EXPECT_NEAR(angle, truth, 0.1) << truth;
        lean += std::fabs(angle) - std::fabs(truth);
    }
    EXPECT_NEAR(lean / std::size(truths), 0.0, 0.025);
}

TEST(SkewAngle, SmallDocumentAndOneAlongTheFrameTop)
{
    // A card-sized document: denser scan lines.
    EdgeMapFixture card(500, 400);
    card.document(250, 200, 340, 215, -4.0);
    double angle = 0;
    ASSERT_EQ(Measure(card.info, &angle), 1);
    EXPECT_NEAR(angle, -4.0, 0.1 + 1e-6);

    // A straight scan start along the first rows counts only 15 % in bin 0, so the turned
    // document's own borders still win.
    EdgeMapFixture frame(900, 1300);
    frame.document(450, 660, 700, 1000, 1.5);
    for (int y = 0; y < 3; ++y) frame.line(0, y, 899, y);
    frame.info.nDocPos_Top = 0;
    ASSERT_EQ(Measure(frame.info, &angle), 1);
    EXPECT_NEAR(angle, 1.5, 0.1 + 1e-6);
}

TEST(SkewAngle, DeterministicAndLeavesTheHostGeneratorAlone)
{
    EdgeMapFixture f(900, 1300);
    f.document(450, 650, 700, 1000, 3.3);
    srand(99);
    const int hostFirst = rand();
    srand(99);
    double a = 0, b = 0;
    ASSERT_EQ(Measure(f.info, &a), 1);
    ASSERT_EQ(Measure(f.info, &b), 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(rand(), hostFirst);
}

TEST(SkewAngle, NoAngleLeavesTheResultAlone)
{
    EdgeMapFixture empty(900, 1300);
    empty.info.nDocPos_Left = 100, empty.info.nDocPos_Right = 800;
    empty.info.nDocPos_Top = 100, empty.info.nDocPos_Bottom = 1200;
    double angle = 7;
    EXPECT_EQ(Measure(empty.info, &angle), 0);
    EXPECT_EQ(angle, 7);

    EdgeMapFixture f(900, 1300);
    f.document(450, 650, 700, 1000, 2.0);
    EXPECT_EQ(cdcGetSkewedAngle(0xC0, &f.info, 5, &angle, 2, 3, 45.0f, 108), 0);  // step too coarse
    EXPECT_EQ(cdcGetSkewedAngle(0xC0, &f.info, 5, &angle, 2, 500, 0.1f, 108), 0);  // window wider than the bins
    EXPECT_EQ(angle, 7);
    // A step under 0.05 is raised to 0.05.
    ASSERT_EQ(cdcGetSkewedAngle(0xC0, &f.info, 5, &angle, 2, 3, 0.01f, 108), 1);
    EXPECT_NEAR(angle * 20, std::round(angle * 20), 1e-4);
    EXPECT_NEAR(angle, 2.0, 0.05 + 1e-6);
}

}  // namespace
