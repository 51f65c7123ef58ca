// Stroke pairs and their join codes: the partner search, the box-entry test of a
// rising stroke, the direction bits, the code fill within the array's capacity and the
// small geometric tests beside them.
#include <gtest/gtest.h>

#include <cstring>

#include "cjk_stroke_fixtures.h"
#include "imagelib/orientation/cjk_stroke_pairing.h"

namespace {

using namespace cjktest;

// A rising hook: steep from (0, 10) down to the left, then flatter, ending in its
// leftmost column (11, 2); slope -1 through its middle.
void SetHook(AOStroke& s, int index)
{
    SetPoints(s, {{0, 10}, {1, 10}, {2, 9}, {3, 9}, {4, 8}, {5, 8}, {6, 7}, {7, 6}, {8, 5}, {9, 4}, {10, 3}, {11, 2}});
    s.ori = kAORising;
    s.slant = -1.0;
    s.index = index;
}

void SetStroke(AOStroke& s, int index, uint8_t ori, int r, int c, int dr, int dc, int n)
{
    SetLine(s, r, c, dr, dc, n);
    s.ori = ori;
    s.index = index;
}

TEST(CjkStrokePairing, HookFindsItsVerticalOrFallingPartner)
{
    struct Case {
        int verticalFirstRow;  // 10 points down column 6
        bool withFalling;
        int result;
        int partner;
    };
    // The hook ends in row 11: a vertical starting 2 rows above over 10 points (0.2) wins
    // over the falling stroke, one starting 3 rows above (0.3) does not.
    for (Case c : {Case{9, false, 1, 1}, Case{9, true, 1, 1}, Case{8, true, 3, 2}, Case{8, false, 1, 1}}) {
        auto s = StrokeArray(3);
        SetHook(s[0], 0);
        SetStroke(s[1], 1, kAOVertical, c.verticalFirstRow, 6, 1, 0, 10);
        SetStroke(s[2], 2, c.withFalling ? kAOFalling : kAOHorizontal, 2, 12, 1, 1, 7);
        const AOStroke* partner = nullptr;
        EXPECT_EQ(FindClassType(&s[0], s.get(), 3, &partner), c.result) << c.verticalFirstRow;
        EXPECT_EQ(partner, &s[c.partner]);
    }
    auto s = StrokeArray(2);
    SetHook(s[0], 0);
    SetStroke(s[1], 1, kAOVertical, 9, 6, 1, 0, 10);
    const AOStroke* partner = nullptr;
    s[0].list_y[11] = 3;  // no longer ends in its leftmost column
    EXPECT_EQ(FindClassType(&s[0], s.get(), 2, &partner), 0);
    SetLine(s[0], 0, 10, 1, -1, 12);  // straight: its runs do not shorten
    s[0].ori = kAORising;
    EXPECT_EQ(FindClassType(&s[0], s.get(), 2, &partner), 0);
    EXPECT_EQ(partner, nullptr);
}

TEST(CjkStrokePairing, FallingStrokeMeetsOneRunningDownLeft)
{
    auto s = StrokeArray(2);
    SetStroke(s[0], 0, kAOFalling, 10, 3, 1, 1, 8);   // ends at (17, 10)
    SetStroke(s[1], 1, kAOVertical, 6, 17, 1, -1, 11); // ends at (16, 7)
    const AOStroke* partner = nullptr;
    EXPECT_EQ(FindClassType(&s[0], s.get(), 2, &partner), 0);
    SetStroke(s[1], 1, kAOVertical, 6, 21, 1, -1, 11); // ends at (16, 11): one up, one right
    EXPECT_EQ(FindClassType(&s[0], s.get(), 2, &partner), 5);
    EXPECT_EQ(partner, &s[1]);
}

TEST(CjkStrokePairing, RisingLineMustEnterThroughTopAndLeft)
{
    auto s = StrokeArray(1);
    SetHook(s[0], 0);
    EXPECT_EQ(TakePStrokeCheck(&s[0], 32, 32), 1);
    s[0].slant = 0.0;  // taken as slope 1000: the line leaves through the right edge
    EXPECT_EQ(TakePStrokeCheck(&s[0], 32, 32), 0);
    s[0].slant = 1e-300;  // a line far outside the box is no entry either
    EXPECT_EQ(TakePStrokeCheck(&s[0], 32, 32), 0);
    s[0].slant = -1.0;
    EXPECT_EQ(TakePStrokeCheck(&s[0], 12, 32), 0);  // stroke not in the left half
    s[0].ori = kAOFalling;
    EXPECT_EQ(TakePStrokeCheck(&s[0], 32, 32), 0);
}

TEST(CjkStrokePairing, DirectionBitsOfAStrokeSeenFromAPoint)
{
    struct Case {
        uint8_t ori;
        int row, col;
        uint8_t bits;
    };
    // Box rows 5..9, columns 10..20.
    for (Case c : {Case{kAOHorizontal, 7, 10, 0x01}, Case{kAOHorizontal, 7, 20, 0x10}, Case{kAOHorizontal, 7, 15, 0x11},
                   Case{kAOVertical, 5, 15, 0x40}, Case{kAOVertical, 9, 15, 0x04}, Case{kAOVertical, 7, 15, 0x44},
                   Case{kAORising, 4, 15, 0x20}, Case{kAORising, 9, 15, 0x02}, Case{kAORising, 7, 15, 0x22},
                   Case{kAOFalling, 5, 15, 0x80}, Case{kAOFalling, 10, 15, 0x08}, Case{kAOFalling, 7, 15, 0x88},
                   Case{0, 7, 15, 0x00}}) {
        AOJoinCode code{};
        code.stored_ori = kJoinNoStroke;
        AssignCodeOri(c.row, c.col, 9, 20, 5, 10, &code, c.ori);
        EXPECT_EQ(code.dirs, c.bits) << int(c.ori) << " " << c.row << "," << c.col;
    }
    // A diagonal within one row: the side of its first column decides.
    AOJoinCode flat{};
    flat.stored_ori = kJoinNoStroke;
    AssignCodeOri(7, 11, 7, 20, 7, 10, &flat, kAOFalling);
    EXPECT_EQ(flat.dirs, 0x80);
    // A code with no bits yet first takes its kept stroke, once.
    AOJoinCode kept{};
    kept.stored_ori = kAOVertical;
    kept.box_max_x = 9, kept.box_max_y = 15, kept.box_min_x = 5, kept.box_min_y = 15;
    AssignCodeOri(3, 15, 9, 20, 5, 10, &kept, kAOHorizontal);
    EXPECT_EQ(kept.dirs, 0x40 | 0x11);
    AssignCodeOri(12, 15, 9, 20, 5, 10, &kept, kAOHorizontal);
    EXPECT_EQ(kept.dirs, 0x40 | 0x11);
}

// A hook on a vertical (rows 9..18 of column 6), and three falling strokes ending at
// (26, 24), just below and left of the end (25, 25) of a stroke running down to the
// left. Room for one more stroke.
std::unique_ptr<AOStroke[]> PairedStrokes()
{
    auto s = StrokeArray(7);
    SetHook(s[0], 0);
    SetStroke(s[1], 1, kAOVertical, 9, 6, 1, 0, 10);
    SetStroke(s[2], 2, kAOHorizontal, 20, 30, 1, -1, 6);
    for (int i = 3; i < 6; ++i) {
        SetPoints(s[i], {{16 + i, 15 + i}, {17 + i, 16 + i}, {18 + i, 17 + i}, {19 + i, 18 + i}, {20 + i, 19 + i},
                         {26, 24}});
        s[i].ori = kAOFalling;
        s[i].index = i;
    }
    s[6].index = 6;
    return s;
}

TEST(CjkStrokePairing, CodesFillTheArrayUpToItsCapacity)
{
    auto s = PairedStrokes();
    AOJoinCode codes[5];
    std::memset(codes, 0xEE, sizeof(codes));
    int32_t count = 6, made = -1;
    OnlyStrokeIntegrate(s.get(), &count, codes, 5, &made, 32, 32);
    EXPECT_EQ(count, 6);
    ASSERT_EQ(made, 4);
    EXPECT_EQ(codes[0].kind, 1);
    EXPECT_EQ(codes[0].col, 6);
    EXPECT_EQ(codes[0].row, (9 + 7) / 2);  // the hook crosses column 6 in row 7
    EXPECT_EQ(codes[0].dirs, 0x22 | 0x40);
    EXPECT_EQ(codes[0].score, 30);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(codes[i].kind, 0);
        EXPECT_EQ(codes[i].dirs, 0xD0);
    }
    EXPECT_EQ(codes[4].stored_ori, kJoinNoStroke);  // ready for the next code

    OnlyStrokeIntegrate(s.get(), &count, codes, 5, &made, 32, 24);  // the pair spans the whole height
    EXPECT_EQ(codes[0].score, 50);

    std::memset(codes, 0xEE, sizeof(codes));
    OnlyStrokeIntegrate(s.get(), &count, codes, 2, &made, 32, 32);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(codes[2].kind, 0xEE);  // nothing written past the capacity
    EXPECT_EQ(codes[2].stored_ori, 0xEE);
    OnlyStrokeIntegrate(s.get(), &count, nullptr, 0, &made, 32, 32);
    EXPECT_EQ(made, 0);
}

TEST(CjkStrokePairing, StrokeAtTheHooksEndSpoilsIt)
{
    auto s = PairedStrokes();
    SetStroke(s[6], 6, kAOHorizontal, 12, 3, 0, 1, 4);  // starts beside the hook's end (11, 2)
    AOJoinCode codes[8];
    int32_t count = 7, made = -1;
    StrokeIntegrate(nullptr, s.get(), &count, codes, 8, &made, 32, 32);
    ASSERT_EQ(made, 3);
    EXPECT_EQ(codes[0].kind, 0);
}

TEST(CjkStrokePairing, BoxOverlapVectorAlignmentAndTemplateHit)
{
    auto s = StrokeArray(2);
    SetPoints(s[0], {{0, 0}, {4, 4}});
    SetPoints(s[1], {{4, 4}, {9, 9}});
    EXPECT_EQ(CheckOverlap(&s[0], &s[1]), 1);  // one shared corner pixel
    SetPoints(s[1], {{5, 4}, {9, 9}});
    EXPECT_EQ(CheckOverlap(&s[0], &s[1]), 0);

    EXPECT_EQ(FirstCheckConnectOri(0, 0, 3, 4, 10, 10, 1.0, 16, 18), 1);  // parallel
    EXPECT_EQ(FirstCheckConnectOri(0, 0, 3, 0, 0, 0, 0.1, 0, 5), 0);    // square
    EXPECT_EQ(FirstCheckConnectOri(0, 0, 0, 0, 0, 0, 0.0, 0, 5), 0);    // no direction
    // Long vectors: the squared products pass 32 bits.
    EXPECT_EQ(FirstCheckConnectOri(0, 0, 60000, 60000, 0, 0, 0.99, 50000, 50000), 1);

    const AOTemplateEntry entries[] = {{'a', 9}, {'b', 5}, {'b', 7}};
    int32_t votes[4] = {};
    EXPECT_EQ(CrossTemplate(entries, 3, 2, votes), 1);
    EXPECT_EQ(votes[2], 5);
    EXPECT_EQ(CrossTemplate(entries, 1, 2, votes), 0);
    EXPECT_EQ(votes[2], 5);
}

}  // namespace
