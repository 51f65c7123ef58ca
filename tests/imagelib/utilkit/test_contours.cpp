// The contour set and its tracing passes on small masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "imagelib/services/allocator.h"
#include "traced_masks.h"
#include "tests/sampling/run_seed.h"

namespace {

using Box = std::tuple<int64_t, int64_t, int64_t, int64_t>;  // minX, maxX, minY, maxY

TEST(ContourTracing, SmallShapes)
{
    // Point counts leave out the closing repeat. A 3 x 3 block has 8 edge pixels, a line of 4 is
    // walked out and back for 2 * 4 - 2 = 6 points, and a 5 x 5 block has 16. The ring encloses a
    // hole yet expects no inner contour, because the outer walk has already visited its 8 pixels.
    // The hole in the 5 x 5 block is bordered by 4 pixels the outer walk does not reach.
    struct {
        const char* name;
        std::vector<std::string> rows;
        int64_t outerPoints, innerCount, innerPoints;
    } cases[] = {
        {"block 3x3", {".....", ".###.", ".###.", ".###.", "....."}, 8, 0, 0},
        {"ring 3x3", {".....", ".###.", ".#.#.", ".###.", "....."}, 8, 0, 0},
        {"line of 4", {"......", ".####.", "......"}, 6, 0, 0},
        {"pixel", {"...", ".#.", "..."}, 1, 0, 0},
        {"5x5 with hole",
         {".......", ".#####.", ".#####.", ".##.##.", ".#####.", ".#####.", "......."}, 16, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = int(c.rows[0].size()), h = int(c.rows.size());
        Bytes mask = Mask(w, c.rows);
        const Bytes before = mask;
        Traced t(w * h);
        // The fourth argument says whether the set may grow its arrays. With 0 the call has to
        // manage with the room given to the set above, which is enough for these shapes.
        ASSERT_EQ(scFindContours(mask.data(), w, h, 0, &t.set), 0);
        // The mask is passed writable, so the copy taken before the call shows that the pass hands
        // it back unchanged.
        EXPECT_EQ(mask, before);
        ASSERT_EQ(t.set.outerCount, 1);
        EXPECT_EQ(t.set.outer[0].count, c.outerPoints);
        EXPECT_EQ(t.set.outer[0].points[0].x, 1);  // starts at the top-left pixel
        EXPECT_EQ(t.set.outer[0].points[0].y, 1);
        ASSERT_EQ(t.set.innerCount, c.innerCount);
        if (c.innerCount) {
            EXPECT_EQ(t.set.inner[0].count, c.innerPoints);
            EXPECT_EQ(t.set.inner[0].kind, kSCInner);
            EXPECT_EQ(t.set.inner[0].points[0].x, 3);  // the pixel over the hole
            EXPECT_EQ(t.set.inner[0].points[0].y, 2);
        }
    }
}

TEST(ContourTracing, BorderPixelsCountAsBackground)
{
    // With no background in the mask, the box has to come from the frame rule alone: of columns 0
    // to 4 and rows 0 to 3, the inner part is columns 1 to 3 and rows 1 to 2. The mask must still
    // read as full afterwards, border included.
    Bytes full(5 * 4, 1);
    Traced t(20);
    ASSERT_EQ(scFindContours(full.data(), 5, 4, 0, &t.set), 0);
    ASSERT_EQ(t.set.outerCount, 1);
    EXPECT_EQ(Box(t.set.outer[0].minX, t.set.outer[0].maxX, t.set.outer[0].minY, t.set.outer[0].maxY),
              Box(1, 3, 1, 2));
    EXPECT_EQ(full, Bytes(20, 1));
    Bytes row(6, 1);
    ASSERT_EQ(scFindContours(row.data(), 6, 1, 0, &t.set), 0);
    EXPECT_EQ(t.set.outerCount, 1);  // nothing added for a one-pixel-high mask
    EXPECT_EQ(row, Bytes(6, 1));
}

// Boxes of the 8-connected components by a plain flood fill.
std::multiset<Box> ComponentBoxes(const Bytes& m, int w, int h)
{
    // A multiset compares without regard to order but keeps repeats, so a component recorded twice
    // by the tracing pass would not compare equal.
    std::multiset<Box> boxes;
    std::vector<char> seen(m.size());
    for (int i = 0; i < w * h; ++i) {
        if (!m[i] || seen[i]) continue;
        Box b{i % w, i % w, i / w, i / w};
        std::vector<int> stack{i};
        // Pixels are marked when pushed, not when popped, so a pixel with several neighbours in
        // the component enters the stack once.
        seen[i] = 1;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int x = p % w, y = p / w;
            b = Box(std::min<int64_t>(std::get<0>(b), x), std::max<int64_t>(std::get<1>(b), x),
                    std::min<int64_t>(std::get<2>(b), y), std::max<int64_t>(std::get<3>(b), y));
            // The diagonal steps make the components 8-connected, as the traced contours are. The
            // step (0, 0) needs no exception, since the pixel itself is already seen.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // Without the column test a step left from x = 0 would land on the last pixel
                    // of the row above, and shapes on opposite sides would be joined.
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const int q = ny * w + nx;
                    if (m[q] && !seen[q]) seen[q] = 1, stack.push_back(q);
                }
        }
        boxes.insert(b);
    }
    return boxes;
}

TEST(ContourTracing, OneOuterRecordPerComponent)
{
    std::mt19937 random(run_seed::For(7));
    for (int density : {20, 45, 60}) {
        SCOPED_TRACE(density);
        const int w = 61, h = 47;
        Bytes mask(w * h, 0);
        // The outermost rows and columns stay clear. The pass takes border pixels for background
        // while the flood fill does not, so set pixels there would make the two sides disagree.
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x) mask[y * w + x] = int(random() % 100) < density;
        Traced t(w * h);
        ASSERT_EQ(scFindContours(mask.data(), w, h, 1, &t.set), 0);
        std::multiset<Box> outer;
        for (int64_t i = 0; i < t.set.outerCount; ++i) {
            const SCContour& c = t.set.outer[i];
            outer.insert(Box(c.minX, c.maxX, c.minY, c.maxY));
            EXPECT_EQ(c.width, c.maxX - c.minX + 1);
            // The centre is the middle row rounded down: rows 1 to 4 give 5 >> 1 = 2. The width,
            // in contrast, counts both end columns.
            EXPECT_EQ(c.centerY, (c.minY + c.maxY) >> 1);
        }
        // A component lying inside another one's hole needs its own outer record too, as the flood
        // fill gives it a box of its own.
        EXPECT_EQ(outer, ComponentBoxes(mask, w, h));
    }
}

using Walked = std::pair<uint8_t, std::vector<std::pair<int, int>>>;  // kind, points

// The plain pass: every pixel in turn with a byte map of visited pixels, all the room
// for points taken up front, each contour walked by scTraceContour.
std::vector<Walked> PlainPass(Bytes mask, int w, int h)
{
    // The mask is a by-value copy, so clearing its frame does not reach the caller. The cleared
    // last row also protects the loop below: a pixel there fails the first test before mask[p + w]
    // is read past the end.
    for (int i = 0; i < w * h; ++i)
        if (i < w || i >= w * (h - 1) || i % w == 0 || i % w == w - 1) mask[i] = 0;
    Traced t(int64_t(w) * h * 4);
    // Reserving up to the last index makes the whole capacity usable at once. The walks below are
    // called without leave to grow, so they depend on this step.
    EXPECT_EQ(scReservePoint(&t.set, t.set.pointCapacity - 1, 0), 0);
    Bytes visited(mask.size(), 0);
    // Neighbour steps run clockwise from the upper left: index 1 is up, 3 right, 5 down and 7
    // left. Start directions index this table, which is why 1 goes with background above and 5
    // with background below.
    const int64_t offsets[8] = {-w - 1, -w, 1 - w, 1, w + 1, w, w - 1, -1};
    std::vector<Walked> out;
    for (int p = w; p < w * h; ++p)
        for (bool fromBelow : {true, false}) {
            if (!mask[p] || mask[fromBelow ? p - w : p + w] || visited[p]) continue;
            const int64_t n = scTraceContour(p % w, p / w, mask.data(), w, visited.data(), offsets,
                                             fromBelow ? kSCOuter : kSCInner, 0, &t.set);
            EXPECT_GT(n, 0);
            Walked c;
            int minY = p / w;
            for (int64_t i = 0; i < n; ++i) {
                // The walk writes behind the points counted so far but leaves pointCount as it
                // was, so its result is read from that position on.
                const SCPoint& q = t.set.points[t.set.pointCount + i];
                c.second.emplace_back(q.x, q.y);
                minY = std::min(minY, int(q.y));
            }
            // Background above the start does not prove an outer contour. Take a block 3 wide and
            // 4 high at (1,1) with a hole at (2,2). The outer walk visits (2,1) but not (2,3), so
            // the hole is first entered from (2,3), with background above. That walk climbs to row
            // 1, above its start row 3, and is therefore an inner contour.
            c.first = fromBelow && p / w == minY ? kSCOuter : kSCInner;
            // Advancing by n leaves the closing repeat uncounted, so the next walk writes over it.
            t.set.pointCount += n;
            out.push_back(c);
        }
    return out;
}

// One start for a single walk. The expected count excludes the closing repeat, and the name
// becomes part of the test name, so it has to be unique and made of letters, digits or
// underscores.
struct StepShape {
    const char* name;
    std::vector<std::string> rows;
    int x, y;  // a pixel with background above (direction 1) or below (direction 5)
    uint8_t startDirection;
    int64_t points;
};

class ContourStepWalk : public ::testing::TestWithParam<StepShape> {};

// The unchecked walk writes what the checked one writes, closing point included, and
// marks the same pixels.
TEST_P(ContourStepWalk, MatchesTheCheckedWalk)
{
    const StepShape& c = GetParam();
    const int w = int(c.rows[0].size()), h = int(c.rows.size());
    const Bytes mask = Mask(w, c.rows);
    const int64_t offsets[8] = {-w - 1, -w, 1 - w, 1, w + 1, w, w - 1, -1};
    const int start = c.y * w + c.x;
    Bytes visitedStep(mask.size(), 0), visitedChecked(mask.size(), 0);
    // The fill of -1 is a coordinate no walk can produce, so it shows where writing stopped. The
    // array must hold n + 2 entries for the check at the end; the tightest case, two pixels in a 4
    // x 3 mask, uses 4 of 12.
    std::vector<SCPoint> points(size_t(w) * h, SCPoint{-1, -1});
    // This walk is given neither a capacity nor a set, so the caller has to supply an array large
    // enough for the contour and its closing point.
    const int64_t n = scTraceStep(start % w, start / w, mask.data(), w, visitedStep.data(), offsets,
                                  c.startDirection, points.data());
    EXPECT_EQ(n, c.points);
    Traced t(int64_t(w) * h);
    ASSERT_EQ(scTraceContour(start % w, start / w, mask.data(), w, visitedChecked.data(), offsets,
                             c.startDirection, 0, &t.set),
              n);
    // A lone pixel is written once without a closing repeat. Longer walks write their start again,
    // so the block's 8 points take 9 entries.
    const int64_t written = n == 1 ? 1 : n + 1;
    for (int64_t i = 0; i < written; ++i) {
        EXPECT_EQ(points[i].x, t.set.points[i].x) << i;
        EXPECT_EQ(points[i].y, t.set.points[i].y) << i;
    }
    EXPECT_EQ(points[written].x, -1) << "nothing past the closing point";
    EXPECT_EQ(visitedStep, visitedChecked);
}

// The holed block appears twice: from (1,1) with background above the walk follows the 16 outer
// pixels, and from (3,2) with background below it follows the 4 around the hole. The last case
// passes direction 9, outside the table of eight, and still expects the 6 edge pixels of a 3 x 2
// block.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContourStepWalk,
    ::testing::Values(StepShape{"Pixel", {"...", ".#.", "..."}, 1, 1, 1, 1},
                      StepShape{"TwoPixels", {"....", ".##.", "...."}, 1, 1, 1, 2},
                      StepShape{"Block", {".....", ".###.", ".###.", ".###.", "....."}, 1, 1, 1, 8},
                      StepShape{"Diagonal", {".....", ".#...", "..#..", "...#.", "....."}, 1, 1, 1, 4},
                      StepShape{"OuterOfAHoledBlock",
                                {".......", ".#####.", ".#####.", ".##.##.", ".#####.", ".#####.", "......."}, 1, 1,
                                1, 16},
                      StepShape{"HoleWalkedFromAbove",
                                {".......", ".#####.", ".#####.", ".##.##.", ".#####.", ".#####.", "......."}, 3, 2,
                                5, 4},
                      StepShape{"DirectionOutOfRangeStartsNorth", {".....", ".###.", ".###.", "....."}, 1, 1, 9, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContourTracing, PassEqualsThePlainPass)
{
    std::mt19937 random(run_seed::For(11));
    // The 17 x 3 and 3 x 17 masks have an interior one pixel thick. The 320 x 320 one is there to
    // produce more than 0x10000 points.
    const struct {
        int w, h, density;
    } masks[] = {{40, 30, 30}, {40, 30, 55}, {17, 3, 60}, {3, 17, 60}, {320, 320, 50}};
    for (const auto& m : masks) {
        SCOPED_TRACE(testing::Message() << m.w << "x" << m.h << " at " << m.density << "%");
        Bytes mask(size_t(m.w) * m.h);
        // Foreground takes a value from 1 to 255, so a pass that looked for one particular value
        // would fail. Border pixels may be set here, and both passes have to treat them as
        // background.
        for (uint8_t& v : mask) v = int(random() % 100) < m.density ? uint8_t(1 + random() % 255) : 0;
        const Bytes before = mask;
        const std::vector<Walked> want = PlainPass(mask, m.w, m.h);
        Traced t(int64_t(m.w) * m.h * 4);
        ASSERT_EQ(scFindContours(mask.data(), m.w, m.h, 1, &t.set), 0);
        EXPECT_EQ(mask, before);
        std::vector<Walked> got[2];
        for (int k = 0; k < 2; ++k)
            for (int64_t i = 0; i < (k ? t.set.innerCount : t.set.outerCount); ++i) {
                const SCContour& c = k ? t.set.inner[i] : t.set.outer[i];
                Walked w{c.kind, {}};
                // Points are read through the record's own pointer, so this also depends on the
                // records having followed the point array when it moved.
                for (int64_t j = 0; j < c.count; ++j) w.second.emplace_back(c.points[j].x, c.points[j].y);
                got[k].push_back(w);
            }
        std::vector<Walked> wanted[2];
        // Splitting by kind keeps the order within each kind. The comparison below is between
        // vectors, so the pass has to find the contours in the plain pass's order and begin them
        // at the same pixels.
        for (const Walked& w : want) wanted[w.first == kSCOuter ? 0 : 1].push_back(w);
        EXPECT_EQ(got[0], wanted[0]);
        EXPECT_EQ(got[1], wanted[1]);
        if (m.w > 100) {
            EXPECT_GT(t.set.pointCount, 0x10000);  // the point array moved while tracing
        }
    }
}

// A checkerboard needs more points than the mask has pixels.
TEST(ContourTracing, CheckerboardStopsAtThePointCapacity)
{
    const int side = 82;
    Bytes board(side * side);
    for (int i = 0; i < side * side; ++i) board[i] = ((i / side + i % side) & 1) ? 255 : 0;
    const Bytes before = board;
    Traced fixed(side * side);
    // Without leave to grow, running out of points is reported as -1. The count must then still
    // lie within the capacity, and the mask must be restored on this early way out as well.
    EXPECT_EQ(scFindContours(board.data(), side, side, 0, &fixed.set), -1);
    EXPECT_LE(fixed.set.pointCount, fixed.set.pointCapacity);
    EXPECT_EQ(board, before);
    Traced filtered(side * side);
    SCContourFilter all{};
    scFindContoursFiltered(board.data(), side, side, 0, &filtered.set, all);
    EXPECT_LE(filtered.set.pointCount, filtered.set.pointCapacity);
    EXPECT_EQ(board, before);
    Traced growing(side * side);
    EXPECT_EQ(scFindContours(board.data(), side, side, 1, &growing.set), 0);
    EXPECT_GT(growing.set.pointCount, side * side);
    // The first record starts at the beginning of the point array, so its pointer has to equal the
    // array's current address after growth.
    EXPECT_EQ(growing.set.points, growing.set.outer[0].points);  // records follow the new array
}

// A horizontal line of n pixels has 2 n - 2 points.
Bytes LineMask(int length, int* w, int* h)
{
    *w = length + 2, *h = 3;
    // The line lies in the middle of three rows with a clear pixel at both ends, so the frame rule
    // cuts nothing off it.
    Bytes m(*w * *h, 0);
    for (int x = 1; x <= length; ++x) m[*w + x] = 1;
    return m;
}

TEST(ContourTracing, FilterLengthBounds)
{
    // Both bounds are inclusive: 70 points pass a minimum of 70 and fail 71, and 600 pass a
    // maximum of 600 and fail 599. In the last case 70 is below the minimum of 200 and is still
    // kept, so a maximum of 0 switches off the lower bound too.
    struct {
        int points;
        int64_t lo, hi;
        bool kept;
    } cases[] = {{70, 70, 600, true},  {70, 71, 600, false}, {600, 70, 600, true},
                 {600, 70, 599, false}, {70, 200, 0, true}};  // max 0: not tested
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " in " << c.lo << ".." << c.hi);
        int w, h;
        // This inverts the 2 n - 2 rule: 70 points need 70 / 2 + 1 = 36 pixels. The wanted count
        // has to be even.
        Bytes mask = LineMask(c.points / 2 + 1, &w, &h);
        Traced t(w * h);
        SCContourFilter f{};
        f.minLength = c.lo, f.maxLength = c.hi;
        ASSERT_EQ(scFindContoursFiltered(mask.data(), w, h, 0, &t.set, f), 0);
        EXPECT_EQ(t.set.outerCount, c.kept ? 1 : 0);
    }
}

TEST(ContourTracing, FilterSizesAndDropZone)
{
    const int w = 260, h = 260;
    auto rect = [&](int x0, int y0, int rw, int rh) {
        Bytes m(w * h, 0);
        for (int y = y0; y < y0 + rh; ++y) std::memset(&m[y * w + x0], 1, rw);
        return m;
    };
    SCContourFilter sizes{};
    // Both sides get the range 20 to 120. The 200 x 50 block is out of range in width and kept,
    // while the 50 x 200 one is out of range in height and dropped.
    sizes.minOuterWidth = sizes.minOuterHeight = 20;
    sizes.maxOuterWidth = sizes.maxOuterHeight = 120;
    SCContourFilter zone{};
    // The zone drops contours that lie wholly inside it. The block at x 60 to 89 does; the one at
    // x 30 to 59 crosses the left edge at 50 and stays.
    zone.zoneTop = zone.zoneLeft = 50, zone.zoneBottom = zone.zoneRight = 210;
    struct {
        const char* name;
        Bytes mask;
        const SCContourFilter& filter;
        bool kept;
    } cases[] = {
        {"200 wide, 50 high", rect(10, 10, 200, 50), sizes, true},  // the height decides
        {"50 wide, 200 high", rect(10, 10, 50, 200), sizes, false},
        {"inside the zone", rect(60, 60, 30, 30), zone, false},
        {"reaching out of the zone", rect(30, 60, 30, 30), zone, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Traced t(w * h);
        ASSERT_EQ(scFindContoursFiltered(c.mask.data(), w, h, 0, &t.set, c.filter), 0);
        EXPECT_EQ(t.set.outerCount, c.kept ? 1 : 0);
    }
}

TEST(ContourSet, AppendGrowRemoveAndReport)
{
    SCContourSet set;
    // Zero capacities are valid: the set starts without a point array, and it can be freed and
    // initialised again.
    ASSERT_EQ(scInitContourSet(&set, 0, 0, 0), 0);
    EXPECT_EQ(set.points, nullptr);
    EXPECT_EQ(set.outerCapacity, 0);
    scFreeContourSet(&set);

    ASSERT_EQ(scInitContourSet(&set, 1000, 1024, 1024), 0);
    char text[1000];
    // Sizes are cut to whole KB. The 1000 points take 8 bytes each, 7.8 KB, shown as 7. The total
    // is cut after adding up the bytes: 247.8 KB gives 247.
    ASSERT_GT(scReportCapacity(&set, text, sizeof text), 0);
    EXPECT_EQ(std::string(text),
              "Outer contour size/capacity: 0 / 1024 (120 KB)\n"
              "Inner contour size/capacity: 0 / 1024 (120 KB)\n"
              "Point buffer size/capacity: 0 / 1000 (7 KB)\n"
              "Total structure capacity: 247 KB");
    char small[10];
    // A short buffer gets 9 characters and the terminator, and the result is the buffer size. With
    // size 0 the result is 0.
    EXPECT_EQ(scReportCapacity(&set, small, 10), 10);
    EXPECT_EQ(std::string(small), "Outer con");
    EXPECT_EQ(scReportCapacity(&set, small, 0), 0);

    SCPoint p{0, 0};
    // The index goes in as minX, so that records can be recognised after the array has grown.
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(scAddContour(&p, 1, i, i, 0, 0, kSCOuter, 0, &set), 0);
    EXPECT_EQ(scAddContour(&p, 1, 0, 0, 0, 0, kSCOuter, 0, &set), -1);
    // A record adds its point count, 1 here, to pointCount. The refused record must leave the
    // total alone.
    EXPECT_EQ(set.pointCount, 1024);
    // Growing doubles the capacity from 1024 to 2048 and must carry the old records over; the new
    // one lands in slot 1024.
    ASSERT_EQ(scAddContour(&p, 1, 5000, 5000, 0, 0, kSCOuter, 1, &set), 0);
    EXPECT_EQ(set.outerCapacity, 2048);
    EXPECT_EQ(set.outer[1023].minX, 1023);
    EXPECT_EQ(set.outer[1024].minX, 5000);

    // Kinds 7, 0 and 5 all end up in the inner list, and the first one reads back as kSCInner
    // instead of the 7 passed in.
    ASSERT_EQ(scAddContour(&p, 1, 1, 1, 0, 0, 7, 0, &set), 0);
    ASSERT_EQ(scAddContour(&p, 1, 2, 2, 0, 0, 0, 0, &set), 0);
    ASSERT_EQ(scAddContour(&p, 1, 3, 3, 0, 0, 5, 0, &set), 0);
    EXPECT_EQ(set.inner[0].kind, kSCInner);
    scRemoveContour(kSCInner, 0, nullptr, &set);
    EXPECT_EQ(set.innerCount, 2);
    EXPECT_EQ(set.inner[0].minX, 3);  // the last record moved into the gap
    // A record pointer takes precedence over the index. Index 0 would have removed the record with
    // minX 3, yet that one is still there afterwards.
    scRemoveContour(kSCInner, 0, &set.inner[1], &set);  // the last one itself
    EXPECT_EQ(set.innerCount, 1);
    EXPECT_EQ(set.inner[0].minX, 3);
    scRemoveContour(kSCInner, -1, nullptr, &set);  // a negative index removes nothing
    EXPECT_EQ(set.innerCount, 1);
    scRemoveContour(kSCInner, 9, nullptr, &set);
    scRemoveContour(kSCInner, 0, nullptr, &set);
    EXPECT_EQ(set.innerCount, 0);
    scFreeContourSet(&set);
}

// The stand-alone walk: the pass's outer contour plus the closing repeat, on shapes
// that touch the image's edge too, and its refusals.
TEST(ContourTracing, StandAloneWalkNeedsNoFrame)
{
    const std::vector<std::string> ring = {".....", ".###.", ".#.#.", ".###.", "....."};
    Bytes mask = Mask(5, ring);
    Traced t(25);
    ASSERT_EQ(scFindContours(mask.data(), 5, 5, 0, &t.set), 0);
    SCPoint* points = nullptr;
    int64_t count = -1, capacity = 0;
    // The array starts as null with capacity 0, so the call has to provide it, and the caller owns
    // it from then on. The result 9 is the ring's 8 points plus the closing repeat.
    ASSERT_EQ(scTraceContourAlone(1, 1, mask.data(), 5, 5, 1, &points, &count, &capacity, 1), 9);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(capacity, 0x10000);
    for (int64_t k = 0; k < 8; ++k) {
        EXPECT_EQ(points[k].x, t.set.outer[0].points[k].x) << k;
        EXPECT_EQ(points[k].y, t.set.outer[0].points[k].y) << k;
    }
    EXPECT_EQ(points[8].x, 1);
    EXPECT_EQ(points[8].y, 1);

    // A block filling the whole image: its edge pixels are walked as they are.
    Bytes full(3 * 2, 1);
    // The start lies in row 0 and column 0, where there are no pixels above or to the left to
    // read. The 6 pixels and the closing repeat make 7.
    EXPECT_EQ(scTraceContourAlone(0, 0, full.data(), 3, 2, 1, &points, &count, &capacity, 1), 7);

    // A background start gives 0, the other refusals a negative code. Direction 1 needs background
    // above the start and 5 needs it below; (1,2) on the ring's left side has foreground on both.
    struct Refusal {
        const char* label;
        int64_t x, y;
        uint8_t direction, grow;
        int64_t capacity, result;
    } const refusals[] = {{"background start", 0, 0, 1, 1, 0x10000, 0},
                          {"foreground above", 1, 2, 1, 1, 0x10000, -4005},
                          {"foreground below", 1, 2, 5, 1, 0x10000, -4005},
                          {"outside the image", 5, 0, 1, 1, 0x10000, -4003},
                          {"full array", 1, 1, 1, 0, 4, -4001}};
    for (const Refusal& r : refusals) {
        // The capacity is set anew for each case because the call takes its address. The value 4
        // understates the real array, so the 9 entries needed run into the limit without growth.
        capacity = r.capacity;
        EXPECT_EQ(scTraceContourAlone(r.x, r.y, mask.data(), 5, 5, r.direction, &points, &count, &capacity, r.grow),
                  r.result)
            << r.label;
    }
    EXPECT_EQ(scTraceContourAlone(1, 1, mask.data(), 5, 5, 1, nullptr, &count, &capacity, 1), -4003);
    FreeMemory(points);
}

}  // namespace
