// The crop roads at the image's border and its mirror. An upright sheet with a light box
// and dark letters 10 to 40 pixels inside one edge, that edge 24 pixels inside the image,
// a few pixels inside it, or at the image's border (a feeder that starts at the paper's
// edge, a sheet as wide as the scan, a strip or a padded page end that cuts the sheet):
// every road keeps the whole sheet and every pixel of the box and of the ink, the plain
// engine to a line or two, the carrier-sheet engine within its 0.02-inch trim; the roads
// (DeskewCrop's whole page, DeskewCropCont with GetDeskewCropContImage on the page or in two
// strips cut through the sheet, JpegCrop's raster page) cut the same rectangle out of the
// same side, the strips without a row lost at the cut; the rear of a duplex sheet likewise.
// At the border the crops were cut down to the first dark line past the box, and the
// whole-page road lost the bottom's box wherever the sheet's bottom lay (its page end,
// padded with the backing, ends at the sheet).
//
// Every engine, edge and placement runs on the whole-page road and one of the others;
// which, and the side and mode, are picked at random each run, the seed printed with
// every failure (tests/sampling/run_seed.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/services/library_state.h"
#include "tests/imagelib/exports/crop_export_fixture.h"
#include "tests/imagelib/exports/crop_page_record.h"
#include "tests/imagelib/exports/crop_road_calls.h"
#include "tests/imagelib/exports/edge_sheet_page.h"
#include "tests/sampling/run_seed.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/jpeg_crop_exports.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/merge_two_sides_export.h"
#include "veltro/page_output_exports.h"

namespace {

constexpr uint8_t kPlainEngine = 0x11, kCarrierEngine = 0x01;

NIDATA PageRecord(const EdgeSheetPage& page, uint8_t engine, uint8_t scanType, uint16_t curPages)
{
    NIDATA ni = CropPageRecord({scanType, page.channels, uint32_t(page.width), uint32_t(page.height),
                                EdgeSheetPage::kDpi, InksOf(page.channels == 3).backing[0]},
                               engine);
    ni.InImage.CurPages = curPages;
    return ni;
}

enum class Road { kDeskewCrop, kStripCrop, kJpegCrop, kTwoStrips };
const char* const kRoadNames[] = {"DeskewCrop", "DeskewCropCont", "JpegCrop", "DeskewCropCont_in_two_strips"};

Crop RunRoad(Road road, const EdgeSheetPage& page, uint8_t engine, uint16_t curPages)
{
    NIDATA ni = PageRecord(page, engine, 2, curPages);
    void* out = nullptr;
    int64_t status = 0, lines = 0;
    int64_t msg = -1;
    switch (road) {
    case Road::kDeskewCrop: msg = DeskewCrop(page.pixels.data(), &out, &ni, nullptr, &status); break;
    case Road::kStripCrop:
        msg = DeskewCropCont(page.pixels.data(), nullptr, &ni, nullptr, &status, &lines);
        if (msg == 0) msg = GetDeskewCropContImage(page.pixels.data(), &out, &ni, nullptr, &status, 0);
        break;
    case Road::kJpegCrop: {
        uint64_t jfifSize = 0;
        msg = JpegCrop(page.pixels.data(), &out, &ni, &jfifSize, &status, 0, &lines);
        break;
    }
    case Road::kTwoStrips: break;  // RunStrips
    }
    return Took(msg, status, ni, out, page.channels);
}

// The page as a job's second sheet (after it whole as the first) in two strips, the cut
// through the sheet's text at `cutRow`, each read with the lines below it the engine asks
// for, which the second strip follows: the crops the strips handed out, one above the
// other (a strip that holds the sheet for the next hands out none).
std::vector<Crop> RunStrips(const EdgeSheetPage& page, uint8_t engine, int cutRow)
{
    std::vector<Crop> crops;
    const size_t stride = size_t(page.width) * size_t(page.channels);
    const int parts[3][2] = {{0, page.height}, {0, cutRow}, {cutRow, page.height}};
    int next = 0;
    for (int k = 0; k < 3; ++k) {
        const int first = k == 2 ? next : parts[k][0], end = parts[k][1];
        if (first >= end) break;
        NIDATA ni = PageRecord(page, engine, 1, k == 0 ? 1 : 2);
        ni.InImage.Line = uint32_t(end - first);
        int64_t taken = 0;
        const Crop crop =
            CropContStrip(page.pixels.data() + size_t(first) * stride, ni, stride, page.height - end, nullptr, &taken);
        next = end + int(taken);
        if (k > 0 && !(crop.msg == 0 && crop.status == ERR_BLANKPAGE && crop.width == 0 && crop.height == 0))
            crops.push_back(crop);
    }
    return crops;
}

// Where the crop lies in the page: the top left of its middle's best match near where it
// should start, found by the paper's pattern, and whether the crop is a piece of the
// page as it is. The engines measure a sheet's skew in steps of 0.1 degree, and may turn
// an upright sheet by one step where a border shows no edge: the middle of such a crop
// matches its place but for the interpolation.
struct Placed {
    int x = 0, y = 0;
    bool exact = false;
};

bool Place(const EdgeSheetPage& page, const Crop& c, int originX, int originY, int reach, Placed* placed)
{
    const int ch = page.channels, w = std::min(64, c.width), h = std::min(32, c.height);
    const int col = (c.width - w) / 2, row = (c.height - h) / 2;
    int64_t best = -1;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int x0 = originX + dx, y0 = originY + dy;
            if (x0 + col < 0 || y0 + row < 0 || x0 + col + w > page.width || y0 + row + h > page.height) continue;
            int64_t sad = 0;
            for (int y = 0; y < h && (best < 0 || sad < best); ++y) {
                const uint8_t* a = &c.bytes[(size_t(row + y) * size_t(c.width) + size_t(col)) * size_t(ch)];
                const uint8_t* b = page.pixel(x0 + col, y0 + row + y);
                for (int i = 0; i < w * ch; ++i) sad += std::abs(int(a[i]) - int(b[i]));
            }
            if (best < 0 || sad < best) best = sad, placed->x = x0, placed->y = y0;
        }
    // A piece as it is matches everywhere: its first, middle and last rows.
    placed->exact = best == 0 && placed->x >= 0 && placed->y >= 0 && placed->x + c.width <= page.width &&
                    placed->y + c.height <= page.height;
    for (int k : {0, c.height - 1})
        placed->exact = placed->exact && std::equal(&c.bytes[size_t(k) * size_t(c.width) * size_t(ch)],
                                                    &c.bytes[(size_t(k) + 1) * size_t(c.width) * size_t(ch)],
                                                    page.pixel(placed->x, placed->y + k));
    if (best < 0) return false;
    // Turned by a step, the middle still matches but for the interpolation at the edges
    // of the letters: nearly all of it within a few levels. Else it is no piece of the
    // page near the sheet.
    int64_t close = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* a = &c.bytes[(size_t(row + y) * size_t(c.width) + size_t(col)) * size_t(ch)];
        const uint8_t* b = page.pixel(placed->x + col, placed->y + row + y);
        for (int i = 0; i < w * ch; ++i) close += std::abs(int(a[i]) - int(b[i])) <= 12;
    }
    return close >= int64_t(w) * h * ch * 8 / 10;
}

// The crop's rectangle against the sheet's: per edge (top, left, right, bottom), the
// pixels of the sheet cut off (negative: of backing kept).
struct Cut {
    int edge[4];
};

std::string Describe(const Cut& c)
{
    return "top " + std::to_string(c.edge[0]) + ", left " + std::to_string(c.edge[1]) + ", right " +
           std::to_string(c.edge[2]) + ", bottom " + std::to_string(c.edge[3]) + " pixels of the sheet cut";
}

// Checks one side's crop, given in pieces one above the other (the first from the
// sheet's top, each next from `firsts`' row of the page); its cut when every piece is
// found in the page. A piece starts where the one above ended: no row lost at a cut.
bool CheckCrops(const EdgeSheetPage& page, const std::vector<Crop>& pieces, const std::vector<int>& firsts,
                uint8_t engine, Cut* cut)
{
    const EdgeSheetInks& inks = InksOf(page.channels == 3);
    int64_t box = 0, ink = 0;
    bool exact = true;
    int top = 0, bottom = 0, left = 0, right = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Crop& c = pieces[k];
        EXPECT_EQ(c.msg, 0) << "piece " << k << ": status " << c.status;
        if (c.msg != 0 || c.bytes.empty()) return false;
        Placed at;
        if (!Place(page, c, page.sheetX, k ? firsts[k - 1] : page.sheetY, 24, &at)) {
            ADD_FAILURE() << "the " << c.width << " x " << c.height << " crop is no piece of the page near the sheet";
            return false;
        }
        // The carrier-sheet engine's sides lie on sample steps, a step apart from strip to
        // strip.
        const int step = engine == kPlainEngine ? 0 : 2;
        if (k == 0) top = at.y, left = at.x, right = at.x + c.width;
        else EXPECT_EQ(at.y - bottom, 0) << "rows lost (repeated if negative) between pieces " << k - 1 << " and " << k;
        EXPECT_LE(std::abs(at.x - left), step) << "piece " << k << "'s left";
        EXPECT_LE(std::abs(at.x + c.width - right), step) << "piece " << k << "'s right";
        bottom = at.y + c.height;
        exact = exact && at.exact;
        box += CountOf(c.bytes.data(), int64_t(c.width) * c.height, page.channels, inks.box);
        ink += CountOf(c.bytes.data(), int64_t(c.width) * c.height, page.channels, inks.ink);
    }
    *cut = {{top - page.sheetY, left - page.sheetX, page.sheetX + page.sheetWidth - right,
             page.sheetY + page.sheetHeight - bottom}};
    // A line or two (one more for a turned crop, whose corners move by up to a pixel); the
    // carrier-sheet engine trims 0.02 inch more off a visible top and bottom and places
    // its borders to a sample step (2 pixels), rounded once more. The box and the letters
    // lie 10 pixels in and more.
    const int turned = exact ? 0 : 1;
    const int lost = (engine == kPlainEngine ? 2 : 4 + 2 + 1) + turned;
    const int kept = (engine == kPlainEngine ? 2 : 4 + 1) + turned;
    for (int e = 0; e < 4; ++e) {
        EXPECT_LE(cut->edge[e], lost) << Describe(*cut);
        EXPECT_GE(cut->edge[e], -kept) << Describe(*cut);
    }
    if (!exact) return true;
    const int64_t pixels = int64_t(page.width) * page.height;
    EXPECT_EQ(box, CountOf(page.pixels.data(), pixels, page.channels, inks.box)) << "box pixels kept, " << Describe(*cut);
    EXPECT_EQ(ink, CountOf(page.pixels.data(), pixels, page.channels, inks.ink)) << "ink pixels kept, " << Describe(*cut);
    return true;
}

struct EdgeCase {
    uint8_t engine;
    Edge edge;
    int gap;  // pixels between the image's border and the sheet's edge
    bool rear, colour;  // sampled
    Road other;         // sampled: the road beside the whole page's
};

const char* const kEdgeNames[] = {"top", "left", "right", "bottom"};

std::string NameOf(const EdgeCase& c)
{
    return std::string(c.engine == kPlainEngine ? "plain_" : "carrier_") + kEdgeNames[int(c.edge)] +
           (c.gap == 0 ? "_at_the_border" : "_" + std::to_string(c.gap) + "_in") + (c.rear ? "_rear" : "_front") +
           (c.colour ? "_colour" : "_gray") + "_and_" + kRoadNames[int(c.other)];
}

std::vector<EdgeCase> SampledEdgeCases()
{
    std::mt19937_64 random(run_seed::For(0));
    std::vector<EdgeCase> cases;
    for (uint8_t engine : {kPlainEngine, kCarrierEngine})
        for (Edge edge : {Edge::kTop, Edge::kLeft, Edge::kRight, Edge::kBottom})
            for (int gap : {24, 4, 0}) {
                const uint64_t r = random();
                const Road others[] = {Road::kStripCrop, Road::kJpegCrop, Road::kTwoStrips};
                cases.push_back({engine, edge, gap, (r & 1) != 0, (r & 2) != 0, others[(r >> 2) % 3]});
            }
    return cases;
}

// Every engine from a library just opened: each road's state its own, as a job's first
// sheet.
class FreshEnginesTest : public CropExportTest {
protected:
    void SetUp() override
    {
        CropExportTest::SetUp();
        Reopen();
    }
    static void Reopen()
    {
        while (GetInitializeStatus() > 0) TerminateLib();
        InitializeLib(nullptr);
    }
};

class CropEdgeTable : public FreshEnginesTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(CropEdgeTable, EveryRoadKeepsTheWholeSheetAndItsBox)
{
    const EdgeCase& c = GetParam();
    const EdgeSheetPage front = MakeEdgeSheetPage(c.edge, c.gap, c.colour);
    const EdgeSheetPage rear = Mirrored(front);
    const EdgeSheetPage& side = c.rear ? rear : front;
    std::vector<std::pair<Road, Cut>> cuts;
    for (Road road : {Road::kDeskewCrop, c.other}) {
        SCOPED_TRACE(kRoadNames[int(road)]);
        Cut cut{};
        if (road == Road::kTwoStrips) {
            // The side alone, a simplex job's sheet, cut through a line of text.
            const int cutRow = TextLineRow(side);
            if (CheckCrops(side, RunStrips(side, c.engine, cutRow), {cutRow}, c.engine, &cut)) cuts.emplace_back(road, cut);
            continue;
        }
        Crop crop = RunRoad(road, front, c.engine, 1);
        if (c.rear) crop = RunRoad(road, rear, c.engine, 2);
        if (CheckCrops(side, {crop}, {}, c.engine, &cut)) cuts.emplace_back(road, cut);
    }
    // The same rectangle, but for a pixel where one road turned the sheet by a step; the
    // carrier-sheet engine trims its 0.02 inch only at an edge the image shows (the whole
    // page's padded end is none), and places its sides to a sample step each way.
    for (const auto& [road, cut] : cuts)
        for (int e = 0; e < 4; ++e)
            EXPECT_LE(std::abs(cut.edge[e] - cuts[0].second.edge[e]),
                      c.engine == kPlainEngine ? 1 : (e == 0 || e == 3) ? 4 + 1 : 2 * 2)
                << kRoadNames[int(road)] << ": " << Describe(cut) << "; " << kRoadNames[int(cuts[0].first)] << ": "
                << Describe(cuts[0].second);
}

INSTANTIATE_TEST_SUITE_P(Sampled, CropEdgeTable, ::testing::ValuesIn(SampledEdgeCases()),
                         [](const ::testing::TestParamInfo<EdgeCase>& i) { return NameOf(i.param); });

// Two strips cut through a line of text and the box beside the sheet's left edge, on a
// sheet just tall enough for each piece to be a document: no row at the cut is lost, and
// with it no pixel of the box or of the letters the cut crosses.
TEST_F(FreshEnginesTest, TwoStripsCutThroughTextAndTheBox)
{
    const EdgeSheetPage page = MakeEdgeSheetPage(Edge::kLeft, 24, false, {}, {420, 560, 360, 460});
    const int cutRow = TextLineRow(page);
    for (uint8_t engine : {kPlainEngine, kCarrierEngine}) {
        SCOPED_TRACE(engine == kPlainEngine ? "plain engine" : "carrier-sheet engine");
        Reopen();
        Cut cut{};
        EXPECT_TRUE(CheckCrops(page, RunStrips(page, engine, cutRow), {cutRow}, engine, &cut));
    }
}

// Dark content at the bottom edge of an upright sheet well inside the image, on the
// roads that crop a whole page (page mode: the backing below the sheet is the page's
// padded end): a line of letters whose foot is 4 or 8 pixels above the edge, a rule 6 or
// 12 pixels inside it; and the exact top mirror of each. Every pixel of it stays. The
// page mode's crop cut the letters' feet and dropped the rules where the mirror kept
// them. The carrier-sheet engine trims 0.02 inch more off the top and bottom, and a sample
// row more off the bottom (its borders lie on sample rows, the bottom's inside the
// sheet): its cases start beyond that.
enum class PageRoad { kDeskewCrop, kSwitchBackground, kMergeSideBySide, kMergeVertical };
const char* const kPageRoadNames[] = {"DeskewCrop", "SwitchBackground", "Merge2Side", "Merge2SideVertical"};

struct DarkCase {
    uint8_t engine;
    NearEdge near;
    Edge edge;  // kBottom, or its mirror kTop
};

std::string NameOf(const DarkCase& c)
{
    return std::string(c.engine == kPlainEngine ? "plain_" : "carrier_") +
           (c.near.kind == NearEdge::kLetters ? "letters_" : "rule_") + std::to_string(c.near.depth) + "_in_at_the_" +
           kEdgeNames[int(c.edge)];
}

std::vector<DarkCase> DarkCases()
{
    std::vector<DarkCase> cases;
    for (Edge edge : {Edge::kBottom, Edge::kTop}) {
        for (NearEdge near : {NearEdge{NearEdge::kLetters, 4}, NearEdge{NearEdge::kLetters, 8},
                              NearEdge{NearEdge::kRule, 6}, NearEdge{NearEdge::kRule, 12}})
            cases.push_back({kPlainEngine, near, edge});
        for (NearEdge near : {NearEdge{NearEdge::kLetters, 8}, NearEdge{NearEdge::kRule, 6}, NearEdge{NearEdge::kRule, 12}})
            cases.push_back({kCarrierEngine, near, edge});
    }
    return cases;
}

Crop RunPageRoad(PageRoad road, const EdgeSheetPage& front, const EdgeSheetPage& rear, uint8_t engine)
{
    const bool merge = road == PageRoad::kMergeSideBySide || road == PageRoad::kMergeVertical;
    NIDATA ni = PageRecord(front, engine, merge ? 2 : 1, merge ? 2 : 1);
    if (merge) ni.OutImage.Merge2Side = road == PageRoad::kMergeVertical ? 0x81 : 0x01;
    void* out = nullptr;
    int64_t status = 0, msg = -1;
    if (road == PageRoad::kDeskewCrop) msg = DeskewCrop(front.pixels.data(), &out, &ni, nullptr, &status);
    if (road == PageRoad::kSwitchBackground) msg = SwitchBackground(front.pixels.data(), &out, &ni, nullptr, &status);
    if (merge) msg = Merge2Side(front.pixels.data(), &out, &ni, rear.pixels.data(), &status);
    return Took(msg, status, ni, out, front.channels);
}

class DarkContentAtTheEdge : public FreshEnginesTest, public ::testing::WithParamInterface<DarkCase> {};

TEST_P(DarkContentAtTheEdge, EveryPageRoadKeepsItAsItKeepsItsMirror)
{
    const DarkCase& c = GetParam();
    const EdgeSheetPage front = MakeEdgeSheetPage(c.edge, 100, false, c.near);
    const EdgeSheetPage rear = Mirrored(front);
    const int64_t ink = CountOf(front.pixels.data(), int64_t(front.width) * front.height, 1, InksOf(false).ink);
    // The mirror, which every road kept, on the whole-page road alone.
    std::vector<PageRoad> roads{PageRoad::kDeskewCrop};
    if (c.edge == Edge::kBottom) roads.push_back(PageRoad::kSwitchBackground);
    if (c.edge == Edge::kBottom && c.engine == kCarrierEngine)
        roads.insert(roads.end(), {PageRoad::kMergeSideBySide, PageRoad::kMergeVertical});
    for (PageRoad road : roads) {
        SCOPED_TRACE(kPageRoadNames[int(road)]);
        const Crop crop = RunPageRoad(road, front, rear, c.engine);
        ASSERT_EQ(crop.msg, 0) << "status " << crop.status;
        const bool merged = road == PageRoad::kMergeSideBySide || road == PageRoad::kMergeVertical;
        // A merge holds both sides.
        EXPECT_EQ(CountOf(crop.bytes.data(), int64_t(crop.width) * crop.height, 1, InksOf(false).ink),
                  merged ? 2 * ink : ink)
            << "ink pixels kept in the " << crop.width << " x " << crop.height << " page";
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, DarkContentAtTheEdge, ::testing::ValuesIn(DarkCases()),
                         [](const ::testing::TestParamInfo<DarkCase>& i) { return NameOf(i.param); });

}  // namespace
