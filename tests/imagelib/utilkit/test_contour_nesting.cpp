// Which traced contours lie inside which, the point test behind it, and the drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/utilkit/contour_nesting.h"
#include "traced_masks.h"

namespace {

struct Shape {
    int w, h;
    Bytes mask;
    explicit Shape(const std::vector<std::string>& rows)
        : w(int(rows[0].size())), h(int(rows.size())), mask(Mask(w, rows))
    {
    }
};

const std::vector<std::string> kHoledBlock = {".......", ".#####.", ".#####.", ".##.##.",
                                              ".#####.", ".#####.", "......."};
// The wall is two pixels thick so that the ring's outer walk does not reach its hole.
const std::vector<std::string> kBlobInRing = {
    "...........", ".#########.", ".#########.", ".##.....##.", ".##.###.##.", ".##.###.##.",
    ".##.###.##.", ".##.....##.", ".#########.", ".#########.", "..........."};

TEST(ContourNesting, PointInContour)
{
    const Shape square({".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."});
    const Shape u({".........", ".###.###.", ".###.###.", ".###.###.", ".#######.", ".#######.",
                   ".#######.", "........."});
    Traced s(64), t(64);
    ASSERT_EQ(scFindContours(Bytes(square.mask).data(), square.w, square.h, 0, &s.set), 0);
    ASSERT_EQ(scFindContours(Bytes(u.mask).data(), u.w, u.h, 0, &t.set), 0);
    ASSERT_EQ(s.set.outer[0].count, 16);
    struct {
        const SCContour* contour;
        int64_t x, y, expected;
    } cases[] = {
        {&s.set.outer[0], 3, 2, -1}, {&s.set.outer[0], 3, 3, -1}, {&s.set.outer[0], 1, 3, 0},
        {&s.set.outer[0], 5, 5, 0},  {&s.set.outer[0], 7, 3, 1},  {&s.set.outer[0], 0, 0, 1},
        {&s.set.outer[0], 3, 9, 1},  // below, in a column the contour crosses twice
        {&t.set.outer[0], 2, 2, -1}, // inside an arm of the U
        {&t.set.outer[0], 4, 2, 1},  // in the notch, between the arms
        {&t.set.outer[0], 4, 1, 1},  {&t.set.outer[0], 4, 5, -1}, {&t.set.outer[0], 4, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(scPointInContour(c.x, c.y, c.contour->points, c.contour->count), c.expected);
    }
    EXPECT_EQ(scPointInContour(3, 3, s.set.outer[0].points, 0), 1);
    // Every point on the row through (x, y): only a hit counts as on the contour.
    const SCPoint line[] = {{1, 4}, {2, 4}, {3, 4}};
    EXPECT_EQ(scPointInContour(2, 4, line, 3), 0);
    EXPECT_EQ(scPointInContour(5, 4, line, 3), 1);
}

// Children as indices: outer records 0, 1, .. and inner records 100, 101, ..
std::vector<int> Children(const SCContourSet& set, SCContour* const* list, int64_t n)
{
    std::vector<int> v;
    for (int64_t i = 0; i < n; ++i)
        v.push_back(list[i]->kind == kSCOuter ? int(list[i] - set.outer) : 100 + int(list[i] - set.inner));
    return v;
}

TEST(ContourNesting, ChildrenAtAnyDepth)
{
    using Kids = std::vector<int>;
    struct Expect {
        Kids outer, inner;
    };
    struct {
        const char* name;
        std::vector<std::string> rows;
        std::vector<Expect> outerRecords, innerRecords;
        int64_t nested;
    } cases[] = {
        {"empty", {"...", "..."}, {}, {}, 0},
        {"holed block", kHoledBlock, {{{}, {100}}}, {{{}, {}}}, 1},
        {"blob in a ring", kBlobInRing, {{{1}, {100}}, {{}, {}}}, {{{1}, {}}}, 3},
        {"side by side", {"......", ".#..#.", "......"}, {{{}, {}}, {{}, {}}}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape(c.rows);
        Traced t(256);
        ASSERT_EQ(scFindContours(shape.mask.data(), shape.w, shape.h, 0, &t.set), 0);
        // A second pass over the same set must give the same lists.
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_EQ(scNestContours(&t.set), 0);
            ASSERT_EQ(t.set.outerCount, int64_t(c.outerRecords.size()));
            ASSERT_EQ(t.set.innerCount, int64_t(c.innerRecords.size()));
            EXPECT_EQ(t.set.nestedCount, c.nested);
            for (int64_t i = 0; i < t.set.outerCount + t.set.innerCount; ++i) {
                const bool outer = i < t.set.outerCount;
                const SCContour& r = outer ? t.set.outer[i] : t.set.inner[i - t.set.outerCount];
                const Expect& e = outer ? c.outerRecords[i] : c.innerRecords[i - t.set.outerCount];
                EXPECT_EQ(Children(t.set, r.outerChildren, r.outerChildCount), e.outer) << i;
                EXPECT_EQ(Children(t.set, r.innerChildren, r.innerChildCount), e.inner) << i;
            }
        }
    }
}

// A checkerboard is one component with a hole at nearly every clear pixel: far more
// records cover a row than the image has columns.
TEST(ContourNesting, CheckerboardRowsHoldEveryCoveringRecord)
{
    const int side = 82;
    Bytes board(side * side);
    for (int i = 0; i < side * side; ++i) board[i] = ((i / side + i % side) & 1) ? 255 : 0;
    Traced t(side * side);
    ASSERT_EQ(scFindContours(board.data(), side, side, 1, &t.set), 0);
    ASSERT_EQ(t.set.outerCount, 1);
    ASSERT_GT(t.set.innerCount, 3 * side);
    ASSERT_EQ(scNestContours(&t.set), 0);
    EXPECT_EQ(t.set.nestedCount, t.set.innerCount);
    const SCContour& outer = t.set.outer[0];
    EXPECT_EQ(outer.outerChildCount, 0);
    EXPECT_EQ(Children(t.set, outer.innerChildren, outer.innerChildCount).size(),
              size_t(t.set.innerCount));
    for (int64_t i = 0; i < t.set.innerCount; ++i)
        EXPECT_EQ(t.set.inner[i].outerChildCount + t.set.inner[i].innerChildCount, 0);
}

TEST(ContourNesting, Drawing)
{
    using Rgb = std::vector<int>;
    const Rgb kUntouched = {7, 7, 7};
    struct {
        const char* name;
        Rgb outer, inner;
        bool nest;
        // Pixels: first and another point of the outer contour, of the inner one.
        Rgb outerFirst, outerOther, innerFirst, innerOther;
        int changed;
    } cases[] = {
        {"both, nested", {255, 0, 0}, {0, 200, 0}, true, {0, 1, 255}, {255, 0, 0}, {0, 0, 255}, {0, 200, 0}, 20},
        {"outer only, not nested", {255, 0, 0}, {0, 0, 0}, false, {0, 0, 255}, {255, 0, 0}, kUntouched, kUntouched, 16},
        {"inner only", {0, 0, 0}, {0, 0, 9}, true, kUntouched, kUntouched, {0, 0, 255}, {0, 0, 9}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape(kHoledBlock);
        Traced t(256);
        ASSERT_EQ(scFindContours(shape.mask.data(), shape.w, shape.h, 0, &t.set), 0);
        if (c.nest) {
            ASSERT_EQ(scNestContours(&t.set), 0);
        }
        // A record reaching outside the picture is left out there.
        SCPoint stray[] = {{-1, 2}, {shape.w, 2}, {2, shape.h}};
        ASSERT_EQ(scAddContour(stray, 3, -1, shape.w, 2, shape.h, kSCOuter, 1, &t.set), 0);
        Bytes rgb(size_t(shape.w * shape.h) * 3, 7);
        scDrawContours(rgb.data(), shape.w, shape.h, &t.set, uint8_t(c.outer[0]), uint8_t(c.outer[1]),
                       uint8_t(c.outer[2]), uint8_t(c.inner[0]), uint8_t(c.inner[1]), uint8_t(c.inner[2]));
        auto at = [&](int x, int y) {
            const uint8_t* p = &rgb[size_t(y * shape.w + x) * 3];
            return Rgb{p[0], p[1], p[2]};
        };
        EXPECT_EQ(at(1, 1), c.outerFirst);
        EXPECT_EQ(at(5, 5), c.outerOther);
        EXPECT_EQ(at(3, 2), c.innerFirst);
        EXPECT_EQ(at(4, 3), c.innerOther);
        int changed = 0;
        for (int i = 0; i < shape.w * shape.h; ++i) changed += at(i % shape.w, i / shape.w) != kUntouched;
        EXPECT_EQ(changed, c.changed);
    }
}

}  // namespace
