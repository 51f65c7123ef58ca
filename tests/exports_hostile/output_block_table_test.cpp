// What each export that takes *pDes does with every kind of block a caller may hand in.
// The outcomes follow from the contract each export declares for its output step
// (output_contracts.h): a row gives only the call, the record (with the page it reads
// where that is no raster of the record, such as a decoder's stream) and the contract,
// and every declared contract must have a row. The page taken in place gives byte for
// byte what a new block gets. Caller's blocks end right before an inaccessible page
// (GuardedBlock), and a block of the library written past is caught by the address
// sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "export_rows.h"
#include "guarded_block.h"
#include "imagelib/services/output_contracts.h"
#include "imagelib/services/result_codes.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/merge_two_sides_export.h"

namespace {

using namespace hostile;

// The block handed in *pDes.
enum Given {
    kNull,
    kEarlier,
    kOthers,
    kShortLibrary,
    kReleased,
    kIntoBlock,
    kPage,
    kPageRegion,
    kPageInBlock,
    kPageInCallersBlock,
    kCallersSized,
    kForeign,
    kGivenCount
};
const char* const kGivenNames[] = {"NULL", "its earlier output", "another export's block",
                                   "a short block of the library", "a released block of the library",
                                   "a pointer into a block of the library", "the page",
                                   "the page, a region from (8, 4) at a padded stride",
                                   "the page in the middle of a block of the library",
                                   "the page inside a caller's block of the stated size",
                                   "a caller's block of the stated size", "a block the library did not hand out"};

// What the export does with it.
enum class Outcome {
    Made,       // success: a new block of the library in *pDes
    WrittenIn,  // success: the output written into the given block
    Replaced,   // success: the given block released, a new one in *pDes
    Grown,      // success: the given block released after the output came in a new one
    InPlace,    // success: the output laid over the page
    Refused,    // -4007 / -1018, the block left as it was
    NoOutput,   // success: nothing rendered, *pDes as given
    Fails,      // another failure, *pDes as given
    NotAsked,   // a block the library cannot tell from a caller's block of the stated size
};

using O = Outcome;



// What the contract makes of each kind of block.
Outcome FromContract(const OutputContract& c, Given g, const NIDATA& ni)
{
    using U = OutputUse;
    if (c.use == U::kNotUsed) return O::NoOutput;
    const bool written = c.use == U::kWritten;
    const Outcome taken = written ? O::WrittenIn : c.use == U::kGrown ? O::Grown : O::Replaced;
    switch (g) {
    case kNull:
        switch (c.onNull) {
        case NullOutput::kRefused: return O::Refused;
        case NullOutput::kNewBlock: return O::Made;
        case NullOutput::kOwnRefusal: return O::Fails;
        default: return O::NoOutput;
        }
    case kEarlier:
    case kOthers: return taken;
    case kShortLibrary: return written ? O::Refused : taken;
    // A released block or a foreign one is a caller's block to an export that takes one.
    case kReleased:
    case kForeign: return written && c.stated ? O::NotAsked : O::Refused;
    case kIntoBlock: return O::Refused;
    // In place only where the page's rows hold the output.
    case kPage:
    case kPageRegion: return c.takesPage && (!c.stated || c.stated(ni) <= PageRows(ni)) ? O::InPlace : O::Refused;
    // Written as it is, the block would be written while the page in it is read.
    case kPageInBlock: return written ? O::Refused : taken;
    // Written as it is over the page; any other use takes no caller's block.
    case kPageInCallersBlock: return O::Refused;
    case kCallersSized: return written && c.stated ? O::WrittenIn : O::Refused;
    default: return O::NotAsked;
    }
}

// The region (8, 4) of a wider page, its rows 5 bytes longer than they need.
NIDATA InRegion(NIDATA ni)
{
    NIInImage& in = ni.InImage;
    in.x = 8;
    in.y = 4;
    in.BytesPerLine = uint32_t(MinBytesPerLine(uint64_t(in.x) + in.Pixel, in.BitsPerPixel) + 5);
    return ni;
}

NIDATA RecordFor(const Row& r, Given g) { return g == kPageRegion ? InRegion(r.record()) : r.record(); }

Outcome Expected(const Row& r, Given g)
{
    if (r.recordRefused) return g == kEarlier ? O::NotAsked : O::Fails;
    const Outcome o = FromContract(*r.contract, g, RecordFor(r, g));
    return r.noAnswer && o != O::Refused && o != O::NotAsked ? O::NoOutput : o;
}

// A block of the library smaller than any output of the table: 16 bytes.
void* ShortLibraryBlock() { return LibraryBlock(16); }

// The row's output, for *pDes NULL or, where NULL makes none, a block of the library that
// holds it; NULL when the call failed.
void* EarlierOutput(const Row& r)
{
    NIDATA ni = r.record();
    const std::unique_ptr<GuardedBlock> page = LayFor(r, ni.InImage);
    void* out = Expected(r, kNull) == O::Made ? nullptr : RoomyLibraryBlock(r, ni);
    int64_t status = 0;
    if (r.call(page->data(), &out, &ni, &status) == SS_SUCCESS) return out;
    if (out) FreeMemory(out);
    return nullptr;
}


class OutputBlockTable : public ::testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { InitializeLib(nullptr); }
    static void TearDownTestSuite() { TerminateLib(); }
};

TEST_P(OutputBlockTable, EachKindOfBlock)
{
    const Row& r = GetParam();
    for (int k = 0; k < kGivenCount; ++k) {
        const Given g = Given(k);
        const Outcome want = Expected(r, g);
        if (want == O::NotAsked) continue;
        SCOPED_TRACE(kGivenNames[g]);
        NIDATA ni = RecordFor(r, g);
        const std::unique_ptr<GuardedBlock> page = LayFor(r, ni.InImage);
        const std::vector<uint8_t> pageBefore(page->data(), page->data() + page->size());
        const NewBlockAnswer fresh = want == O::InPlace ? AnswerIntoANewBlock(r, ni, pageBefore) : NewBlockAnswer{};
        uint8_t* src = page->data();
        std::unique_ptr<GuardedBlock> callers;
        void* given = nullptr;
        void* library = nullptr;  // the block of the library handed in (or holding what is)
        switch (g) {
        case kEarlier:
            given = library = EarlierOutput(r);
            ASSERT_NE(given, nullptr) << "no earlier output to hand in";
            break;
        case kOthers: given = library = RoomyLibraryBlock(r, ni); break;
        case kShortLibrary: given = library = ShortLibraryBlock(); break;
        case kIntoBlock:
            library = ShortLibraryBlock();
            given = static_cast<uint8_t*>(library) + 4;
            break;
        case kPage:
        case kPageRegion: given = src; break;
        case kPageInBlock:
            given = library = LibraryBlock(pageBefore.size() + 128);
            src = static_cast<uint8_t*>(given) + 64;
            std::memcpy(src, pageBefore.data(), pageBefore.size());
            break;
        case kPageInCallersBlock:
            // 16 bytes in, where any output reaches it.
            callers = std::make_unique<GuardedBlock>(
                size_t(std::max<uint64_t>(StatedSize(r, ni), 16 + pageBefore.size()) + 64), 0x5A);
            given = callers->data();
            src = callers->data() + 16;
            std::memcpy(src, pageBefore.data(), pageBefore.size());
            break;
        case kCallersSized: {
            const uint64_t stated = StatedSize(r, ni);
            callers = std::make_unique<GuardedBlock>(stated ? size_t(stated) : 4096, 0x5A);
            given = callers->data();
            break;
        }
        case kForeign:
            callers = std::make_unique<GuardedBlock>(64, 0x5A);
            given = callers->data();
            break;
        default: break;
        }
        if (g == kReleased) {
            // Released right before the call, with no block of the library made between:
            // the export sees an address that is no live block.
            given = ShortLibraryBlock();
            FreeMemory(given);
        }
        const std::vector<uint8_t> callersBefore =
            callers ? std::vector<uint8_t>(callers->data(), callers->data() + callers->size()) : std::vector<uint8_t>{};
        const auto callersUnwritten = [&] {
            return !callers || std::memcmp(callers->data(), callersBefore.data(), callersBefore.size()) == 0;
        };
        // The bytes a block of the library handed in held, for a call that makes no output.
        std::vector<uint8_t> held;
        if (want == O::NoOutput && library == given && given)
            held.assign(static_cast<uint8_t*>(given), static_cast<uint8_t*>(given) + 16);
        void* out = given;
        int64_t status = 0;
        const int64_t msg = r.call(src, &out, &ni, &status);
        switch (want) {
        case O::Made:
            EXPECT_EQ(msg, SS_SUCCESS) << "status " << status;
            EXPECT_NE(out, nullptr);
            break;
        case O::WrittenIn:
            EXPECT_EQ(msg, SS_SUCCESS) << "status " << status;
            EXPECT_EQ(out, given);
            break;
        case O::Replaced:
            EXPECT_EQ(msg, SS_SUCCESS) << "status " << status;
            EXPECT_NE(out, nullptr);
            EXPECT_NE(out, given);
            break;
        case O::Grown:
            EXPECT_EQ(msg, SS_SUCCESS) << "status " << status;
            EXPECT_NE(out, nullptr);
            // Both are live until the output is swapped in, so the addresses differ.
            EXPECT_NE(out, given);
            break;
        case O::InPlace:
            EXPECT_EQ(msg, SS_SUCCESS) << "status " << status;
            EXPECT_EQ(out, page->data());
            // The answer of a new block, its output where the contract lays it and every
            // other byte of the page as it was.
            EXPECT_EQ(msg, fresh.msg);
            EXPECT_EQ(status, fresh.status);
            EXPECT_EQ(+ni.OutImage.ImageWidth, fresh.width);
            EXPECT_EQ(+ni.OutImage.ImageHeight, fresh.height);
            if (msg == SS_SUCCESS && fresh.msg == SS_SUCCESS) {
                EXPECT_TRUE(std::memcmp(page->data(), fresh.buffer.data(), fresh.buffer.size()) == 0)
                    << "not the output of a new block";
            }
            break;
        case O::Refused:
            EXPECT_EQ(msg, SS_ILLEGALINPUTBUFFER);
            EXPECT_EQ(status, ERR_ILLEGALINPUTBUFFER);
            EXPECT_EQ(out, given);
            EXPECT_TRUE(callersUnwritten()) << "the refused block was written";
            EXPECT_TRUE(std::memcmp(src, pageBefore.data(), pageBefore.size()) == 0) << "the page was written";
            break;
        case O::NoOutput:
            EXPECT_EQ(msg, SS_SUCCESS) << "status " << status;
            EXPECT_EQ(out, given);
            EXPECT_TRUE(callersUnwritten()) << "the block was written";
            if (!held.empty()) {
                EXPECT_TRUE(std::memcmp(given, held.data(), held.size()) == 0) << "the block given was written";
            }
            break;
        case O::Fails:
            EXPECT_LT(msg, 0);
            EXPECT_EQ(out, given);
            break;
        case O::NotAsked: break;
        }
        // The given block of the library is the caller's again unless the export took it.
        const bool taken = msg == SS_SUCCESS && (want == O::Replaced || want == O::Grown);
        if (library && !taken) FreeMemory(library);
        if (out && out != page->data() && (out != given || taken)) FreeMemory(out);
    }
}

// A caller's block the record states smaller than the output: refused before anything is
// written, the block ending at a guard page and the library's copy of it checked by the
// sanitizer. Every row that takes a caller's block: where the record states its block by
// fields the output is not made from (ImageWidth x ImageHeight of an earlier output), they
// are halved. A row whose block the record cannot state smaller than its output says
// why and skips: its block is stated by the fields the output is made from, so stating
// less asks for less, or by the call's own arguments or an earlier call (a test of its
// own below reads after an analysis the record states less of).
TEST_P(OutputBlockTable, OutputLargerThanTheStatedBlock)
{
    const Row& r = GetParam();
    const OutputContract* c = r.contract;
    if (r.recordRefused || r.noAnswer || !c || c->use != OutputUse::kWritten || !c->stated)
        GTEST_SKIP() << "takes no caller's block";
    if (r.callStated) GTEST_SKIP() << "its block is stated by an earlier call or the call's own arguments";
    NIDATA understated = r.record();
    understated.OutImage.ImageWidth /= 2;
    understated.OutImage.ImageHeight /= 2;
    const uint64_t stated = StatedSize(r, understated);
    if (stated == StatedSize(r, r.record()))
        GTEST_SKIP() << "its block is stated by the fields its output is made from (" << c->name
                     << "): a record that states less asks for less";
    NIDATA ni = r.record();
    const std::unique_ptr<GuardedBlock> page = LayFor(r, ni.InImage);
    void* made = RoomyLibraryBlock(r, ni);
    void* out = made;
    int64_t status = 0;
    ASSERT_EQ(r.call(page->data(), &out, &ni, &status), SS_SUCCESS) << "status " << status;
    const uint64_t output = CodeOutput(r, ni) ? CodeBytes(r, ni) : NewBlockBytes(r, ni);
    FreeMemory(made);
    ASSERT_LT(stated, output);
    const std::unique_ptr<GuardedBlock> fresh = LayFor(r, understated.InImage);
    GuardedBlock callers(size_t(stated), 0x5A);
    void* given = callers.data();
    out = given;
    const int64_t msg = r.call(fresh->data(), &out, &understated, &status);
    EXPECT_EQ(msg, SS_ILLEGALINPUTBUFFER) << output << " bytes into a block stated to hold " << stated;
    EXPECT_EQ(status, ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(out, given);
    EXPECT_TRUE(callers.AllBytesAre(0x5A)) << "the refused block was written";
    if (out != given) FreeMemory(out);
}

// GetDeskewCropContImage states its block by the size DeskewCropCont reported, which its
// row's call writes into the record: a caller's record that states half of it at the read
// asks the read for more than the block holds.
TEST(OutputLargerThanTheStatedBlock, ReadAfterAnAnalysisTheRecordStatesLess)
{
    InitializeLib(nullptr);
    const Row* row = nullptr;
    for (const Row& r : ExportRows())
        if (r.contract == &contract::GetDeskewCropContImage) row = &r;
    ASSERT_NE(row, nullptr);
    NIDATA ni = row->record();
    const std::unique_ptr<GuardedBlock> page = LayFor(*row, ni.InImage);
    int64_t status = 0, lines = 0;
    ASSERT_EQ(DeskewCropCont(page->data(), nullptr, &ni, nullptr, &status, &lines), SS_SUCCESS) << status;
    ni.OutImage.ImageWidth /= 2;
    ni.OutImage.ImageHeight /= 2;
    GuardedBlock callers(size_t(ReportedOutputBytes(ni)), 0x5A);
    void* out = callers.data();
    EXPECT_EQ(GetDeskewCropContImage(page->data(), &out, &ni, nullptr, &status, lines), SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(status, ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(out, static_cast<void*>(callers.data()));
    EXPECT_TRUE(callers.AllBytesAre(0x5A)) << "the refused block was written";
    TerminateLib();
}

// A gray duplex sheet of 400 x 560 at 100 dpi: paper on a dark backing, turned about the
// page's centre.
struct Paper {
    double degrees, halfWidth, halfHeight;  // the paper's half sizes in pixels
};
std::vector<uint8_t> TurnedSheetPage(const Paper& paper, NIDATA* ni)
{
    constexpr uint32_t kPixels = 400, kLines = 560;
    *ni = NIDATA{};
    NIInImage& in = ni->InImage;
    in.ScanType = 2;
    in.ScanMode = kModeGray;
    in.BitsPerPixel = 8;
    in.SamplePerPixel = 1;
    in.Pixel = in.BytesPerLine = kPixels;
    in.Line = kLines;
    in.XRes = in.YRes = 100;
    in.BackgroundColor = 16;
    in.CurPages = 1;
    ni->OutImage.OutMode = kModeGray;
    ni->OutImage.AutoCrop = 1;
    ni->OutImage.Rotate = 1;
    ni->OutImage.Merge2Side = 1;
    std::vector<uint8_t> page(size_t(kPixels) * kLines, 16);
    const double a = paper.degrees * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
    for (uint32_t y = 0; y < kLines; ++y)
        for (uint32_t x = 0; x < kPixels; ++x) {
            const double dx = x - kPixels / 2.0, dy = y - kLines / 2.0;
            if (std::fabs(dx * c + dy * s) <= paper.halfWidth && std::fabs(-dx * s + dy * c) <= paper.halfHeight)
                page[size_t(y) * kPixels + x] = 230;
        }
    return page;
}

struct Merged {
    int64_t msg = 0, status = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
};

// A merge job of two sheets: the first into a new block, the next into *block (a caller's
// block, its record stating the first merge's size) or, for NULL, a new block. What the
// next sheet answered.
Merged MergeJob(const Paper& firstPaper, const Paper& nextPaper, GuardedBlock* block)
{
    NIDATA first, next;
    const std::vector<uint8_t> firstPage = TurnedSheetPage(firstPaper, &first);
    const std::vector<uint8_t> nextPage = TurnedSheetPage(nextPaper, &next);
    void* out = nullptr;
    Merged m;
    if (Merge2Side(firstPage.data(), &out, &first, firstPage.data(), &m.status) != SS_SUCCESS) {
        ADD_FAILURE() << "the first sheet failed: " << m.status;
        return m;
    }
    FreeMemory(out);
    next.InImage.CurPages = 3;
    next.OutImage.ImageWidth = first.OutImage.ImageWidth;
    next.OutImage.ImageHeight = first.OutImage.ImageHeight;
    void* const given = block ? block->data() : nullptr;
    out = given;
    m.msg = Merge2Side(nextPage.data(), &out, &next, nextPage.data(), &m.status);
    EXPECT_TRUE(m.msg == SS_SUCCESS || out == given) << "*pDes changed by a failed call";
    m.width = next.OutImage.ImageWidth;
    m.height = next.OutImage.ImageHeight;
    if (m.msg == SS_SUCCESS && out)
        m.bytes.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size_t(m.width) * m.height);
    if (out != given) FreeMemory(out);
    return m;
}

// The header lets a caller's block be sized by an earlier merge of sheets of the same size:
// a next sheet (of another skew and paper) that merges larger is refused, the block
// unwritten; one that merges no larger is written into it as into a new block.
TEST(MergeIntoAnEarlierMergesBlock, ALargerMergeIsRefusedASmallerOneWritten)
{
    InitializeLib(nullptr);
    constexpr Paper kSmall{2, 120, 180}, kLarge{9, 140, 200};
    for (const bool larger : {true, false}) {
        SCOPED_TRACE(larger ? "a larger sheet after a smaller one" : "a smaller sheet after a larger one");
        const Paper& firstPaper = larger ? kSmall : kLarge;
        const Paper& nextPaper = larger ? kLarge : kSmall;
        const Merged first = MergeJob(firstPaper, firstPaper, nullptr);
        const Merged alone = MergeJob(firstPaper, nextPaper, nullptr);
        ASSERT_EQ(alone.msg, SS_SUCCESS) << alone.status;
        const uint64_t firstBytes = uint64_t(first.width) * first.height;
        ASSERT_EQ(larger, uint64_t(alone.width) * alone.height > firstBytes)
            << "the skews merge to no other size: " << first.width << " x " << first.height << ", then "
            << alone.width << " x " << alone.height;
        GuardedBlock block(size_t(firstBytes), 0x5A);
        const Merged into = MergeJob(firstPaper, nextPaper, &block);
        if (larger) {
            EXPECT_EQ(into.msg, SS_ILLEGALINPUTBUFFER);
            EXPECT_EQ(into.status, ERR_ILLEGALINPUTBUFFER);
            EXPECT_TRUE(block.AllBytesAre(0x5A)) << "the refused block was written";
        } else {
            EXPECT_EQ(into.msg, SS_SUCCESS) << into.status;
            EXPECT_EQ(into.width, alone.width);
            EXPECT_EQ(into.height, alone.height);
            EXPECT_TRUE(into.bytes == alone.bytes) << "not the merge into a new block";
        }
    }
    TerminateLib();
}

INSTANTIATE_TEST_SUITE_P(Exports, OutputBlockTable, ::testing::ValuesIn(ExportRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// An export that declares its contract cannot be left out of the table.
TEST(OutputBlockTableRows, EveryDeclaredContractHasARow)
{
    size_t count = 0;
    const OutputContract* const* contracts = OutputContracts(&count);
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(std::any_of(ExportRows().begin(), ExportRows().end(),
                                [&](const Row& r) { return r.contract == contracts[i]; }))
            << contracts[i]->name << " has no row";
}

}  // namespace
