// Component fill of 8-connected components against a breadth-first oracle, the borders,
// refusals and frontier lists that must grow.
#include <gtest/gtest.h>

#include "component_reference.h"
#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/component_fill.h"
#include "imagelib/toolkit/tracked_memory.h"
#include "toolkit_test_images.h"

namespace {

// Checks the fill against a breadth-first reference on random and spiral planes, and against
// hand-worked results on a checkerboard, single rows and columns, masked pixels and refused calls.
// FillAllAndCompare scans the plane, starts a fill at each pixel still holding 1, and passes the
// same pair of frontier lists every time, so anything left in them would disturb the next
// component. Tracked lists are released through their tag, plain ones by the test itself.
constexpr ZROwnerTag kFillTag = 0x5EED;

// The two work buffers of a fill, empty until a fill allocates them. The destructor releases
// everything under kFillTag, not just its own pair, so two instances should not hold blocks at the
// same time.
struct FrontierLists {
    ZRBuf a{nullptr, 0, 0, kFillTag, ZR_STORAGE_TRACKED}, b{nullptr, 0, 0, kFillTag, ZR_STORAGE_TRACKED};
    ~FrontierLists() { FreeOwnerBlocks(1, 0, kFillTag); }
};

// Fills every component of the plane (members != 0) with value 2 in scan order and
// checks each against the oracle.
void FillAllAndCompare(std::vector<uint8_t> plane, int32_t w, int32_t h)
{
    // The oracle reads a copy that the fill never touches, so its answers cannot depend on
    // components painted earlier.
    const std::vector<uint8_t> original = plane;
    ZRImage image = GrayView(plane, w, h);
    FrontierLists lists;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (plane[size_t(y) * w + x] != 1) continue;
            const ReferenceComponent ref = ReferenceFill(original, w, h, x, y);
            ZRComponent c{};
            ASSERT_EQ(zrFillValueComponent(1, &image, x, y, 2, &c, &lists.a, &lists.b), 0);
            ASSERT_EQ(c.iPixelCount, ref.box.iPixelCount) << x << "," << y;
            EXPECT_EQ(std::vector<int>({c.iLeft, c.iRight, c.iTop, c.iBottom, c.iWidth, c.iHeight}),
                      std::vector<int>({ref.box.iLeft, ref.box.iRight, ref.box.iTop, ref.box.iBottom,
                                        ref.box.iWidth, ref.box.iHeight}));
            for (size_t i = 0; i < plane.size(); ++i)
                if (ref.inside[i]) {
                    ASSERT_EQ(plane[i], 2);
                }
            // The lists serve the next component too, so a finished fill must leave both of them
            // empty.
            EXPECT_EQ(lists.a.iDataNumber + lists.b.iDataNumber, 0);
        }
    // The loop above looks only inside each component; this one makes sure that no member of the
    // plane was passed over.
    for (uint8_t v : plane) ASSERT_NE(v, 1);
}

TEST(ComponentFill, RandomBitmapsMatchTheOracle)
{
    const struct {
        int32_t w, h, percent;
    } cases[] = {{37, 23, 30}, {64, 48, 55}, {17, 60, 70}, {1, 40, 60}, {40, 1, 60}, {2, 2, 100}};
    uint32_t salt = 1;
    for (const auto& c : cases) FillAllAndCompare(RandomPlane(c.w, c.h, c.percent, salt++), c.w, c.h);
}

TEST(ComponentFill, SpiralAndCheckerboardGrowTheFrontierLists)
{
    FillAllAndCompare(SpiralPlane(41), 41, 41);
    std::vector<uint8_t> board(32 * 32);
    // Set squares touch only at their corners, so 8-connection joins all 32 * 32 / 2 = 512 of
    // them, while 4-connection would leave each one alone.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) board[y * 32 + x] = (x + y) % 2 == 0;
    ZRImage image = GrayView(board, 32, 32);
    FrontierLists lists;
    ZRComponent c{};
    ASSERT_EQ(zrFillValueComponent(1, &image, 16, 16, 2, &c, &lists.a, &lists.b), 0);
    EXPECT_EQ(c.iPixelCount, 512);
    // The sizes are in bytes: 2 * 32 points at 8 bytes each make 512, which is 16 * 32.
    EXPECT_GT(std::max(lists.a.iBufSize, lists.b.iBufSize), 16 * 32);  // grew past 2 x width points
    for (int i = 0; i < 32 * 32; ++i) EXPECT_EQ(board[i], (i / 32 + i % 32) % 2 == 0 ? 2 : 0);
}

TEST(ComponentFill, OneRowAndOneColumnStayInsideTheImage)
{
    // Exactly sized blocks: a look above the first or below the last row would be caught.
    for (auto [w, h] : {std::pair{9, 1}, std::pair{1, 9}}) {
        std::vector<uint8_t> plane{1, 1, 0, 1, 1, 1, 0, 0, 1};
        ZRImage image = GrayView(plane, w, h);
        FrontierLists lists;
        ZRComponent c{};
        // The same nine bytes serve as a row and as a column; position 4 is the middle of the run
        // from 3 to 5, so the fill must spread both ways and stop at the zeros.
        ASSERT_EQ(zrFillValueComponent(1, &image, w == 9 ? 4 : 0, h == 9 ? 4 : 0, 7, &c, &lists.a, &lists.b), 0);
        EXPECT_EQ(c.iPixelCount, 3);
        EXPECT_EQ(plane, (std::vector<uint8_t>{1, 1, 0, 7, 7, 7, 0, 0, 1}));
    }
}

TEST(ComponentFill, MaskedFillRepaintsMarkedPixelsOnly)
{
    // 0x70 bits mark the component; 0x80 pixels are not members.
    std::vector<uint8_t> plane{0x10, 0x80, 0x00, 0x00, 0x20, 0x40, 0x80, 0x00, 0x00, 0x00, 0x00, 0x30};
    ZRImage image = GrayView(plane, 4, 3);
    FrontierLists lists;
    ZRComponent c{};
    // Any bit of the mask makes a member, so 0x10, 0x20 and 0x40 form one component. The 0x80 at
    // (2,1) shares no bit with 0x70 and therefore does not bridge (1,1) and (3,2).
    ASSERT_EQ(zrFillMaskedComponent(1, &image, 0, 0, 0x70, 1, &c, &lists.a, &lists.b), 0);
    EXPECT_EQ(c.iPixelCount, 3);  // (0,0), (0,1), (1,1) by the corner; (3,2) stays apart
    EXPECT_EQ(std::vector<int>({c.iLeft, c.iRight, c.iTop, c.iBottom}), std::vector<int>({0, 1, 0, 1}));
    EXPECT_EQ(plane[11], 0x30);
}

TEST(ComponentFill, RefusalsLeaveEverythingUntouched)
{
    std::vector<uint8_t> plane{0x80, 0x10, 0x10, 0x10};
    const std::vector<uint8_t> before = plane;
    ZRImage image = GrayView(plane, 2, 2);
    FrontierLists lists;
    ZRComponent c{1, 2, 3, 4, 5, 6, 7};
    // The new value 0x10 lies inside the mask, so painted pixels would still count as members;
    // this is refused before the start pixel matters.
    EXPECT_EQ(zrFillMaskedComponent(1, &image, 1, 0, 0x70, 0x10, &c, &lists.a, &lists.b), ZR_ERR_RANGE);
    // The start pixel 0x80 has no bit of the mask, so there is no component to fill.
    EXPECT_EQ(zrFillMaskedComponent(1, &image, 0, 0, 0x70, 1, &c, &lists.a, &lists.b), ZR_ERR_STARTPIXEL);
    // The start pixel already holds the value to be painted, so painting could not mark it as
    // visited.
    EXPECT_EQ(zrFillValueComponent(1, &image, 1, 0, 0x10, &c, &lists.a, &lists.b), ZR_ERR_STARTPIXEL);
    // Column 2 lies just outside an image two pixels wide.
    EXPECT_EQ(zrFillValueComponent(1, &image, 2, 0, 1, &c, &lists.a, &lists.b), ZR_ERR_PARAM);
    ZRBuf odd{nullptr, 0, 0, kFillTag, 3};
    EXPECT_EQ(zrFillValueComponent(1, &image, 1, 0, 1, &c, &odd, &lists.b), ZR_ERR_RANGE);
    EXPECT_EQ(plane, before);
    // The record was preset to 1 through 7 and the pixel count is its fifth field, so 5 means it
    // was not written.
    EXPECT_EQ(c.iPixelCount, 5);
}

TEST(ComponentFill, PlainListsAreKeptForTheCaller)
{
    std::vector<uint8_t> plane = RandomPlane(20, 20, 60, 99);
    ZRImage image = GrayView(plane, 20, 20);
    ZRBuf a{nullptr, 0, 0, 0, ZR_STORAGE_PLAIN}, b{nullptr, 0, 0, 0, ZR_STORAGE_PLAIN};
    // Makes the start pixel a member whatever the random plane holds there; the image views the
    // same bytes, so it sees the change.
    plane[0] = 1;
    ZRComponent c{};
    ASSERT_EQ(zrFillValueComponent(1, &image, 0, 0, 2, &c, &a, &b), 0);
    EXPECT_GE(a.iBufSize, 16 * 20);
    // Plain storage is not tied to an owner tag, so the caller has to free each buffer itself.
    FreeMemory(a.cpBuf);
    FreeMemory(b.cpBuf);
}

}  // namespace
