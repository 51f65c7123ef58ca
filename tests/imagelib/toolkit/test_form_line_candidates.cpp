// Candidate lines on a projection: marking, counting, walking, gaps, extent, border
// flags and the length a line covers at an angle.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/toolkit/form_line_candidates.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Checks how candidate lines are read from an axis projection. flrMarkCandidateBins turns the
// projection into a bitmap of marked bins, and the counting, gap and walking calls then work on
// the runs in that bitmap. The extent is taken from the projection itself, while the border flags
// come from the object's box and its shift tables. Fixture lends the object caller-made arrays, so
// the later steps can be tested without the marking step.
constexpr ZROwnerTag kCandidateTag = 0xCA4D;

struct Fixture {
    FLRObject o;
    std::vector<int32_t> projection;
    std::vector<uint8_t> bitmap;
    Fixture() { flrObjectInit(&o, kCandidateTag, ZR_STORAGE_TRACKED); }
    ~Fixture() { FreeOwnerBlocks(1, 0, kCandidateTag); }
    // Axis 1 views over caller vectors.
    void Set(std::vector<int32_t> p, std::vector<uint8_t> b)
    {
        // The vectors move into the fixture before their addresses are taken, so the buffers stay
        // valid after Set returns. A second Set replaces the storage, which is why both buffers
        // are set up again each time.
        projection = std::move(p);
        bitmap = std::move(b);
        zrInitBuf(&o.zr_s_ProjectToHorAxis, projection.data(), int32_t(projection.size() * 4),
                  int32_t(projection.size()), kCandidateTag, 3);
        zrInitBuf(&o.zr_s_BitmapOfCandidateLinePixLocation_Hor, bitmap.data(), int32_t(bitmap.size()),
                  int32_t(bitmap.size()), kCandidateTag, 3);
    }
};

std::vector<uint8_t> Marked(const std::vector<int32_t>& p, int32_t threshold)
{
    FLRObject o;
    flrObjectInit(&o, kCandidateTag, ZR_STORAGE_TRACKED);
    ZRBuf proj;
    zrInitBuf(&proj, const_cast<int32_t*>(p.data()), int32_t(p.size() * 4), int32_t(p.size()), kCandidateTag, 3);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a vector.
    EXPECT_EQ(flrMarkCandidateBins(&proj, &o.zr_s_BitmapOfCandidateLinePixLocation_Hor, threshold, 1, 1), 0);
    const auto* b = static_cast<const uint8_t*>(o.zr_s_BitmapOfCandidateLinePixLocation_Hor.cpBuf);
    // Copied out before the release below, which ends the life of the tracked bitmap.
    std::vector<uint8_t> out(b, b + o.zr_s_BitmapOfCandidateLinePixLocation_Hor.iDataNumber);
    FreeOwnerBlocks(1, 0, kCandidateTag);
    return out;
}

TEST(FormLineCandidates, MarkingWidensByOneAndShortProjectionsMarkWhole)
{
    // Bins equal to the threshold stay unmarked: the comparison is strict.
    EXPECT_EQ(Marked({5, 5, 5, 5}, 5), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(Marked({9, 0, 0, 0, 0}, 5), (std::vector<uint8_t>{1, 1, 0, 0, 0}));
    EXPECT_EQ(Marked({0, 0, 0, 0, 9}, 5), (std::vector<uint8_t>{0, 0, 0, 1, 1}));
    EXPECT_EQ(Marked({9, 0}, 5), (std::vector<uint8_t>{1, 1}));
    // Widening by one bin would give only 0, 1, 1; a projection of three bins is marked whole.
    EXPECT_EQ(Marked({0, 0, 9}, 5), (std::vector<uint8_t>{1, 1, 1}));

    ZRBuf proj{}, bitmap{};
    EXPECT_EQ(flrMarkCandidateBins(&proj, &bitmap, 0, 1, 1), -11);
    int32_t one = 1;
    zrInitBuf(&proj, &one, 4, 0, kCandidateTag, 3);
    EXPECT_EQ(flrMarkCandidateBins(&proj, &bitmap, 0, 1, 1), -5);
    // proj still has the zero count that gave -5 above, so -4 shows that the arguments are checked
    // before the count.
    EXPECT_EQ(flrMarkCandidateBins(&proj, &bitmap, 0, -1, 1), -4);
    EXPECT_EQ(flrMarkCandidateBins(&proj, nullptr, 0, 1, 1), -4);
}

TEST(FormLineCandidates, RunsGapsAndWideRunsOfABitmap)
{
    struct Case {
        std::vector<int32_t> projection;
        std::vector<uint8_t> bitmap;
        int32_t candidates, wide, maxGap, minGap;
    };
    // Gaps are counted after a run, not before the first one. In the first case the gaps are 2
    // (bins 3 and 4) and 1 (bin 6). In the third, bin 0 is ignored, so both the largest and
    // smallest gap are 5.
    const Case cases[] = {
        {{0, 9, 9, 0, 0, 9, 0}, {0, 1, 1, 0, 0, 1, 0}, 2, 2, 2, 1},
        {{9, 9, 9}, {1, 1, 1}, 1, 0, 0, 0},  // a run to the end is never wide
        {{0, 3, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0}, 1, 0, 5, 5},
        {{0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.Set(c.projection, c.bitmap);
        f.o.iExtent_Ver = 10;  // a wide run reaches 9
        ASSERT_EQ(flrCountCandidateLines(&f.o, 1), 0);
        ASSERT_EQ(flrCandidateGaps(&f.o, 1), 0);
        EXPECT_EQ(f.o.iNumOfCandidateLines_ProjectToHorAxis, c.candidates);
        EXPECT_EQ(f.o.iNumOfWideRuns_Hor, c.wide);
        EXPECT_EQ(f.o.iMaxGap_Hor, c.maxGap);
        EXPECT_EQ(f.o.iMinGap_Hor, c.minGap);
    }
    Fixture f;
    f.Set({0, 9, 9, 0, 0, 9, 0}, {0, 1, 1, 0, 0, 1, 0});
    int32_t first = 0, last = 0;
    // Starting at bin 3 skips the run 1..2 behind it. Starting at 7, one past the last bin,
    // reports -1, -1 below.
    flrNextCandidateLine(&f.o, 3, &first, &last, 1);
    EXPECT_EQ(std::vector<int32_t>({first, last}), std::vector<int32_t>({5, 5}));
    flrNextCandidateLine(&f.o, 7, &first, &last, 1);
    EXPECT_EQ(std::vector<int32_t>({first, last}), std::vector<int32_t>({-1, -1}));
    EXPECT_EQ(flrNextCandidateLine(&f.o, 0, &first, &last, 3), -4);
    EXPECT_EQ(flrCountCandidateLines(&f.o, 0), -4);
    EXPECT_EQ(flrCandidateGaps(&f.o, 7), -4);
}

TEST(FormLineCandidates, ExtentBridgesOneBinHolesAndStretchesWithTheAngle)
{
    Fixture f;
    f.Set({0, 3, 0, 2, 0, 0, 5}, {0, 0, 0, 0, 0, 0, 0});
    // Bins 1..3 form one stretch across the hole at bin 2, but the two empty bins 4 and 5 cut off
    // bin 6. At 60 degrees the divisor is the sine, 3 / 0.866 = 3.46, cut to 3; the cosine would
    // give 6.
    for (int32_t angle : {0, 30000, 60000, -30000}) EXPECT_EQ(flrAxisExtent(&f.o, 1, angle), 3) << angle;
    EXPECT_EQ(f.o.iExtent_Hor, 3);
    f.Set({4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {0});
    EXPECT_EQ(flrAxisExtent(&f.o, 1, 45000), 14);  // 10 / cos 45 = 14.1
    f.Set({0, 0, 0}, {0});
    EXPECT_EQ(flrAxisExtent(&f.o, 1, 0), 0);  // no ink: no extent, no overrun
    EXPECT_EQ(flrAxisExtent(&f.o, 9, 0), -4);
}

TEST(FormLineCandidates, LengthAtAngleTruncatesBeforeTheMagnitude)
{
    // Angles are in thousandths of a degree. The results fit adding 0.5 and truncating towards
    // zero before the sign is dropped: at 60 degrees 86.6 + 0.5 gives 87, at 150 degrees -86.6 +
    // 0.5 gives -86 and so 86. -30 degrees gives the same as 150, the same line direction.
    const struct {
        int32_t length, angle, want;
    } cases[] = {{100, 150000, 86}, {100, 0, 100}, {100, 90000, 100}, {100, 60000, 87},
                 {100, -30000, 86}, {100, 180000, 100}, {100, 134999, 71}};
    for (const auto& c : cases) EXPECT_EQ(flrLengthAtAngle(c.length, c.angle), c.want) << c.angle;
}

TEST(FormLineCandidates, BorderFlagsCompareTheShiftedBoxWithTheImage)
{
    Fixture f;
    std::vector<int32_t> columnShift = {0, 3}, rowShift = {-2, 0};
    zrInitBuf(&f.o.zr_s_ShiftVerAxis, columnShift.data(), 8, 2, kCandidateTag, 3);
    zrInitBuf(&f.o.zr_s_ShiftHorAxis, rowShift.data(), 8, 2, kCandidateTag, 3);
    ZRImage image{};
    image.iWidth = 20;
    image.iHeight = 10;
    f.o.iLeft = 0, f.o.iRight = 19, f.o.iTop = 2, f.o.iBottom = 6;
    flrProjectionBorderFlags(&image, &f.o);
    // top 2-3 < 0: clipped; bottom 6+3 < 10 fine; left 0+2 >= 0 fine; right 19+0 < 20 fine.
    EXPECT_EQ(f.o.uPositionFlags, 0x02u | 0x04u | 0x10u | 0x40u);
    // A one-row, one-column object at the corner with empty shift tables.
    f.o.zr_s_ShiftVerAxis.iDataNumber = f.o.zr_s_ShiftHorAxis.iDataNumber = 0;
    // The last valid column and row, 19 of 20 and 9 of 10, so a box that just touches the border
    // must not count as clipped.
    f.o.iLeft = f.o.iRight = 19, f.o.iTop = f.o.iBottom = 9;
    flrProjectionBorderFlags(&image, &f.o);
    // 0x01 has taken the place of 0x02 from the first call, so the flags are set anew and not
    // added to the old ones.
    EXPECT_EQ(f.o.uPositionFlags, 0x01u | 0x04u | 0x10u | 0x40u);
}

}  // namespace
