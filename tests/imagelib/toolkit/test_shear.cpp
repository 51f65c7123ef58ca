// Shear along an angle: output sizes, shifts, the mapping back to the source, and the
// bare-plane variant's storage modes.
#include <gtest/gtest.h>

#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/shear.h"
#include "toolkit_test_images.h"

namespace {

// Shears rectangles of gray images and proves the result by mapping output pixels back to the
// source through the shift table. Sheared owns the output image and the table as plain blocks and
// frees both, so it is passed by reference. ExpectInverse does the mapping for an angle in
// thousandths of a degree, and the tests add fixed sizes, equivalent angles and refusals. The
// bare-plane variant is compared with the image variant byte for byte.
struct Sheared {
    ZRImage out{};
    ZRBuf shifts = PlainBuf();
    Sheared() { zrImageSetOwner(&out, 0, ZR_STORAGE_PLAIN); }
    ~Sheared()
    {
        FreeMemory(out.zr_s_Buf.cpBuf);
        FreeMemory(shifts.cpBuf);
    }
    int32_t Shift(int i) const { return static_cast<const int32_t*>(shifts.cpBuf)[i]; }
};

// Every output pixel maps back to its source pixel; the rest holds the fill value.
void ExpectInverse(const ZRImage& src, const ZRRect& r, int32_t angle, const Sheared& s)
{
    const int32_t w = r.iRight - r.iLeft + 1, h = r.iBottom - r.iTop + 1;
    // The remainder in C++ keeps the sign, so adding 180000 and reducing again brings negative
    // angles into 0 to 179999: -45000 becomes 135000.
    const int32_t folded = (angle % 180000 + 180000) % 180000;
    // Below 45 and from 135 degrees the columns move vertically, with one shift per column; in
    // between the rows move sideways, with one shift per row.
    const bool byColumns = folded < 45000 || folded >= 135000;
    int32_t covered = 0;
    for (int32_t y = 0; y < s.out.iHeight; ++y)
        for (int32_t x = 0; x < s.out.iWidth; ++x) {
            const int32_t sx = byColumns ? r.iLeft + x : r.iLeft + x - s.Shift(y);
            const int32_t sy = byColumns ? r.iTop + y - s.Shift(x) : r.iTop + y;
            // Indexing by width relies on output rows without padding.
            const uint8_t got = s.out.ucpData[y * s.out.iWidth + x];
            if (sx < r.iLeft || sx > r.iRight || sy < r.iTop || sy > r.iBottom) {
                ASSERT_EQ(got, 128) << x << "," << y;
                continue;
            }
            ASSERT_EQ(got, src.ucpData[sy * src.iBytesPerLine + sx]) << x << "," << y;
            ++covered;
        }
    // The loop alone would accept an output that is too small, since it visits only pixels that
    // exist. The count shows that the whole rectangle arrived.
    EXPECT_EQ(covered, w * h);
}

TEST(Shear, ThirtyDegreesOnAHundredColumns)
{
    std::vector<uint8_t> pixels = RandomPlane(110, 40, 50, 5, 200, 10);
    const ZRImage src = GrayView(pixels, 110, 40);
    const ZRRect r{5, 104, 3, 32};
    Sheared s;
    ASSERT_EQ(zrShearAlongAngle(1, &src, &r, 30000, &s.out, &s.shifts, 128), 0);
    EXPECT_EQ(s.out.iWidth, 100);
    // 100 x tan 30° is 57.7, rounded to 58 extra rows. Column 0 gets the full shift.
    EXPECT_EQ(s.out.iHeight, 30 + 58);
    EXPECT_EQ(s.out.iBytesPerLine, 100);
    EXPECT_EQ(s.Shift(0), 58);
    EXPECT_EQ(s.shifts.iDataNumber, 100);
    ExpectInverse(src, r, 30000, s);
}

TEST(Shear, AnglesAcrossBothBandsMapBack)
{
    std::vector<uint8_t> pixels = RandomPlane(60, 50, 50, 8, 200, 10);
    const ZRImage src = GrayView(pixels, 60, 50);
    const ZRRect r{4, 43, 6, 35};
    // 44999 and 45000, like 134999 and 135000, sit on either side of a change between column and
    // row shear.
    for (int32_t angle : {0, 2000, 30000, 44999, 45000, 60000, 90000, 100000, 134999, 135000, 150000}) {
        Sheared s;
        ASSERT_EQ(zrShearAlongAngle(1, &src, &r, angle, &s.out, &s.shifts, 128), 0);
        ExpectInverse(src, r, angle, s);
    }
    Sheared at150;
    zrShearAlongAngle(1, &src, &r, 150000, &at150.out, &at150.shifts, 128);
    // Past 135 degrees the slope is reversed: the first column stays put and the shifts grow to
    // the right, unlike at 30 degrees.
    EXPECT_EQ(at150.Shift(0), 0);
    EXPECT_GT(at150.Shift(39), 0);
    Sheared at45;
    zrShearAlongAngle(1, &src, &r, 45000, &at45.out, &at45.shifts, 128);
    EXPECT_EQ(at45.out.iHeight, 30);  // row shear
}

TEST(Shear, EquivalentAnglesGiveTheSameImage)
{
    std::vector<uint8_t> pixels = RandomPlane(30, 20, 50, 2, 200, 10);
    const ZRImage src = GrayView(pixels, 30, 20);
    const ZRRect r{0, 29, 0, 19};
    // A shear repeats every 180 degrees, not every 90 as the projections do.
    const std::pair<int32_t, int32_t> same[] = {{0, 180000}, {0, -180000}, {135000, -45000}};
    for (const auto& [first, second] : same) {
        Sheared a, b;
        zrShearAlongAngle(1, &src, &r, first, &a.out, &a.shifts, 128);
        zrShearAlongAngle(1, &src, &r, second, &b.out, &b.shifts, 128);
        ASSERT_EQ(a.out.iHeight, b.out.iHeight);
        EXPECT_EQ(0, std::memcmp(a.out.ucpData, b.out.ucpData, size_t(a.out.iWidth * a.out.iHeight)));
    }
    Sheared flat;
    // The shift table is optional, and at angle 0 the whole image comes out as a plain copy.
    zrShearAlongAngle(1, &src, &r, 0, &flat.out, nullptr, 128);
    EXPECT_EQ(0, std::memcmp(flat.out.ucpData, pixels.data(), pixels.size()));
}

TEST(Shear, RefusesOtherDepthsAndRectanglesOutsideTheSource)
{
    std::vector<uint8_t> pixels(30 * 20 * 3);
    ZRImage src = GrayView(pixels, 30, 20);
    Sheared s;
    // Bounds are inclusive, so 29 is the last valid column; 30 lies outside, and a left bound of 5
    // with a right bound of 4 is empty.
    const ZRRect inside{0, 29, 0, 19}, outside{0, 30, 0, 19}, reversed{5, 4, 0, 19};
    EXPECT_EQ(zrShearAlongAngle(1, &src, &outside, 1000, &s.out, nullptr, 128), ZR_ERR_PARAM);
    EXPECT_EQ(zrShearAlongAngle(1, &src, &reversed, 1000, &s.out, nullptr, 128), ZR_ERR_PARAM);
    EXPECT_EQ(zrShearAlongAngle(1, &src, &inside, 1000, nullptr, nullptr, 128), ZR_ERR_PARAM);
    src.ucBitsPerPixel = 24;
    EXPECT_EQ(zrShearAlongAngle(1, &src, &inside, 1000, &s.out, nullptr, 128), ZR_ERR_PARAM);
    EXPECT_EQ(s.out.iWidth, 0);  // nothing touched
    // A large shift table keeps its capacity and reports it.
    src.ucBitsPerPixel = 8;
    s.shifts.cpBuf = AllocateMemory(nullptr, 400, 0);
    s.shifts.iBufSize = 400;
    ASSERT_EQ(zrShearAlongAngle(1, &src, &inside, 1000, &s.out, &s.shifts, 128), 0);
    // iDataNumber reports the capacity, 400 / 4 = 100 entries, although only 30 columns are
    // shifted. Do not take it for the number of shifts in use.
    EXPECT_EQ(s.shifts.iDataNumber, 100);
}

TEST(ShearPlane, MatchesTheImageVariantAndChecksItsStorage)
{
    std::vector<uint8_t> pixels = RandomPlane(25, 15, 50, 4, 200, 10);
    const ZRImage src = GrayView(pixels, 25, 15);
    // The plane variant takes no rectangle, so the reference must cover the whole image.
    const ZRRect r{0, 24, 0, 14};
    Sheared ref;
    zrShearAlongAngle(1, &src, &r, 70000, &ref.out, &ref.shifts, 128);
    uint8_t* plane = nullptr;
    int32_t planeCap = 0, w = 0, h = 0, shiftCap = 0;
    // Mode 1 allocates the plane and reports its size in bytes through planeCap; mode 8 lets the
    // shift table be null.
    ASSERT_EQ(zrShearPlaneAlongAngle(1, pixels.data(), 25, 15, 70000, &plane, &planeCap, 1, &w, &h, nullptr,
                                     &shiftCap, 8, 128, ZR_OWNER_UNTRACKED),
              0);
    EXPECT_EQ(w, ref.out.iWidth);
    EXPECT_EQ(planeCap, w * h);
    EXPECT_EQ(0, std::memcmp(plane, ref.out.ucpData, size_t(w * h)));
    std::vector<int32_t> small(3);
    int32_t smallCap = 12;
    // At 70 degrees the table needs one entry for each of the 15 rows, but the fixed one holds 3.
    // A short table is reported here as ZR_ERR_NOMEM, not ZR_ERR_SMALLBUF.
    EXPECT_EQ(zrShearPlaneAlongAngle(1, pixels.data(), 25, 15, 70000, &plane, &planeCap, 1, &w, &h, small.data(),
                                     &smallCap, 2, 128, ZR_OWNER_UNTRACKED),
              ZR_ERR_NOMEM);
    EXPECT_EQ(zrShearPlaneAlongAngle(1, pixels.data(), 25, 15, 70000, &plane, &planeCap, 0, &w, &h, nullptr,
                                     &shiftCap, 8, 128, ZR_OWNER_UNTRACKED),
              ZR_ERR_PARAM);
    FreeMemory(plane);
}

}  // namespace
