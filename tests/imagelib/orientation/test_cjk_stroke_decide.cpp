#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cjk_limited_allocator.h"
#include "cjk_stroke_fixtures.h"
#include "imagelib/orientation/cjk_stroke_decide.h"
#include "imagelib/orientation/cjk_stroke_proc.h"

namespace {

using cjktest::SetLine;

// A view built stroke by stroke; list(s) place the strokes in the word's lists.
struct View {
    std::unique_ptr<AOStroke[]> strokes = cjktest::StrokeArray(16);
    std::unique_ptr<AOWord> word = cjktest::ZeroWord();
    int count = 0;

    AOStroke& Add(uint8_t ori, int r, int c, int dr, int dc, int n, int weight)
    {
        AOStroke& s = strokes[count];
        SetLine(s, r, c, dr, dc, n);
        s.ori = ori;
        s.weight = weight;
        s.index = count++;
        return s;
    }
    static void Put(int32_t* list, int32_t* n, const AOStroke& s) { list[(*n)++] = s.index; }
    void Rise1(const AOStroke& s) { Put(word->rise_list1, &word->rise_num1, s); }
    void Rise2(const AOStroke& s) { Put(word->rise_list2, &word->rise_num2, s); }
    void Fall1(const AOStroke& s) { Put(word->fall_list1, &word->fall_num1, s); }
    void Fall2(const AOStroke& s) { Put(word->fall_list2, &word->fall_num2, s); }

    int Decide(int W, int H, int* angle) const
    {
        *angle = -7;
        return StrokeOriDecide(strokes.get(), word.get(), count, W, H, 0, angle);
    }
};

TEST(CjkStrokeDecide, Refusals)
{
    int angle;
    View noRising;
    noRising.Fall2(noRising.Add(kAOFalling, 15, 16, 1, 1, 11, 9));
    EXPECT_EQ(noRising.Decide(30, 30, &angle), 0);
    EXPECT_EQ(angle, 0);

    View noFalling;
    noFalling.Rise2(noFalling.Add(kAORising, 2, 16, 1, -1, 15, 9));
    EXPECT_EQ(noFalling.Decide(30, 30, &angle), 0);

    // One class-1 stroke of each kind and nothing else is too little to judge.
    View lone;
    lone.Rise1(lone.Add(kAORising, 2, 16, 1, -1, 15, 9));
    lone.Fall1(lone.Add(kAOFalling, 15, 16, 1, 1, 11, 9));
    EXPECT_EQ(lone.Decide(30, 30, &angle), 0);

    // Both strokes of the pair reach far below the other: no crossing within the box.
    View apart;
    apart.Rise2(apart.Add(kAORising, 8, 10, 1, -1, 9, 9));
    apart.Fall2(apart.Add(kAOFalling, 15, 10, 1, 1, 15, 9));
    EXPECT_EQ(apart.Decide(30, 30, &angle), 0);

    // A list that names a stroke the array does not hold is refused, not read.
    View broken;
    broken.Rise2(broken.Add(kAORising, 2, 16, 1, -1, 15, 9));
    broken.word->fall_list2[broken.word->fall_num2++] = 900;
    EXPECT_EQ(broken.Decide(30, 30, &angle), 0);
}

TEST(CjkStrokeDecide, CrossingPairDecides)
{
    View v;  // a rising stroke from the top, a falling one from its middle
    v.Rise2(v.Add(kAORising, 2, 16, 1, -1, 15, 9));
    v.Fall2(v.Add(kAOFalling, 15, 16, 1, 1, 11, 9));
    int angle;
    EXPECT_EQ(v.Decide(30, 30, &angle), 1);
    EXPECT_EQ(angle, 0);

    // Both starting in the upper half with open starts: turned over.
    View high;
    high.Rise2(high.Add(kAORising, 2, 16, 1, -1, 15, 9));
    high.Fall2(high.Add(kAOFalling, 12, 16, 1, 1, 11, 9));
    EXPECT_EQ(high.Decide(30, 30, &angle), 1);
    EXPECT_EQ(angle, 180);
}

TEST(CjkStrokeDecide, RisingStrokeEndingInThreeDirections)
{
    int angle;
    View v;
    AOStroke& s = v.Add(kAORising, 20, 20, 1, -1, 7, 9);
    s.end_dir0 = 0x15;
    v.Rise1(s);
    EXPECT_EQ(v.Decide(32, 32, &angle), 1);
    EXPECT_EQ(angle, 0);

    // A long horizontal stroke near its start in the lower half turns it to 270.
    View bar;
    AOStroke& t = bar.Add(kAORising, 20, 20, 1, -1, 7, 9);
    t.end_dir0 = 0x15;
    bar.Rise1(t);
    bar.word->best_any = bar.Add(kAOHorizontal, 22, 2, 0, 1, 28, 30).index;
    EXPECT_EQ(bar.Decide(32, 32, &angle), 1);
    EXPECT_EQ(angle, 270);
}

TEST(CjkStrokeProc, ViewAndAngleToSlot)
{
    // Rows: views 0..3; columns: angles 0, 90, 180, 270.
    const int slots[4][4] = {{0, 3, 2, 1}, {3, 2, 1, 0}, {2, 1, 0, 3}, {1, 0, 3, 2}};
    for (int v = 0; v < 4; ++v)
        for (int a = 0; a < 4; ++a) EXPECT_EQ(AOStrokeVoteSlot(v, 90 * a), slots[v][a]) << v << " " << 90 * a;
}

TEST(CjkStrokeProc, BlankRegionVotesNothing)
{
    const int cols = 24, rows = 24, stride = 24;
    std::vector<uint8_t> image(size_t(rows) * stride, 255), planes(size_t(kAOStrokePlaneCount) * rows * stride);
    auto word = cjktest::ZeroWord();
    int32_t votes[4] = {1, 2, 3, 4};
    EXPECT_EQ(StrokeProc(image.data(), nullptr, planes.data(), 0, 0, 0, 2, cols, rows, stride, word.get(), votes, 0), 0);
    EXPECT_EQ(votes[0] + votes[1] + votes[2] + votes[3], 10);
    EXPECT_EQ(word->rise_num1 + word->rise_num2 + word->fall_num1 + word->fall_num2, 0);

    // Without all four stroke arrays and the scratch map: nothing held, nothing voted.
    image[5 * stride + 5] = 0;
    for (int allowed : {0, 2, 4}) {
        cjktest::LimitedAllocator limit(allowed);
        EXPECT_EQ(StrokeProc(image.data(), nullptr, planes.data(), 0, 0, 0, 2, cols, rows, stride, word.get(), votes, 0), 0);
        EXPECT_TRUE(cjktest::LimitedAllocator::Live().empty()) << allowed;
    }
    EXPECT_EQ(votes[0] + votes[1] + votes[2] + votes[3], 10);
}

}  // namespace
