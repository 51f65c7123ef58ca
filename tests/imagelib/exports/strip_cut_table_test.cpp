// A sheet fed in strips, cut wherever the caller cuts it and of whatever heights, comes
// out as its whole-page crop: the pieces the strips' reads hand out, stacked, are the
// crop of the same page given whole, byte for byte; a strip whose read is given the
// page's next lines hands out nothing (SS_SUCCESS / ERR_BLANKPAGE, 0 x 0). Each strip is
// read with the lines below it that it asks for, and the next strip follows them.
//
// The faults it was written for, each a row of the table: a cut through a light box lost
// the rows between the box and the line of text above it (80 rows, 86 with the carrier
// engine); a strip of backing alone before the sheet came out as a page of backing and
// the sheet's piece lost its first 62 rows; a cut up to 200 rows above the bottom edge of
// a sheet with a light box inside that edge handed the tail out uncropped with its
// backing, or lost the box's rows; strips of 127 lines were never cropped; a sheet over
// the image's top rows, its paper taken for backing, came out in pieces split at a blank
// band of its paper, rows lost, and the page whole as the first piece alone; the call
// that handed the page out wrote none of its DocInfo, the caller left with what the first
// strip found.
//
// The plain (0x11) and the carrier (0x01) engine, a simplex front and a duplex rear, gray
// and colour, DeskewCropCont with GetDeskewCropContImage and JpegCropContEx on raster
// strips. Cuts and strip heights are random, others each run (tests/sampling/run_seed.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/imagelib/exports/crop_export_fixture.h"
#include "tests/imagelib/exports/crop_page_record.h"
#include "tests/imagelib/exports/crop_road_calls.h"
#include "tests/imagelib/exports/edge_sheet_page.h"
#include "tests/sampling/run_seed.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/library_state.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/jpeg_crop_exports.h"
#include "veltro/lifecycle_exports.h"

namespace {

constexpr uint8_t kPlainEngine = 0x11, kCarrierEngine = 0x01;

enum class Road { kStripCrop, kJpegCropCont };

// A sheet of a job: its side (ScanType 1 the front; 2 with an even CurPages the rear of a
// duplex sheet) and page number.
struct Sheet {
    uint8_t engine, scanType;
    uint16_t curPages;
};

NIDATA RecordOf(const EdgeSheetPage& page, const Sheet& s, int lines)
{
    NIDATA ni = CropPageRecord({s.scanType, page.channels, uint32_t(page.width), uint32_t(lines),
                                EdgeSheetPage::kDpi, InksOf(page.channels == 3).backing[0]},
                               s.engine);
    ni.InImage.CurPages = s.curPages;
    return ni;
}

const uint8_t* RowsOf(const EdgeSheetPage& page, int row)
{
    return page.pixels.data() + size_t(row) * size_t(page.width) * size_t(page.channels);
}

// The page's rows [first, end) as one strip of the sheet, and the rows below it as the
// feed's next strip, up to `next`. The lines its read is given (those it asks for that
// the page still has) come after it: *following is the row the next strip starts at.
// `info`: the DocInfo given with the strip.
Crop Strip(Road road, const EdgeSheetPage& page, const Sheet& s, int first, int end, int next, int* following,
           DocInfo* info)
{
    NIDATA ni = RecordOf(page, s, end - first);
    if (road == Road::kStripCrop) {
        int64_t taken = 0;
        Crop c = CropContStrip(RowsOf(page, first), ni, size_t(page.width) * size_t(page.channels), page.height - end,
                               info, &taken);
        *following = end + int(taken);
        return c;
    }
    // JpegCropContEx: the strip is a page of the feed, the next strip its request; the
    // next page skips what the engine took of it.
    void* out = nullptr;
    int64_t status = 0, msg = -1;
    uint64_t jfif = 0;
    int64_t strip = 0;
    const int requestLines = next - end;
    msg = JpegCropContEx(RowsOf(page, first), &out, &ni, info, &jfif, &status, 0,
                         requestLines > 0 ? RowsOf(page, end) : nullptr, 0, requestLines, &strip);
    *following = end;
    return Took(msg, status, ni, out, page.channels);
}

// A DocInfo filled with a pattern, which no call writes.
DocInfo Unwritten()
{
    DocInfo info;
    std::memset(&info, 0x5A, sizeof info);
    return info;
}

// The page cut at `cuts` (rows, ascending): the pieces its strips handed out, and in
// *infos the DocInfo given with each (Unwritten() before its calls).
std::vector<Crop> InStrips(Road road, const EdgeSheetPage& page, const Sheet& s, std::vector<int> cuts,
                           std::vector<DocInfo>* infos)
{
    cuts.push_back(page.height);
    infos->clear();
    std::vector<Crop> pieces;
    int first = 0;
    for (size_t k = 0; k < cuts.size() && first < page.height; ++k) {
        const int end = std::max(cuts[k], first + 1);
        if (end > page.height) break;
        const int next = k + 1 < cuts.size() ? std::max(cuts[k + 1], end) : page.height;
        int following = end;
        infos->push_back(Unwritten());
        pieces.push_back(Strip(road, page, s, first, end, next, &following, &infos->back()));
        // A JPEG feed's page starts where the caller cut it; its skip is the library's.
        first = road == Road::kStripCrop ? following : end;
        while (k + 1 < cuts.size() && cuts[k + 1] <= first) ++k;
    }
    return pieces;
}

std::string CutsText(const std::vector<int>& cuts)
{
    std::string text = "cut at";
    for (size_t k = 0; k < cuts.size() && k < 12; ++k) text += " " + std::to_string(cuts[k]);
    if (cuts.size() > 12) text += " ... (" + std::to_string(cuts.size()) + " cuts)";
    return text;
}

// The pieces stacked are the whole page's crop, byte for byte; an empty piece is the
// notice of no image.
void ExpectStacked(const Crop& whole, const std::vector<Crop>& pieces, const std::string& what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(whole.msg, 0) << "the whole page: status " << whole.status;
    std::vector<uint8_t> stacked;
    int rows = 0, handedOut = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Crop& p = pieces[k];
        ASSERT_EQ(p.msg, 0) << "strip " << k << ": status " << p.status;
        if (p.width == 0 && p.height == 0) {
            EXPECT_EQ(p.status, ERR_BLANKPAGE) << "strip " << k << " handed out nothing";
            continue;
        }
        ++handedOut;
        EXPECT_EQ(p.width, whole.width) << "strip " << k << "'s piece, " << p.width << " x " << p.height;
        stacked.insert(stacked.end(), p.bytes.begin(), p.bytes.end());
        rows += p.height;
    }
    EXPECT_EQ(rows, whole.height) << handedOut << " pieces of " << pieces.size() << " strips";
    EXPECT_TRUE(stacked == whole.bytes) << "the pieces stacked are not the whole page's " << whole.width << " x "
                                        << whole.height << " crop";
}

// The call that hands the page out writes the DocInfo the page given whole has (its
// angle and bad pixels found on all its rows); a JPEG page that hands out nothing leaves
// its DocInfo. The fault: the read that analysed the page whole wrote none, the caller
// left with what its first strip found.
void ExpectPageDocInfo(Road road, const DocInfo& whole, const std::vector<Crop>& pieces,
                       const std::vector<DocInfo>& infos)
{
    const DocInfo unwritten = Unwritten();
    for (size_t k = 0; k < pieces.size(); ++k) {
        const DocInfo& info = infos[k];
        if (pieces[k].width > 0 && pieces[k].height > 0) {
            EXPECT_EQ(info.SkewedAngle, whole.SkewedAngle) << "strip " << k << " handed the page out";
            EXPECT_EQ(info.BadPixelsCount, whole.BadPixelsCount) << "strip " << k << " handed the page out";
        } else if (road == Road::kJpegCropCont) {
            EXPECT_EQ(std::memcmp(&info, &unwritten, sizeof info), 0)
                << "strip " << k << " handed out nothing, yet wrote skew " << info.SkewedAngle;
        }
    }
}

struct CutCase {
    uint8_t engine;
    bool rear;
    Road road;
};

std::string NameOf(const CutCase& c)
{
    return std::string(c.engine == kPlainEngine ? "plain" : "carrier") + (c.rear ? "_duplex_rear" : "_front") +
           (c.road == Road::kStripCrop ? "_DeskewCropCont" : "_JpegCropCont");
}

class StripCutTable : public CropExportTest, public ::testing::WithParamInterface<CutCase> {
protected:
    void SetUp() override
    {
        CropExportTest::SetUp();
        while (GetInitializeStatus() > 0) TerminateLib();
        InitializeLib(nullptr);
    }

    // The sheets of one job: the page whole as its first sheet, then in strips as its
    // next ones, each cut its own way; for the rear, each front before its rear.
    void RunJob(const EdgeSheetPage& page, const std::vector<std::vector<int>>& cutSets)
    {
        const CutCase& c = GetParam();
        const EdgeSheetPage rear = Mirrored(page);
        const EdgeSheetPage& side = c.rear ? rear : page;
        const uint8_t scanType = c.rear ? 2 : 1;
        uint16_t sheet = 1;
        std::vector<DocInfo> infos;
        auto feed = [&](const std::vector<int>& cuts) {
            std::vector<Crop> pieces;
            if (c.rear) InStrips(c.road, page, {c.engine, scanType, sheet++}, cuts, &infos);
            pieces = InStrips(c.road, side, {c.engine, scanType, sheet++}, cuts, &infos);
            return pieces;
        };
        const std::vector<Crop> whole = feed({});
        ASSERT_EQ(whole.size(), 1u);
        ASSERT_GT(whole[0].height, 0) << "the whole page: status " << whole[0].status;
        const DocInfo wholeInfo = infos[0];
        for (const std::vector<int>& cuts : cutSets) {
            const std::vector<Crop> pieces = feed(cuts);
            ExpectStacked(whole[0], pieces, CutsText(cuts));
            SCOPED_TRACE(CutsText(cuts));
            ExpectPageDocInfo(c.road, wholeInfo, pieces, infos);
        }
    }
};

// `count` cuts drawn from [from, to], a strip cut at each.
std::vector<std::vector<int>> SampledCuts(std::mt19937_64& random, int from, int to, int count)
{
    std::vector<std::vector<int>> sets;
    for (int k = 0; k < count; ++k) sets.push_back({std::uniform_int_distribution<int>(from, to)(random)});
    return sets;
}

// The cuts of strips `height` lines high from row `from` to row `to`.
std::vector<int> EveryRows(int height, int from, int to)
{
    std::vector<int> cuts;
    for (int y = from; y < to; y += height) cuts.push_back(y);
    return cuts;
}

// A sheet of 800 x 1200 on a 1003 x 1700 page, rows 250 to 1449, with a light box on its
// rows 750 to 779 beside lines of text.
EdgeSheetPage BoxPage(bool colour)
{
    return MakeEdgeSheetPage(Edge::kTop, 250, colour, {NearEdge::kBoxAndLetters, 500}, {1003, 1700, 800, 1200});
}

TEST_P(StripCutTable, CutThroughALightBox)
{
    std::mt19937_64 random(run_seed::For(1));
    const EdgeSheetPage page = BoxPage(random() & 1);
    std::vector<std::vector<int>> cuts = SampledCuts(random, 740, 795, 2);
    cuts.push_back({750, 781});
    RunJob(page, cuts);
}

TEST_P(StripCutTable, BackingAloneBeforeTheSheet)
{
    std::mt19937_64 random(run_seed::For(2));
    RunJob(BoxPage(random() & 1), SampledCuts(random, 240, 249, 2));
}

// A light box 10 to 40 pixels inside the bottom edge of a 500 x 700 sheet on a 700 x 900
// page, the edge at the image's border or a few rows inside it; the cut 0 to 200 rows
// above the edge.
TEST_P(StripCutTable, CutAboveTheBottomEdge)
{
    std::mt19937_64 random(run_seed::For(3));
    const int gaps[] = {0, 4, 24};
    const EdgeSheetPage page = MakeEdgeSheetPage(Edge::kBottom, gaps[random() % 3], random() & 1);
    const int bottom = page.sheetY + page.sheetHeight;
    RunJob(page, SampledCuts(random, bottom - 200, bottom - 1, 2));
}

TEST_P(StripCutTable, StripsOfAnyHeight)
{
    std::mt19937_64 random(run_seed::For(4));
    const EdgeSheetPage page = BoxPage(random() & 1);
    std::vector<int> drawn;
    for (int y = std::uniform_int_distribution<int>(1, 300)(random); y < page.height;
         y += std::uniform_int_distribution<int>(1, 300)(random))
        drawn.push_back(y);
    // Single lines across the sheet's top and the box's first rows, a drawn place of
    // each, whole strips around them.
    const int top = std::uniform_int_distribution<int>(235, 255)(random);
    const int box = std::uniform_int_distribution<int>(740, 775)(random);
    std::vector<int> single = EveryRows(1, top, top + 10);
    const std::vector<int> boxRows = EveryRows(1, box, box + 10);
    single.push_back(500);
    single.insert(single.end(), boxRows.begin(), boxRows.end());
    RunJob(page, {EveryRows(127, 127, page.height), drawn, single});
}

// A sheet as wide as the image over its top rows, its bottom edge inside: no backing
// shows above it or beside it, and its blank paper (the band between a line of letters
// near its top edge and the text below) looks like backing.
TEST_P(StripCutTable, SheetOverTheImagesTopRows)
{
    std::mt19937_64 random(run_seed::For(5));
    const int depth = std::uniform_int_distribution<int>(0, 40)(random);
    const EdgeSheetPage page =
        MakeEdgeSheetPage(Edge::kTop, 0, random() & 1, {NearEdge::kLetters, depth}, {700, 900, 700, 760});
    std::vector<std::vector<int>> cuts = SampledCuts(random, 1, page.height - 1, 2);
    cuts.push_back(EveryRows(127, 127, page.height));
    RunJob(page, cuts);
}

// One strip of the page (rows [first, end)), laid in `rows` at `stride` bytes a row and
// `x` pixels into each: analysed and read with the page's lines below it. *next: the row
// the side's next strip starts at.
Crop LaidStrip(const EdgeSheetPage& page, const uint8_t* rows, size_t stride, int x, const Sheet& s, int first,
               int end, DocInfo* info = nullptr, int* next = nullptr)
{
    NIDATA ni = RecordOf(page, s, end - first);
    ni.InImage.x = uint16_t(x);
    ni.InImage.BytesPerLine = uint32_t(stride);
    int64_t taken = 0;
    Crop c = CropContStrip(rows + size_t(first) * stride, ni, stride, page.height - end, info, &taken);
    if (next) *next = end + int(taken);
    return c;
}

// The calls of one side around what its strips hold: the plain and the carrier engine, a
// simplex front.
class StripCalls : public CropExportTest, public ::testing::WithParamInterface<uint8_t> {
protected:
    void SetUp() override
    {
        CropExportTest::SetUp();
        while (GetInitializeStatus() > 0) TerminateLib();
        InitializeLib(nullptr);
    }
};

// The page laid inside a caller's wider rows, `x` pixels in: the lines a read is given
// below a strip are the caller's rows too, at its stride. The pieces stacked are the
// crop of the page given whole with tight rows. The fault: those lines were taken at the
// tight stride from the rows' first byte.
TEST_P(StripCalls, LinesBelowLaidAsTheCallersRows)
{
    std::mt19937_64 random(run_seed::For(6));
    const EdgeSheetPage page = BoxPage(random() & 1);
    const int x = std::uniform_int_distribution<int>(1, 40)(random);
    const size_t row = size_t(page.width) * size_t(page.channels);
    const size_t stride = row + size_t(x + std::uniform_int_distribution<int>(1, 64)(random)) * size_t(page.channels);
    std::vector<uint8_t> laid(stride * size_t(page.height), 0xA5);
    for (int y = 0; y < page.height; ++y)
        std::copy_n(RowsOf(page, y), row, &laid[size_t(y) * stride + size_t(x) * size_t(page.channels)]);
    const Crop whole = LaidStrip(page, page.pixels.data(), row, 0, {GetParam(), 1, 1}, 0, page.height);
    const int cut = std::uniform_int_distribution<int>(300, 1400)(random);
    int next = 0;
    std::vector<Crop> pieces{LaidStrip(page, laid.data(), stride, x, {GetParam(), 1, 2}, 0, cut, nullptr, &next)};
    pieces.push_back(LaidStrip(page, laid.data(), stride, x, {GetParam(), 1, 2}, next, page.height));
    ExpectStacked(whole, pieces, "x " + std::to_string(x) + ", stride " + std::to_string(stride) + ", cut at " +
                                     std::to_string(cut));
}

// A page begun in strips and left, then a page that passes through as it came (neither
// crop nor deskew asked): its read hands out that page, not the one left. The fault: the
// read took the left page's rows for its own and handed its crop out with success.
TEST_P(StripCalls, PageLeftForOneThatPassesThrough)
{
    std::mt19937_64 random(run_seed::For(7));
    const EdgeSheetPage page = BoxPage(random() & 1);
    const size_t row = size_t(page.width) * size_t(page.channels);
    const Crop left = LaidStrip(page, page.pixels.data(), row, 0, {GetParam(), 1, 1}, 0, 600);
    ASSERT_EQ(left.msg, 0) << left.status;
    ASSERT_EQ(left.status, ERR_BLANKPAGE) << "the strip's read handed out an image";
    NIDATA ni = RecordOf(page, {uint8_t(GetParam() & ~0x01), 1, 2}, page.height);
    ni.OutImage.Rotate = 0;
    const Crop passed = CropContStrip(page.pixels.data(), ni, row, 0);
    ASSERT_EQ(passed.msg, 0) << passed.status;
    EXPECT_EQ(passed.width, page.width);
    EXPECT_EQ(passed.height, page.height);
    EXPECT_TRUE(passed.bytes == page.pixels) << "the page handed out is not the page that passed through";
}

// The caller's DocInfo tells the analysis of its page: a strip that only joins the rows
// held leaves it as it was. The fault: each later strip wrote zeros over it.
TEST_P(StripCalls, LaterStripsLeaveTheDocInfo)
{
    std::mt19937_64 random(run_seed::For(8));
    const EdgeSheetPage page = BoxPage(random() & 1);
    const size_t row = size_t(page.width) * size_t(page.channels);
    DocInfo first{};
    int next = 0;
    LaidStrip(page, page.pixels.data(), row, 0, {GetParam(), 1, 1}, 0, 500, &first, &next);
    DocInfo later, before;
    std::memset(&later, 0x5A, sizeof later);
    before = later;
    const int cut = std::uniform_int_distribution<int>(next + 1, page.height - 1)(random);
    const Crop c = LaidStrip(page, page.pixels.data(), row, 0, {GetParam(), 1, 1}, next, cut, &later);
    ASSERT_EQ(c.msg, 0) << c.status;
    EXPECT_EQ(std::memcmp(&later, &before, sizeof later), 0)
        << "skew " << later.SkewedAngle << ", bad pixels " << later.BadPixelsCount << " written by the strip at "
        << next << " to " << cut;
}

INSTANTIATE_TEST_SUITE_P(Engines, StripCalls, ::testing::Values(kPlainEngine, kCarrierEngine),
                         [](const ::testing::TestParamInfo<uint8_t>& i) {
                             return std::string(i.param == kPlainEngine ? "plain" : "carrier");
                         });

std::vector<CutCase> Cases()
{
    std::vector<CutCase> cases;
    for (uint8_t engine : {kPlainEngine, kCarrierEngine})
        for (bool rear : {false, true}) cases.push_back({engine, rear, Road::kStripCrop});
    for (uint8_t engine : {kPlainEngine, kCarrierEngine}) cases.push_back({engine, false, Road::kJpegCropCont});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Roads, StripCutTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CutCase>& i) { return NameOf(i.param); });

}  // namespace
