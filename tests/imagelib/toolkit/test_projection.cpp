// Projection along an angle: profile lengths, shift tables, counts, and the bare-plane
// variant's storage modes.
#include <gtest/gtest.h>

#include <numeric>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/projection.h"
#include "toolkit_test_images.h"

namespace {

// Projects rectangles along angles given in thousandths of a degree and checks the two profiles
// and their shift tables. Part A adds up columns, with one shift per row; part B adds up rows,
// with one shift per column. Projection holds the four plain output buffers, fills them through
// Run and frees them when it goes out of scope. The tests compare the results with worked values,
// with a direct pixel count, with an equivalent angle, or with the bare-plane variant, whose
// outputs are described by ZRProjOutput records.
struct Projection {
    ZRBuf profileA = PlainBuf(), shiftA = PlainBuf(), profileB = PlainBuf(), shiftB = PlainBuf();
    ~Projection()
    {
        for (ZRBuf* b : {&profileA, &shiftA, &profileB, &shiftB}) FreeMemory(b->cpBuf);
    }
    // The parts value is a bit set: 1 asks for part A, 2 for part B, and the default 3 for both.
    // Type 1 counts pixels that have the mask bit 0x01 set, type 2 those that do not.
    ZRResult Run(const ZRImage& image, const ZRRect& rect, int32_t angle, int32_t type = 1, int32_t parts = 3)
    {
        return zrProjectAlongAngle(1, &image, &rect, angle, 0x01, type, &profileA, &shiftA, &profileB, &shiftB,
                                   parts);
    }
    // Copies as many entries as the descriptor reports, so the result stays valid after the
    // buffers are freed.
    static std::vector<int32_t> Of(const ZRBuf& b)
    {
        const int32_t* p = static_cast<const int32_t*>(b.cpBuf);
        return std::vector<int32_t>(p, p + b.iDataNumber);
    }
};

TEST(Projection, WorkedExampleAtTwoDegrees)
{
    std::vector<uint8_t> pixels(120 * 70, 1);
    const ZRImage image = GrayView(pixels, 120, 70);
    Projection p;
    // The rectangle is 100 x 50, its bounds inclusive. 100 x tan 2° is 3.49 and 50 x tan 2° is
    // 1.75, so the profiles grow by 3 and 2 entries, to 53 and 102.
    ASSERT_EQ(p.Run(image, {10, 109, 5, 54}, 2000), 0);
    EXPECT_EQ(p.profileB.iDataNumber, 53);
    EXPECT_EQ(p.profileA.iDataNumber, 102);
    const std::vector<int32_t> columns = Projection::Of(p.shiftB), rows = Projection::Of(p.shiftA);
    ASSERT_EQ(columns.size(), 100u);
    ASSERT_EQ(rows.size(), 50u);
    // Column shifts fall from left to right and equal 3 - round(i x tan 2°): i = 14 gives 0.489
    // and keeps 3, i = 15 gives 0.524 and drops to 2. Row shifts rise instead, as round(j x tan
    // 2°).
    for (int i = 0; i < 100; ++i) EXPECT_EQ(columns[i], i < 15 ? 3 : i < 43 ? 2 : i < 72 ? 1 : 0) << i;
    for (int j = 0; j < 50; ++j) EXPECT_EQ(rows[j], j < 15 ? 0 : j < 43 ? 1 : 2) << j;
}

TEST(Projection, ProfilesSumToThePixelCountAtEveryAngle)
{
    std::vector<uint8_t> pixels = RandomPlane(90, 60, 30, 7, 0x11, 0x20);
    const ZRImage image = GrayView(pixels, 90, 60);
    const ZRRect rect{3, 80, 2, 57};
    int32_t counted = 0;
    for (int y = rect.iTop; y <= rect.iBottom; ++y)
        for (int x = rect.iLeft; x <= rect.iRight; ++x) counted += pixels[y * 90 + x] & 1;
    // The list puts angles on both sides of 45 and 135 degrees and adds negative ones and one near
    // a full turn. Shifting moves a pixel to another entry but must not lose or double it, so each
    // profile's sum stays the same.
    for (int32_t angle : {0, 2000, 30000, 44999, 45000, 60000, 90000, 120000, 134999, 135000, 170000, 180000,
                          -5000, -180000, 359000}) {
        Projection p;
        ASSERT_EQ(p.Run(image, rect, angle), 0);
        const std::vector<int32_t> a = Projection::Of(p.profileA), b = Projection::Of(p.profileB);
        EXPECT_EQ(std::accumulate(a.begin(), a.end(), 0), counted) << angle;
        EXPECT_EQ(std::accumulate(b.begin(), b.end(), 0), counted) << angle;
        Projection unset;  // type 2 counts the rest
        unset.Run(image, rect, angle, 2);
        const std::vector<int32_t> rest = Projection::Of(unset.profileA);
        // The rectangle holds 78 x 56 pixels, so the two types together must account for all of
        // them.
        EXPECT_EQ(std::accumulate(rest.begin(), rest.end(), 0), 78 * 56 - counted);
    }
}

TEST(Projection, EquivalentAnglesGiveTheSameOutputs)
{
    std::vector<uint8_t> pixels = RandomPlane(40, 30, 50, 3);
    const ZRImage image = GrayView(pixels, 40, 30);
    // The angles in each pair differ by a multiple of 90 degrees, the period of these outputs.
    const std::pair<int32_t, int32_t> same[] = {{45000, 135000}, {0, 180000}, {0, -180000}, {0, 90000},
                                                {20000, 110000}};
    for (const auto& [first, second] : same) {
        Projection p, q;
        p.Run(image, {0, 39, 0, 29}, first);
        q.Run(image, {0, 39, 0, 29}, second);
        EXPECT_EQ(Projection::Of(p.profileA), Projection::Of(q.profileA)) << first << " " << second;
        EXPECT_EQ(Projection::Of(p.shiftB), Projection::Of(q.shiftB)) << first << " " << second;
    }
}

TEST(Projection, OtherTypesCountNothingButPartBStillShifts)
{
    std::vector<uint8_t> pixels(50 * 20, 1);
    const ZRImage image = GrayView(pixels, 50, 20);
    Projection p;
    ASSERT_EQ(p.Run(image, {0, 49, 0, 19}, 10000, 3), 0);
    for (int32_t v : Projection::Of(p.profileA)) EXPECT_EQ(v, 0);
    for (int32_t v : Projection::Of(p.shiftA)) EXPECT_EQ(v, 0);
    // Column 0 has the largest shift, which is just what the profile adds to the 20 rows.
    EXPECT_EQ(Projection::Of(p.shiftB).front(), p.profileB.iDataNumber - 20);
    // A part that is not asked for may be missing; no part at all does nothing.
    ZRBuf profile = PlainBuf(), shifts = PlainBuf();
    const ZRRect rect{0, 49, 0, 19};
    EXPECT_EQ(zrProjectAlongAngle(1, &image, &rect, 0, 1, 1, nullptr, nullptr, &profile, &shifts, 2), 0);
    EXPECT_EQ(zrProjectAlongAngle(1, &image, &rect, 0, 1, 1, nullptr, nullptr, nullptr, nullptr, 0), 0);
    // Asking for part A as well makes its missing buffers an error. The rectangle below fails
    // because right bound 50 is one past the last column.
    EXPECT_EQ(zrProjectAlongAngle(1, &image, &rect, 0, 1, 1, nullptr, nullptr, &profile, &shifts, 3), ZR_ERR_PARAM);
    const ZRRect outside{0, 50, 0, 19};
    EXPECT_EQ(zrProjectAlongAngle(1, &image, &outside, 0, 1, 1, nullptr, nullptr, &profile, &shifts, 2), ZR_ERR_PARAM);
    // A large enough buffer is kept and zeroed over its whole capacity.
    std::fill_n(static_cast<int32_t*>(profile.cpBuf), profile.iBufSize / 4, 77);
    void* kept = profile.cpBuf;
    const ZRRect narrow{0, 9, 0, 9};
    // Type 3 counts nothing and the 10 x 10 rectangle needs only the start of the buffer, so a
    // zero in the last entry can come only from the clearing.
    ASSERT_EQ(zrProjectAlongAngle(1, &image, &narrow, 0, 1, 3, nullptr, nullptr, &profile, &shifts, 2), 0);
    EXPECT_EQ(profile.cpBuf, kept);
    EXPECT_EQ(static_cast<int32_t*>(profile.cpBuf)[profile.iBufSize / 4 - 1], 0);
    FreeMemory(profile.cpBuf);
    FreeMemory(shifts.cpBuf);
}

TEST(ProjectionPlane, MatchesTheImageVariantAndChecksItsStorage)
{
    std::vector<uint8_t> pixels = RandomPlane(30, 20, 40, 11, 5, 9);
    ZRImage image = GrayView(pixels, 30, 20);
    const ZRRect rect{1, 28, 1, 18};
    std::vector<uint8_t> masked(pixels);
    // The plane variant matches the value 5, while Run tests bit 0x01. Turning 5 into 1 and the
    // rest into 0 makes both count the same pixels.
    for (uint8_t& v : masked) v = v == 5 ? 1 : 0;
    image.ucpData = masked.data();
    Projection reference;
    reference.Run(image, rect, 7000);

    int32_t* profile = nullptr;
    int32_t profileCap = 0, profileLen = 0, shiftCount = 0, bCount = 0, bShifts = 0;
    std::vector<int32_t> fixed(8);
    int32_t fixedCap = int32_t(fixed.size() * 4), scratchCap = 0;
    // Each record holds a buffer, its capacity in bytes, a mode and a place for the entry count.
    // Mode 1 allocates through a pointer's address, mode 2 uses the caller's fixed buffer, and
    // mode 8 works without a caller's buffer.
    ZRProjOutput a{&profile, &profileCap, 1, &profileLen};
    ZRProjOutput sA{nullptr, nullptr, 8, &shiftCount};
    ZRProjOutput b{fixed.data(), &fixedCap, 2, &bCount};
    ZRProjOutput sB{nullptr, &scratchCap, 8, &bShifts};
    // Only part A is requested, so the eight-entry buffer in b does no harm here; part B would
    // need at least 18 entries, one per row.
    ASSERT_EQ(zrProjectPlaneAlongAngle(1, pixels.data(), 30, 0, &rect, 7000, 5, 1, a, sA, b, sB, 1, 2), 0);
    EXPECT_EQ(std::vector<int32_t>(profile, profile + profileLen), Projection::Of(reference.profileA));
    EXPECT_EQ(shiftCount, 18);
    // Part B's fixed profile is too small; a profile without a buffer is refused.
    EXPECT_EQ(zrProjectPlaneAlongAngle(1, pixels.data(), 30, 0, &rect, 7000, 5, 1, a, sA, b, sB, 2, 2),
              ZR_ERR_SMALLBUF);
    ZRProjOutput none{nullptr, nullptr, 0, nullptr};
    EXPECT_EQ(zrProjectPlaneAlongAngle(1, pixels.data(), 30, 0, &rect, 7000, 5, 1, none, sA, b, sB, 1, 2),
              ZR_ERR_PARAM);
    ZRProjOutput odd{&profile, &profileCap, 3, &profileLen};
    EXPECT_EQ(zrProjectPlaneAlongAngle(1, pixels.data(), 30, 0, &rect, 7000, 5, 1, odd, sA, b, sB, 1, 2),
              ZR_ERR_PARAM);
    FreeMemory(profile);
}

}  // namespace
