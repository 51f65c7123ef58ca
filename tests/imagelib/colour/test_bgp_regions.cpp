// Colour-table and mask steps of background processing: replacement colours and levels,
// colours largest first, erosion, dilation, the colour-kind filter and the writers.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/colour/bgp_regions.h"

namespace {

// Exercises the colour-table and mask steps of background processing on tiny hand-made inputs, so
// that each expected byte can be worked out by hand. Colour() builds table entries, Padding() the
// settings and Reduced a 10 x 10 plane of colour numbers. A padding test hands all three to
// bgpSetPaddingColor, which rewrites table, count, level and plane in place, so a table that was
// passed once no longer holds its starting values. The mask and writer tests use their own small
// buffers, where 255 marks background and 0 everything else.
BGPColorInfo Colour(int32_t index, int32_t group, int32_t area, int32_t level)
{
    BGPColorInfo c{};
    c.valid = 1, c.lIndex = index, c.lColorIndex = group, c.lRegionSizeRatio = area;
    c.LCC[0] = level, c.LCC[1] = c.LCC[2] = 128;
    c.R = c.G = c.B = level;
    return c;
}

struct Reduced {
    std::vector<uint8_t> store = std::vector<uint8_t>(10 * 10, 0);
    BgpPlane Plane() { return {store.data(), 10, 10, 10, 50}; }
};

// The last two triples work in pairs: an area from 90 up changes the level by -4, from 80 up by
// -2, and below that by 0. The fill colour has three different channels, so a swapped channel
// shows.
BgpPadding Padding(int32_t mode)
{
    return {mode, 0, true, true, false, {250, 251, 252}, 1, {90, 80, 0}, {-4, -2, 0}};
}

TEST(BgpPadding, ModeZeroBrightensAndDarkens)
{
    // Entry 0 is a blank, because the table counts its colours from 1. The greys are one bright,
    // one dark and one in between: 200 rises to 210, 50 falls to 47, and 120 stays.
    BGPColorInfo t[4] = {{}, Colour(1, 1, 40, 200), Colour(2, 2, 30, 50), Colour(3, 3, 20, 120)};
    int32_t count = 3, level = 12;
    Reduced r;
    ASSERT_EQ(bgpSetPaddingColor(Padding(0), &count, t, &level, r.Plane()), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(t[1].R, 210);
    EXPECT_EQ(t[2].R, 47);
    EXPECT_EQ(t[3].R, 120);
    EXPECT_EQ(level, 12);  // three groups: the level stays
}

TEST(BgpPadding, ModeOneKeepsTheDominantGroupAndLevels)
{
    // Groups of 60 (colours 1 and 3) and 30 (colour 2); the colour numbers are not their
    // positions, as after a group was removed.
    BGPColorInfo t[4] = {{}, Colour(3, 3, 50, 200), Colour(1, 1, 30, 180), Colour(5, 3, 10, 190)};
    Reduced r;
    // The plane holds lIndex values, not table positions. Colours 3 and 5 form the winning group
    // (50 + 10 against 30) and are renumbered 1 and 2; colour 1 becomes 255, while the existing
    // 255 and 0 must pass through unchanged.
    r.store[0] = 3, r.store[1] = 1, r.store[2] = 5, r.store[3] = 255, r.store[4] = 0;
    int32_t count = 3, level = 12;
    ASSERT_EQ(bgpSetPaddingColor(Padding(1), &count, t, &level, r.Plane()), 1);
    ASSERT_EQ(count, 2);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(t[i].lIndex, i);
        EXPECT_EQ(t[i].lColorIndex, 1);
        EXPECT_EQ(t[i].R, 250);
        EXPECT_EQ(t[i].B, 252);
    }
    EXPECT_EQ(r.store[0], 1);
    EXPECT_EQ(r.store[1], 255);  // the 30 group goes
    EXPECT_EQ(r.store[2], 2);
    EXPECT_EQ(r.store[3], 255);
    EXPECT_EQ(r.store[4], 0);

    const struct {
        int32_t area, change;
    } levels[] = {{95, -4}, {85, -2}, {50, 0}};
    for (const auto& c : levels) {
        // The table and level are built anew for each area since the call changes both: 95 gives
        // 12 - 4 = 8, 85 gives 10 and 50 leaves 12.
        BGPColorInfo one[2] = {{}, Colour(1, 1, c.area, 200)};
        int32_t n = 1, lv = 12;
        ASSERT_EQ(bgpSetPaddingColor(Padding(1), &n, one, &lv, r.Plane()), 1);
        EXPECT_EQ(lv, 12 + c.change) << c.area;
    }

    // A dark colour without a bright one in its group is no background.
    BGPColorInfo dark[3] = {{}, Colour(1, 1, 70, 40), Colour(2, 2, 20, 200)};
    Reduced d;
    d.store[0] = 1;
    int32_t n = 2;
    // Group 1 covers 70 against 20 but its only level is 40, so the smaller bright group is kept
    // and plane value 1 turns into 255. A null level pointer is accepted here.
    ASSERT_EQ(bgpSetPaddingColor(Padding(1), &n, dark, nullptr, d.Plane()), 1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(d.store[0], 255);
}

TEST(BgpSetColor, LargestFirst)
{
    BGPColorInfo t[4] = {{}, Colour(1, 1, 10, 100), Colour(2, 2, 40, 150), Colour(3, 3, 40, 200)};
    BGPColorInfo out[2];
    int32_t n = -1;
    // The input is read from entry 1, the output is filled from entry 0. Colours 2 and 3 tie at 40
    // and keep their table order; the limit of 2 cuts off the colour with area 10.
    ASSERT_EQ(bgpSetColor(3, &n, 2, t, out), 1);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(out[0].lIndex, 2);
    EXPECT_EQ(out[1].lIndex, 3);
    EXPECT_EQ(out[0].R, 150);
    EXPECT_EQ(bgpSetColor(3, nullptr, 2, t, out), -2);
}

TEST(BgpMasks, ErosionDilationAndColourKind)
{
    std::vector<uint8_t> m(7 * 7, 0);
    for (int y = 2; y < 5; ++y)
        for (int x = 2; x < 5; ++x) m[y * 7 + x] = 255;
    // The 9 is neither mask value, so a pixel the erosion failed to write would be caught. One
    // pass strips the 3 x 3 block to its centre, at index 24.
    std::vector<uint8_t> eroded(m.size(), 9);
    ASSERT_EQ(bgpPatternErosion(m.data(), eroded.data(), 7, 7, 7, 7, 0, 255, 1), 1);
    for (int i = 0; i < 49; ++i) EXPECT_EQ(eroded[i], i == 3 * 7 + 3 ? 255 : 0) << i;
    // Source and destination are the same buffer and the pass count is 0, so the block's corner,
    // which one pass would clear, has to survive.
    ASSERT_EQ(bgpPatternErosion(m.data(), m.data(), 7, 7, 7, 7, 0, 255, 0), 1);
    EXPECT_EQ(m[2 * 7 + 2], 255);

    std::vector<uint8_t> field(7 * 7, 255);
    field[3 * 7 + 3] = 0;
    field[0] = 0;  // a corner grows inside the page only
    ASSERT_EQ(bgpMaskDilation(field.data(), 7, 7, 7, 0), 1);
    int zeros = 0;
    for (uint8_t v : field) zeros += v == 0;
    // The centre zero spreads to its four direct neighbours, making 5; the corner has only two
    // neighbours inside the page, making 3. The two shapes do not overlap.
    EXPECT_EQ(zeros, 5 + 3);
    EXPECT_EQ(field[2 * 7 + 3], 0);
    EXPECT_EQ(field[4 * 7 + 3], 0);
    EXPECT_EQ(field[3 * 7 + 4], 0);

    const struct {
        int32_t mode, range;
        uint8_t r, g, b;
        bool cleared;
    } kinds[] = {{8, 20, 20, 20, 20, true},      {8, 20, 21, 0, 0, false},     {7, 10, 100, 105, 110, true},
                 {7, 10, 100, 111, 100, false},  {4, 20, 200, 40, 40, false},  {4, 20, 200, 190, 40, true},
                 {6, 20, 40, 40, 200, false},    {3, 0, 0, 0, 0, false}};
    // The rows sit on the limits: in mode 8 a channel of 20 is cleared and 21 is not; in mode 7 a
    // channel spread of 10 is cleared and 11 is not.
    for (const auto& k : kinds) {
        const uint8_t px[3] = {k.r, k.g, k.b};
        uint8_t mask = 255;
        ASSERT_EQ(bgpCheckImageCOI({px, 3, 1, 1, 1, 3, 200, 200}, 8, {&mask, 1, 1, 1, 200}, k.mode, 0, 255, k.range),
                  1);
        EXPECT_EQ(mask == 0, k.cleared) << k.mode << " " << int(k.r) << "," << int(k.g) << "," << int(k.b);
    }
}

TEST(BgpWriters, RemoveAllAndEmptySnap)
{
    // 4 x 2 RGBX page; an all-255 mask paints every pixel and keeps the spare bytes.
    std::vector<uint8_t> page(4 * 2 * 4, 7), dst(page.size(), 9);
    std::vector<uint8_t> mask(4 * 2, 255);
    const int32_t colour[3] = {10, 20, 30};
    const BgpImage src{page.data(), 4, 2, 4, 2, 16, 100, 100};
    ASSERT_EQ(bgpRemoveAllRegion(colour, src, dst.data(), 16, {mask.data(), 4, 2, 4, 100}), 1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(dst[i * 4 + 0], 10);
        EXPECT_EQ(dst[i * 4 + 2], 30);
        EXPECT_EQ(dst[i * 4 + 3], 9);
    }
    mask[5] = 0;  // a non-background pixel takes the source
    ASSERT_EQ(bgpRemoveAllRegion(colour, src, dst.data(), 16, {mask.data(), 4, 2, 4, 100}), 1);
    EXPECT_EQ(dst[5 * 4], 7);

    std::vector<uint8_t> untouched(dst);
    BGPColorInfo none{};
    // With a colour count of 0 nothing may be written, so dst still holds the result of the
    // previous call.
    ASSERT_EQ(bgpColorSnap(0, &none, src, dst.data(), 16, src, {mask.data(), 4, 2, 4, 100},
                           {mask.data(), 4, 2, 4, 50}, {0.8f, 6, 2, 12, {{16, 4, 4}, {24, 4, 4}}, 64, 6}),
              1);
    EXPECT_EQ(dst, untouched);
}

}  // namespace
