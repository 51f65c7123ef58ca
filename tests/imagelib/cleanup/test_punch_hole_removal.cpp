// Hole repair and the whole punch-hole removal on small rendered pages.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "imagelib/cleanup/punch_hole_removal.h"
#include "imagelib/cleanup/punch_hole_repair.h"
#include "imagelib/services/allocator.h"

namespace {

using Bytes = std::vector<uint8_t>;

PHRHoleLists OneSquare(int left, int top, int right, int bottom)
{
    PHRHoleLists l{};
    l.squares[0] = {left, top, right, bottom, 2000};
    l.squareCount = 1;
    return l;
}

TEST(PunchHoleRepair, AgreeingNeighboursDecide)
{
    // Columns differ by 30: no row neighbour agrees with another, up and down always do.
    const int w = 9, h = 30;
    Bytes image(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image[y * w + x] = uint8_t(x * 30);
    Bytes before = image;
    for (int y = 10; y <= 20; ++y)
        for (int x = 2; x <= 6; ++x) image[y * w + x] = 255;
    ASSERT_EQ(phrHoleRepair(image.data(), w, h, 200, 2, OneSquare(2, 10, 6, 20)), 0);
    EXPECT_EQ(image, before);
}

TEST(PunchHoleRepair, FourthByteAndBlendOfColourPixels)
{
    const int w = 20, h = 20;
    for (int mode : {8, 16}) {
        SCOPED_TRACE(mode);
        Bytes image(w * h * 4);
        for (int i = 0; i < w * h; ++i) {
            uint8_t* p = &image[i * 4];
            p[0] = p[1] = p[2] = p[3] = 90;
            p[mode == 8 ? 3 : 0] = uint8_t(i);  // the fourth byte carries a pattern
        }
        const Bytes before = image;
        for (int y = 6; y <= 12; ++y)
            for (int x = 6; x <= 12; ++x) image[(y * w + x) * 4 + 1] = 0;
        ASSERT_EQ(phrHoleRepair(image.data(), w, h, 200, mode, OneSquare(6, 6, 12, 12)), 0);
        EXPECT_EQ(image, before);
    }
}

TEST(PunchHoleRepair, ClippedRegionsAndOneSidedPixels)
{
    // A hole across the whole height at the left border: only the right side is outside.
    const int w = 12, h = 3;
    Bytes image(w * h, 9);
    for (int y = 0; y < h; ++y) image[y * w + 7] = 50;
    ASSERT_EQ(phrHoleRepair(image.data(), w, h, 200, 2, OneSquare(-4, -4, 6, 7)), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x <= 6; ++x) ASSERT_EQ(image[y * w + x], 50) << x << "," << y;

    // A hole larger than the 30 mm scratch (59 px at 50 dpi) is clipped to it.
    const int big = 200;
    Bytes page(big * big, 120);
    ASSERT_EQ(phrHoleRepair(page.data(), big, big, 50, 2, OneSquare(10, 10, 150, 150)), 0);
}

// A white 300-dpi page with dark discs (the backing seen through the holes) near one edge.
struct HolePage {
    int w = 1200, h = 1500;
    Bytes pixels;
    std::vector<std::pair<int, int>> centres;
    int radius = 36;  // about 6 mm
    explicit HolePage(int holes)
    {
        pixels.assign(size_t(w) * h, 245);
        for (int k = 0; k < holes; ++k) centres.push_back({90, 300 + k * 320});
        for (auto [cx, cy] : centres)
            for (int y = cy - radius; y <= cy + radius; ++y)
                for (int x = cx - radius; x <= cx + radius; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) pixels[size_t(y) * w + x] = 40;
    }
    bool NearHole(int x, int y, int margin) const
    {
        for (auto [cx, cy] : centres)
            if (std::hypot(x - cx, y - cy) <= radius + margin) return true;
        return false;
    }
};

TEST(PunchHoleRemoval, FillsHolesAndLeavesTheRestAlone)
{
    const HolePage page(3);
    uint8_t* out = nullptr;
    ASSERT_EQ(phrPunchHoleRemoval(page.pixels.data(), page.w, page.h, 300, 2, 255, 255, 255, 50, &out), 0);
    ASSERT_NE(out, nullptr);
    int changedOutside = 0, darkInside = 0;
    for (int y = 0; y < page.h; ++y)
        for (int x = 0; x < page.w; ++x) {
            const uint8_t v = out[size_t(y) * page.w + x];
            if (!page.NearHole(x, y, 25)) changedOutside += v != page.pixels[size_t(y) * page.w + x];
            else if (page.NearHole(x, y, 0)) darkInside += v < 128;
        }
    FreeMemory(out);
    EXPECT_EQ(changedOutside, 0);
    EXPECT_EQ(darkInside, 0);
}

// A colour page whose channels all equal the gray page is repaired like it, whatever the
// layout of its pixels; the pad byte stays.
TEST(PunchHoleRemoval, EveryColourLayoutRepairsLikeGray)
{
    const HolePage page(3);
    const size_t n = page.pixels.size();
    uint8_t* gray = nullptr;
    ASSERT_EQ(phrPunchHoleRemoval(page.pixels.data(), page.w, page.h, 300, 2, 255, 255, 255, 50, &gray), 0);
    const Bytes want(gray, gray + n);
    FreeMemory(gray);
    ASSERT_NE(want, page.pixels);
    const struct {
        int mode, bpp, first;
    } layouts[] = {{4, 3, 0}, {8, 4, 0}, {16, 4, 1}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.mode);
        Bytes colour(n * l.bpp, 7);
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) colour[i * l.bpp + l.first + c] = page.pixels[i];
        uint8_t* out = nullptr;
        ASSERT_EQ(phrPunchHoleRemoval(colour.data(), page.w, page.h, 300, uint8_t(l.mode), 255, 255, 255, 50, &out), 0);
        Bytes expected(n * l.bpp, 7);
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) expected[i * l.bpp + l.first + c] = want[i];
        EXPECT_EQ(Bytes(out, out + n * l.bpp), expected);
        FreeMemory(out);
    }
}

TEST(PunchHoleRemoval, RefusalsAndCallersBuffer)
{
    const Bytes gray(64 * 64, 200);
    uint8_t* out = nullptr;
    EXPECT_EQ(phrPunchHoleRemoval(gray.data(), 64, 64, 300, 3, 255, 255, 255, 50, &out), -4003);
    EXPECT_EQ(phrPunchHoleRemoval(gray.data(), 64, 64, 0, 2, 255, 255, 255, 50, &out), -4003);
    // Pages whose 200-dpi working image is empty, or too wide for the templates' offsets
    // (refused before a byte of the page is read).
    EXPECT_EQ(phrPunchHoleRemoval(gray.data(), 1, 64, 300, 2, 255, 255, 255, 50, &out), -4003);
    EXPECT_EQ(phrPunchHoleRemoval(gray.data(), 1 << 30, 1, 300, 2, 255, 255, 255, 50, &out), -4003);
    EXPECT_EQ(out, nullptr);
    Bytes rgbx(64 * 64 * 4);
    for (size_t i = 0; i < rgbx.size(); ++i) rgbx[i] = uint8_t(i * 13);
    Bytes given(rgbx.size(), 0);
    out = given.data();
    ASSERT_EQ(phrPunchHoleRemoval(rgbx.data(), 64, 64, 200, 8, 0, 0, 0, 150, &out), 0);
    EXPECT_EQ(given, rgbx);  // no hole: an exact copy into the caller's buffer
}

// Application allocator that refuses the allocation numbered gRefuseAt (0: none) and
// counts what it was asked.
int gRequests = 0, gRefuseAt = 0;
bool Granted() { return ++gRequests != gRefuseAt; }
void* NumberedAlloc(size_t size) { return Granted() ? std::malloc(size ? size : 1) : nullptr; }
void* NumberedRealloc(void* block, size_t size) { return Granted() ? std::realloc(block, size) : nullptr; }
size_t UsableSize(void* block) { return malloc_usable_size(block); }
struct NumberedAllocator {
    NumberedAllocator() { EXPECT_EQ(SetAllocFunctions(NumberedAlloc, std::free, NumberedRealloc, UsableSize), 1); }
    ~NumberedAllocator() { SetAllocFunctions(nullptr, nullptr, nullptr, nullptr); }
};

// Each allocation of the removal refused in turn: the call answers out of memory with no
// output, or exactly what it answers with memory. A lost search that answered success
// handed the page back with its holes.
TEST(PunchHoleRemoval, EachRefusedAllocationAnswersOutOfMemory)
{
    const HolePage page(3);
    const size_t n = page.pixels.size();
    const NumberedAllocator numbered;
    gRequests = gRefuseAt = 0;
    uint8_t* out = nullptr;
    ASSERT_EQ(phrPunchHoleRemoval(page.pixels.data(), page.w, page.h, 300, 2, 255, 255, 255, 50, &out), 0);
    const int requests = gRequests;
    const Bytes want(out, out + n);
    FreeMemory(out);
    ASSERT_TRUE(want != page.pixels);  // the holes were found
    for (int k = 1; k <= requests; ++k) {
        gRequests = 0;
        gRefuseAt = k;
        out = nullptr;
        const int r = phrPunchHoleRemoval(page.pixels.data(), page.w, page.h, 300, 2, 255, 255, 255, 50, &out);
        SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(requests) + " refused");
        if (r == 0) {
            EXPECT_TRUE(Bytes(out, out + n) == want);
            FreeMemory(out);
        } else {
            EXPECT_EQ(r, -4001);
            EXPECT_EQ(out, nullptr);
        }
    }
}

}  // namespace
