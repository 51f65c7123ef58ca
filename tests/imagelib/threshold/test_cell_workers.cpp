// The cell workers against the families' own cell pass on rendered text pages (the
// same cells give the same pixels), the border workers' left-out groups and the two
// workers whose neighbourhood is their own on hand-made maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imagelib/threshold/cell_workers.h"
#include "imagelib/threshold/edge_map.h"
#include "imagelib/threshold/threshold_100dpi.h"
#include "imagelib/threshold/threshold_family.h"
#include "text_page.h"
#include "work_images_of.h"

namespace {

using namespace orvel;

constexpr uint8_t kWeakMark = 0x88, kStrongMark = 0xcc;

// One cell handed to a worker of any of the four argument lists.
struct CellCall {
    const uint8_t* gamma;
    uint8_t* result;
    const uint8_t* reduced;
    const uint8_t* edge;
    int64_t cols, pixel;
    int32_t n, side;
};
using AnyWorker = int32_t (*)(const CellCall&, ThresholdSet&);

template <CellWorker* F>
int32_t Plain(const CellCall& c, ThresholdSet& set)
{
    return F(c.gamma, c.result, c.reduced, c.edge, c.cols, c.pixel, 0, set);
}
template <BorderCellWorker* F>
int32_t Sided(const CellCall& c, ThresholdSet& set)
{
    return F(c.gamma, c.result, c.reduced, c.edge, c.cols, c.pixel, 0, set, c.side);
}
template <SizedCellWorker* F>
int32_t Sized(const CellCall& c, ThresholdSet& set)
{
    return F(c.gamma, c.result, c.reduced, c.edge, c.cols, c.pixel, 0, set, c.n);
}
template <SizedBorderCellWorker* F>
int32_t SizedSided(const CellCall& c, ThresholdSet& set)
{
    return F(c.gamma, c.result, c.reduced, c.edge, c.cols, c.pixel, 0, set, c.n, c.side);
}

// A rendered page with its n x n block means and edge map, as the engine builds them.
// The page is rolled by half its width, so its text runs over both sides, where the
// border cells lie.
struct CellPage {
    int n;
    int64_t pixel, line, cols, rows;
    std::vector<uint8_t> gamma, reduced, edges;

    CellPage(int cell, const TextPage& page, int32_t sensitivity)
        : n(cell), pixel(page.width), line(page.height), cols(page.width / cell), rows(page.height / cell),
          gamma(page.gray), reduced(mapSize(), 0), edges(mapSize(), 0)
    {
        for (int64_t y = 0; y < line; ++y) {
            const auto row = gamma.begin() + y * pixel;
            std::rotate(row, row + pixel / 2, row + pixel);
        }
        for (int64_t y = 0; y < rows; ++y)
            for (int64_t x = 0; x < cols; ++x) {
                int sum = 0;
                for (int r = 0; r < n; ++r)
                    for (int c = 0; c < n; ++c)
                        sum += gamma[size_t((y * n + r) * pixel + x * n + c)];
                reduced[size_t(y * cols + x)] = uint8_t(sum / (n * n));
            }
        BuildEdgeMap(reduced.data(), edges.data(), cols, rows, sensitivity);
    }

    // The three cells at either end of a row are the families' border cells.
    bool isBorder(int64_t x) const { return x < 3 || x >= cols - 3; }

    // Leaves marks only on the border cells or only on the inner ones: the family's pass
    // with flat cells left alone then paints only those.
    void keepOnly(bool border)
    {
        for (int64_t y = 0; y < rows; ++y)
            for (int64_t x = 0; x < cols; ++x)
                if (isBorder(x) != border)
                    edges[size_t(y * cols + x)] = 0;
    }

    size_t mapSize() const { return size_t((rows + (n > 1 ? 1 : 0)) * cols); }

    WorkImages images(std::vector<uint8_t>& result) const
    {
        return WorkImagesOf(gamma, result, reduced, edges, pixel, line, cols, rows);
    }

    // The families' pass with flat cells left alone: only the edge cells paint.
    std::vector<uint8_t> family(int pageClass) const
    {
        std::vector<uint8_t> result(gamma.size(), 255);
        FamilyArgs args;
        args.pageClass = pageClass;
        args.level = 100;
        args.flag = -1;
        if (n == 1)
            Threshold100dpi(images(result), args);
        else
            ThresholdFamily(images(result), args, n);
        return result;
    }

    // The worker on every edge cell the cell pass visits (only the marked ones are left).
    std::vector<uint8_t> workers(AnyWorker worker) const
    {
        std::vector<uint8_t> result(gamma.size(), 255);
        for (int64_t y = 3; y <= rows - 4; ++y)
            for (int64_t x = 0; x < cols; ++x) {
                const int64_t cell = y * cols + x, at = n * (y * pixel + x);
                if (edges[size_t(cell)] == 0)
                    continue;
                ThresholdSet set;
                worker({&gamma[size_t(at)], &result[size_t(at)], &reduced[size_t(cell)], &edges[size_t(cell)], cols,
                        pixel, n, x < 3 ? 0 : 1},
                       set);
            }
        return result;
    }

    // Pixel rows only the cell pass writes (the bands keep to the rows outside them).
    bool sameCellRows(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, std::string& where) const
    {
        for (int64_t r = 3 * n; r < n * (rows - 3); ++r)
            for (int64_t c = 0; c < pixel; ++c)
                if (a[size_t(r * pixel + c)] != b[size_t(r * pixel + c)]) {
                    where = std::to_string(c) + "," + std::to_string(r);
                    return false;
                }
        return true;
    }
};

struct WorkerCase {
    const char* name;
    AnyWorker worker;
    int n;
    int pageClass;
    bool border;      // a worker of the three cells at either end of a row
    bool strongOnly;  // the worker takes every cell as strong: keep only strong marks
};

class WorkerMatchesFamily : public testing::TestWithParam<WorkerCase> {};

// Pages of strong and weak strokes (dark text, and text barely darker than its paper)
// at the worker's cell size: the worker on the edge cells of its place paints what the
// pass of its page class paints there. Rendered text leaves few weak cells without a
// strong neighbour, so each page is also taken with every mark made weak: there only
// the counts of its class call the kernel, and only its class's shape is painted.
TEST_P(WorkerMatchesFamily, SameCellsSamePixels)
{
    const WorkerCase& wc = GetParam();
    struct Shading {
        int bright, dim;
    } const shadings[] = {{235, 150}, {200, 175}};
    int paintedPages = 0, paintedWeakPages = 0;
    for (const Shading& s : shadings)
        for (bool weakOnly : {false, true}) {
            if (weakOnly && wc.strongOnly)
                continue;
            const int scale = wc.n < 2 ? 2 : wc.n;
            const TextPage page =
                RenderTextPage(120 * scale, 90 * scale, 7, s.bright, s.dim, wc.n == 1 ? 0.5 : wc.n / 2.0);
            CellPage cp(wc.n, page, 8);
            cp.keepOnly(wc.border);
            for (uint8_t& e : cp.edges)
                if (weakOnly)
                    e = e ? kWeakMark : 0;
                else if (wc.strongOnly)
                    e = e & kStrongEdgeMask ? e : 0;
            const std::vector<uint8_t> family = cp.family(wc.pageClass), workers = cp.workers(wc.worker);
            std::string where;
            EXPECT_TRUE(cp.sameCellRows(family, workers, where))
                << wc.name << " bright " << s.bright << (weakOnly ? " weak marks" : "") << " at " << where;
            (weakOnly ? paintedWeakPages : paintedPages) += std::count(workers.begin(), workers.end(), 0) > 0;
        }
    EXPECT_EQ(paintedPages, 2) << "every page has edge cells that paint";
    if (wc.pageClass != 40 && !wc.strongOnly) {
        EXPECT_EQ(paintedWeakPages, 2) << "the counts call the kernel on weak marks alone";
    }
}

// The family without reduction has no border cells: ThresholdCell1Border100 is taken
// on hand-made maps below.
const WorkerCase kWorkerCases[] = {
    {"Cell1Inner100", Plain<ThresholdCell1Inner100>, 1, 1, false, false},
    {"Cell30Inner100", Plain<ThresholdCell30Inner100>, 1, 30, false, false},
    {"Cell40Inner100", Plain<ThresholdCell40Inner100>, 1, 40, false, false},
    {"Cell1Inner200", Plain<ThresholdCell1Inner200>, 2, 1, false, false},
    {"Cell1Border200", Sided<ThresholdCell1Border200>, 2, 1, true, false},
    {"Cell30Inner200", Plain<ThresholdCell30Inner200>, 2, 30, false, false},
    {"Cell30Border200", Sided<ThresholdCell30Border200>, 2, 30, true, false},
    {"Cell40Inner200", Plain<ThresholdCell40Inner200>, 2, 40, false, false},
    {"Cell40Border200", Sided<ThresholdCell40Border200>, 2, 40, true, false},
    {"StrongCross200", Plain<StrongCellCross200>, 2, 40, false, true},
    {"Cell1Inner300", Plain<ThresholdCell1Inner300>, 3, 1, false, false},
    {"Cell1Border300", Sided<ThresholdCell1Border300>, 3, 1, true, false},
    {"Cell30Inner300", Plain<ThresholdCell30Inner300>, 3, 30, false, false},
    {"Cell30Border300", Sided<ThresholdCell30Border300>, 3, 30, true, false},
    {"Cell40Inner300", Plain<ThresholdCell40Inner300>, 3, 40, false, false},
    {"Cell40Border300", Sided<ThresholdCell40Border300>, 3, 40, true, false},
    {"Cell1Inner600", Plain<ThresholdCell1Inner600>, 4, 1, false, false},
    {"Cell1Border600", Sided<ThresholdCell1Border600>, 4, 1, true, false},
    {"Cell30Inner600", Plain<ThresholdCell30Inner600>, 4, 30, false, false},
    {"Cell30Border600", Sided<ThresholdCell30Border600>, 4, 30, true, false},
    {"Cell40Inner600", Plain<ThresholdCell40Inner600>, 4, 40, false, false},
    {"Cell40Border600", Sided<ThresholdCell40Border600>, 4, 40, true, false},
    {"Cell1Inner900", Sized<ThresholdCell1Inner900>, 8, 1, false, false},
    {"Cell1Border900", SizedSided<ThresholdCell1Border900>, 8, 1, true, false},
    {"Cell30Inner900", Sized<ThresholdCell30Inner900>, 8, 30, false, false},
    {"Cell30Border900", SizedSided<ThresholdCell30Border900>, 8, 30, true, false},
    {"Cell40Inner900", Sized<ThresholdCell40Inner900>, 8, 40, false, false},
    {"Cell40Border900", SizedSided<ThresholdCell40Border900>, 8, 40, true, false},
};

INSTANTIATE_TEST_SUITE_P(
    CellWorkers, WorkerMatchesFamily, testing::ValuesIn(kWorkerCases),
    [](const testing::TestParamInfo<WorkerCase>& i) { return std::string(i.param.name); });

// A page of 24 x 24 cells of n x n pixels: a stroke through the middle so the
// kernel finds two levels, and an edge map with marks where a case puts them.
struct HandMap {
    int n;
    int64_t side, cols;
    std::vector<uint8_t> gamma, result, reduced, edges;

    explicit HandMap(int cell)
        : n(cell), side(24 * cell), cols(24), gamma(size_t(side * side), 210), result(gamma.size(), 255),
          reduced(size_t(25 * cols), 150), edges(reduced.size(), 0)
    {
        for (int64_t y = 0; y < side; ++y)
            for (int64_t x = side / 2 - n; x < side / 2; ++x)
                gamma[size_t(y * side + x)] = 60;
    }

    static constexpr int64_t kCentre = 12;
    uint8_t& mark(int dy, int dx) { return edges[size_t((kCentre + dy) * cols + kCentre + dx)]; }

    int32_t run(AnyWorker worker, int32_t onSide)
    {
        const int64_t cell = kCentre * cols + kCentre, at = n * kCentre * (side + 1);
        ThresholdSet set;
        return worker({&gamma[size_t(at)], &result[size_t(at)], &reduced[size_t(cell)], &edges[size_t(cell)], cols,
                       side, n, onSide},
                      set);
    }

    bool painted() const { return std::count(result.begin(), result.end(), 0) > 0; }
};

constexpr uint8_t kWeak = kWeakMark, kStrong = kStrongMark;

struct MarkCase {
    const char* name;
    int dy, dx;
    uint8_t mark;
    bool paints;
};

// Only the marks it walks make ThresholdCellAny200 run the kernel; its own mark is
// never read, and it answers 0 whatever happens. When it paints, it paints what the
// class-40 worker paints beside a strong neighbour.
TEST(CellWorkers, AnyCellWalksItsOwnThirtyNineCells)
{
    const MarkCase cases[] = {
        {"centre strong", 0, 0, kStrong, false},        {"one up two left", -1, -2, kStrong, false},
        {"one down three right", 1, 3, kWeak, false},   {"three up one right", -3, 1, kWeak, true},
        {"three down three right", 3, 3, kWeak, true},  {"beside", 0, 1, kStrong, true},
        {"two up three left", -2, -3, kWeak, true},     {"three up three left", -3, -3, kWeak, true},
    };
    HandMap reference(2);
    reference.mark(0, 0) = kWeak;
    reference.mark(0, 1) = kStrong;
    ASSERT_EQ(reference.run(Plain<ThresholdCell40Inner200>, 0), 1);
    ASSERT_TRUE(reference.painted());
    for (const MarkCase& c : cases) {
        HandMap m(2);
        m.mark(c.dy, c.dx) = c.mark;
        EXPECT_EQ(m.run(Plain<ThresholdCellAny200>, 0), 0) << c.name;
        EXPECT_EQ(m.painted(), c.paints) << c.name;
        if (c.paints) {
            EXPECT_EQ(m.result, reference.result) << c.name;
        }
    }
}

// ThresholdCell1Border100 leaves out the group on its side: a weak cell with two
// marks (three with itself) in that group is passed over on that side only.
TEST(CellWorkers, BorderCellLeavesOutItsSideGroup)
{
    struct SideCase {
        const char* name;
        int dy, dx;  // the two marks at (dy, dx) and (dy, dx + 1)
        uint8_t mark;
        int32_t side0, side1;  // results on either side
    } const cases[] = {
        {"weak up left", -3, -3, kWeak, 0, 1},
        {"weak down right", 3, 2, kWeak, 1, 0},
        {"strong up left", -3, -2, kStrong, 0, 1},
        {"weak elsewhere", -2, -3, kWeak, 1, 1},
    };
    for (const SideCase& c : cases) {
        std::vector<uint8_t> painted[2];
        for (int32_t side : {0, 1}) {
            HandMap m(1);
            m.mark(0, 0) = kWeak;
            m.mark(c.dy, c.dx) = m.mark(c.dy, c.dx + 1) = c.mark;
            EXPECT_EQ(m.run(Sided<ThresholdCell1Border100>, side), side == 0 ? c.side0 : c.side1)
                << c.name << " side " << side;
            EXPECT_EQ(m.painted(), (side == 0 ? c.side0 : c.side1) == 1) << c.name << " side " << side;
            painted[side] = m.result;
        }
        if (c.side0 == 1 && c.side1 == 1) {
            EXPECT_EQ(painted[0], painted[1]) << c.name;
        }
    }
}

// Every border worker, whatever its class and cell size, leaves out exactly the three
// cells of its side's group: a weak cell whose one strong neighbour lies in that group
// is passed over and paints nothing; on the other side, or with the neighbour anywhere
// else, it runs the kernel and paints.
TEST(CellWorkers, EveryBorderWorkerLeavesOutOnlyItsGroup)
{
    std::vector<WorkerCase> workers{{"Cell1Border100", Sided<ThresholdCell1Border100>, 1, 1, true, false}};
    for (const WorkerCase& c : kWorkerCases)
        if (c.border)
            workers.push_back(c);
    const struct {
        int dy, dx;
        int32_t side0, side1;  // results on either side
    } marks[] = {
        {-3, -3, 0, 1}, {-3, -1, 0, 1}, {3, 1, 1, 0}, {3, 3, 1, 0},  // the two groups' ends
        {-3, 1, 1, 1},  {3, -1, 1, 1},  {-2, -3, 1, 1},               // beside them
    };
    for (const auto& w : workers)
        for (const auto& m : marks)
            for (int32_t side : {0, 1}) {
                HandMap map(w.n);
                map.mark(0, 0) = kWeak;
                map.mark(m.dy, m.dx) = kStrong;
                const int32_t expected = side == 0 ? m.side0 : m.side1;
                const std::string where = std::string(w.name) + " mark " + std::to_string(m.dy) + "," +
                                          std::to_string(m.dx) + " side " + std::to_string(side);
                EXPECT_EQ(map.run(w.worker, side), expected) << where;
                EXPECT_EQ(map.painted(), expected == 1) << where;
            }
}

}  // namespace
