// The cell workers against the families' own cell pass on rendered text pages (the
// same cells give the same pixels), and the two workers whose neighbourhood is their
// own on hand-made maps.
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

using Worker = int32_t (*)(const uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, int64_t, int64_t, int32_t,
                           ThresholdSet&);

// A rendered page with its n x n block means and edge map, as the engine builds them.
struct CellPage {
    int n;
    int64_t pixel, line, cols, rows;
    std::vector<uint8_t> gamma, reduced, edges;

    CellPage(int cell, const TextPage& page, int32_t sensitivity)
        : n(cell), pixel(page.width), line(page.height), cols(page.width / cell), rows(page.height / cell),
          gamma(page.gray), reduced(mapSize(), 0), edges(mapSize(), 0)
    {
        for (int64_t y = 0; y < rows; ++y)
            for (int64_t x = 0; x < cols; ++x) {
                int sum = 0;
                for (int r = 0; r < n; ++r)
                    for (int c = 0; c < n; ++c)
                        sum += gamma[size_t((y * n + r) * pixel + x * n + c)];
                reduced[size_t(y * cols + x)] = uint8_t(sum / (n * n));
            }
        BuildEdgeMap(reduced.data(), edges.data(), cols, rows, sensitivity);
        // The three cells at either end of a row are the families' border cells.
        for (int64_t y = 0; y < rows; ++y)
            for (int64_t x = 0; x < cols; ++x)
                if (x < 3 || x >= cols - 3)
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

    // The worker on every edge cell the families' inner cells cover.
    std::vector<uint8_t> workers(Worker worker) const
    {
        std::vector<uint8_t> result(gamma.size(), 255);
        for (int64_t y = 3; y <= rows - 4; ++y)
            for (int64_t x = 3; x <= cols - 4; ++x) {
                const int64_t cell = y * cols + x, at = n * (y * pixel + x);
                if (edges[size_t(cell)] == 0)
                    continue;
                ThresholdSet set;
                worker(&gamma[size_t(at)], &result[size_t(at)], &reduced[size_t(cell)], &edges[size_t(cell)], cols,
                       pixel, 0, set);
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
    Worker worker;
    int n;
    bool strongOnly;  // the worker takes every cell as strong: keep only strong marks
};

class WorkerMatchesFamily : public testing::TestWithParam<WorkerCase> {};

// Pages of strong and weak strokes (dark text, and text barely darker than its paper)
// at the worker's cell size: the worker on the edge cells paints what the class-40 pass
// paints.
TEST_P(WorkerMatchesFamily, SameCellsSamePixels)
{
    const WorkerCase& wc = GetParam();
    struct Shading {
        int bright, dim;
    } const shadings[] = {{235, 150}, {200, 175}};
    int paintedPages = 0;
    for (const Shading& s : shadings) {
        const int scale = wc.n < 2 ? 2 : wc.n;
        const TextPage page = RenderTextPage(120 * scale, 90 * scale, 7, s.bright, s.dim, wc.n == 1 ? 0.5 : wc.n / 2.0);
        CellPage cp(wc.n, page, 8);
        if (wc.strongOnly)
            for (uint8_t& e : cp.edges)
                e = e & kStrongEdgeMask ? e : 0;
        const std::vector<uint8_t> family = cp.family(40), workers = cp.workers(wc.worker);
        std::string where;
        EXPECT_TRUE(cp.sameCellRows(family, workers, where)) << wc.name << " bright " << s.bright << " at " << where;
        paintedPages += std::count(workers.begin(), workers.end(), 0) > 0;
    }
    EXPECT_EQ(paintedPages, 2) << "every page has edge cells that paint";
}

INSTANTIATE_TEST_SUITE_P(CellWorkers, WorkerMatchesFamily,
                         testing::Values(WorkerCase{"Cell40Inner200", ThresholdCell40Inner200, 2, false},
                                         WorkerCase{"Cell40Inner300", ThresholdCell40Inner300, 3, false},
                                         WorkerCase{"Cell40Inner600", ThresholdCell40Inner600, 4, false},
                                         WorkerCase{"Cell40Inner100", ThresholdCell40Inner100, 1, false},
                                         WorkerCase{"StrongCross200", StrongCellCross200, 2, true}),
                         [](const testing::TestParamInfo<WorkerCase>& i) { return std::string(i.param.name); });

// A 24 x 24 page of one-pixel or 2 x 2 cells: a stroke through the middle so the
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

    int32_t run(Worker worker)
    {
        const int64_t cell = kCentre * cols + kCentre, at = n * kCentre * (side + 1);
        ThresholdSet set;
        return worker(&gamma[size_t(at)], &result[size_t(at)], &reduced[size_t(cell)], &edges[size_t(cell)], cols,
                      side, 0, set);
    }

    bool painted() const { return std::count(result.begin(), result.end(), 0) > 0; }
};

constexpr uint8_t kWeak = 0x88, kStrong = 0xcc;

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
    ASSERT_EQ(reference.run(ThresholdCell40Inner200), 1);
    ASSERT_TRUE(reference.painted());
    for (const MarkCase& c : cases) {
        HandMap m(2);
        m.mark(c.dy, c.dx) = c.mark;
        EXPECT_EQ(m.run(ThresholdCellAny200), 0) << c.name;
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
            ThresholdSet set;
            const int64_t cell = HandMap::kCentre * m.cols + HandMap::kCentre;
            EXPECT_EQ(ThresholdCell1Border100(&m.gamma[size_t(cell)], &m.result[size_t(cell)],
                                              &m.reduced[size_t(cell)], &m.edges[size_t(cell)], m.cols, m.side, 0,
                                              set, side),
                      side == 0 ? c.side0 : c.side1)
                << c.name << " side " << side;
            EXPECT_EQ(m.painted(), (side == 0 ? c.side0 : c.side1) == 1) << c.name << " side " << side;
            painted[side] = m.result;
        }
        if (c.side0 == 1 && c.side1 == 1) {
            EXPECT_EQ(painted[0], painted[1]) << c.name;
        }
    }
}

}  // namespace
