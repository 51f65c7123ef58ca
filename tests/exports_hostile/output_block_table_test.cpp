// What each export that takes *pDes does with every kind of block a caller may hand in:
// NULL, its own earlier output, the page itself, a caller's block of the size its header
// states, a block the library did not hand out, and a block of the library too small for
// the output. One row an export, one outcome a kind; more exports come as more rows.
// Caller's blocks end right before an inaccessible page (GuardedBlock), and a block of the
// library written past is caught by the address sanitizer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "guarded_block.h"
#include "imagelib/services/result_codes.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/form_and_book_exports.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/merge_two_sides_export.h"
#include "veltro/page_output_exports.h"

namespace {

// The block handed in *pDes.
enum Given { kNull, kEarlier, kPage, kCallersSized, kForeign, kShortLibrary, kGivenCount };
const char* const kGivenNames[] = {"NULL", "its earlier output", "the page", "a caller's block of the stated size",
                                   "a block the library did not hand out", "a short block of the library"};

// What the export does with it.
enum class Outcome {
    Made,       // success: a new block of the library in *pDes
    WrittenIn,  // success: the output written into the given block
    Replaced,   // success: the given block released, a new one in *pDes
    Grown,      // success: the given block grown (moved or kept) with the allocator
    InPlace,    // success: the output laid over the page
    Refused,    // -4007 / -1018, the block left as it was
    Fails,      // another failure, *pDes as given
    NotAsked,   // a caller's block the library cannot tell from one of the stated size
};

using Call = int64_t (*)(const void* src, void** des, NIDATA* ni, int64_t* status);

struct Row {
    const char* name;
    Call call;
    NIDATA (*record)();
    // The bytes a caller's block must hold by the export's header; 0 when it takes none.
    uint64_t (*statedSize)(const NIDATA&);
    Outcome outcome[kGivenCount];
};

// --- pages: a light document with marks on a dark backing ---------------------------

constexpr uint32_t kWidth = 96, kLines = 72;

NIDATA Page(uint8_t mode, uint8_t scanType, uint32_t width = kWidth, uint32_t lines = kLines)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanType = scanType;
    in.ScanMode = mode;
    in.BitsPerPixel = mode == kModeGray ? 8 : 24;
    in.SamplePerPixel = mode == kModeGray ? 1 : 3;
    in.Pixel = width;
    in.Line = lines;
    in.BytesPerLine = width * in.BitsPerPixel / 8;
    in.XRes = in.YRes = 100;
    in.BackgroundColor = 16;
    in.CurPages = 1;
    ni.OutImage.OutMode = mode;
    return ni;
}

std::unique_ptr<GuardedBlock> Lay(const NIInImage& in)
{
    auto page = std::make_unique<GuardedBlock>(size_t(in.BytesPerLine) * in.Line, 16);
    const uint32_t channels = in.BitsPerPixel / 8;
    for (uint32_t y = 10; y < in.Line - 10; ++y)
        for (uint32_t x = 14; x < in.Pixel - 14; ++x) {
            const bool mark = (x / 5 + y / 4) % 7 == 0;
            for (uint32_t c = 0; c < channels; ++c)
                page->data()[y * in.BytesPerLine + x * channels + c] = mark ? 60 : 225;
        }
    return page;
}

NIDATA FeederCrop()
{
    NIDATA ni = Page(kModeGray, 1);
    ni.OutImage.AutoCrop = 1;
    ni.OutImage.Rotate = 1;
    return ni;
}
NIDATA PlainFeederCrop()
{
    NIDATA ni = FeederCrop();
    ni.OutImage.AutoCrop |= 0x10;
    return ni;
}
NIDATA FlatbedCrop()
{
    NIDATA ni = Page(kModeGray, 0, 2 * kWidth, 2 * kLines);  // a document of inches, as the engine looks for
    ni.InImage.BackgroundColor = 0;
    ni.OutImage.AutoCrop = 0x80;
    ni.OutImage.Rotate = 1;
    return ni;
}
NIDATA Steps(uint8_t mode, uint8_t steps)
{
    NIDATA ni = Page(mode, 1);
    ni.OutImage.EdgeCleanup = steps;
    ni.OutImage.Edge = {3, 3, 3, 3};
    ni.OutImage.Gray.BackgroundColor = 255;
    return ni;
}
NIDATA EdgeClean() { return Steps(kModeRGB, 0x02); }
NIDATA CutOut() { return Steps(kModeGray, 0x04); }
NIDATA MarginFill() { return Steps(kModeGray, 0x01); }
NIDATA MergeSides()
{
    NIDATA ni = FeederCrop();
    ni.InImage.ScanType = 2;
    ni.OutImage.Merge2Side = 1;
    return ni;
}
NIDATA FormStrip()
{
    NIDATA ni = Page(kModeGray, 1);
    ni.InImage.XRes = ni.InImage.YRes = 50;
    return ni;
}
NIDATA BookPage() { return Page(kModeGray, 1); }

// --- the exports, each through one signature ----------------------------------------

template <int64_t (*F)(const void*, void**, NIDATA*, void*, int64_t*)>
int64_t Plain(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    return F(src, des, ni, nullptr, status);
}

int64_t StripCrop(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t lines = 0;
    const int64_t msg = DeskewCropCont(src, nullptr, ni, nullptr, status, &lines);
    if (msg != SS_SUCCESS) return msg;
    return GetDeskewCropContImage(src, des, ni, nullptr, status, lines);
}

int64_t MergeWithItself(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    return Merge2Side(src, des, ni, src, status);
}

constexpr float kFormLength = 1.0f, kFormOverlap = 0.1f;
constexpr int64_t kFormHoles = 5;

int64_t FinishedForm(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    int64_t getImage = 0, reset = 0;
    const int64_t msg =
        ContFormPaper(src, des, ni, &getImage, status, 1, kFormLength, kFormHoles, kFormOverlap, kFormOverlap);
    ContFormPaper(nullptr, nullptr, nullptr, nullptr, &reset, 0, 0, 0, 0, 0);
    return msg;
}

// --- the sizes the headers state ----------------------------------------------------

uint64_t NoneStated(const NIDATA&) { return 0; }

uint64_t PageRows(const NIDATA& ni) { return uint64_t(ni.InImage.BytesPerLine) * ni.InImage.Line; }

// The merged image's size, as an earlier merge of the same sheet reports it.
uint64_t MergedSize(const NIDATA& ni)
{
    NIDATA probe = ni;
    const std::unique_ptr<GuardedBlock> page = Lay(probe.InImage);
    void* out = nullptr;
    int64_t status = 0;
    if (MergeWithItself(page->data(), &out, &probe, &status) != SS_SUCCESS) return 0;
    FreeMemory(out);
    return uint64_t(probe.OutImage.ImageWidth) * probe.OutImage.ImageHeight * probe.InImage.BitsPerPixel / 8;
}

// The tallest page of the request, by the header's rule (every length rounded up).
uint64_t TallestFormPage(const NIDATA& ni)
{
    const double res = ni.InImage.YRes, length = kFormLength;
    const double cut = std::max(length + 0.24, 1.2 * length + length / kFormHoles);
    const double lines = std::ceil(2 * kFormOverlap * res) + std::ceil(cut * res) + std::ceil(0.2 * res) + 2;
    return uint64_t(lines) * ni.InImage.Pixel * ni.InImage.BitsPerPixel / 8;
}

// --- the table ----------------------------------------------------------------------

using O = Outcome;
const Row kRows[] = {
    {"DeskewCropFlatbed", Plain<DeskewCrop>, FlatbedCrop, NoneStated,
     {O::Made, O::Replaced, O::Refused, O::Refused, O::Refused, O::Replaced}},
    {"DeskewCropFeeder", Plain<DeskewCrop>, FeederCrop, NoneStated,
     {O::Made, O::WrittenIn, O::Refused, O::Refused, O::Refused, O::Refused}},
    {"DeskewCropFeederPlainEngine", Plain<DeskewCrop>, PlainFeederCrop, NoneStated,
     {O::Made, O::WrittenIn, O::Refused, O::Refused, O::Refused, O::Refused}},
    {"SwitchBackgroundFeeder", Plain<SwitchBackground>, FeederCrop, NoneStated,
     {O::Made, O::WrittenIn, O::Refused, O::Refused, O::Refused, O::Refused}},
    {"GetDeskewCropContImage", StripCrop, FeederCrop, NoneStated,
     {O::Made, O::WrittenIn, O::Refused, O::Refused, O::Refused, O::Refused}},
    {"EdgeCleanupEdgeClean", Plain<EdgeCleanup>, EdgeClean, NoneStated,
     {O::Made, O::Replaced, O::InPlace, O::Refused, O::Refused, O::Replaced}},
    {"EdgeCleanupCutOut", Plain<EdgeCleanup>, CutOut, NoneStated,
     {O::Made, O::Replaced, O::InPlace, O::Refused, O::Refused, O::Replaced}},
    // The fill alone writes the caller's block; it has no output of its own to hand back.
    {"EdgeCleanupMarginFill", Plain<EdgeCleanup>, MarginFill, PageRows,
     {O::Fails, O::NotAsked, O::InPlace, O::WrittenIn, O::NotAsked, O::Refused}},
    {"Merge2Side", MergeWithItself, MergeSides, MergedSize,
     {O::Made, O::WrittenIn, O::Refused, O::WrittenIn, O::NotAsked, O::Refused}},
    {"ContFormPaper", FinishedForm, FormStrip, TallestFormPage,
     {O::Made, O::WrittenIn, O::Refused, O::WrittenIn, O::NotAsked, O::Refused}},
    {"BookScanCorrection", Plain<BookScanCorrection>, BookPage, PageRows,
     {O::Made, O::WrittenIn, O::InPlace, O::WrittenIn, O::NotAsked, O::Refused}},
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// A block of the library smaller than any output of the table: a tiny page's edge clean.
void* ShortLibraryBlock()
{
    NIDATA ni = Steps(kModeGray, 0x02);
    ni.InImage.Pixel = ni.InImage.Line = ni.InImage.BytesPerLine = 4;
    std::vector<uint8_t> page(16, 200);
    void* out = nullptr;
    int64_t status = 0;
    EXPECT_EQ(EdgeCleanup(page.data(), &out, &ni, nullptr, &status), SS_SUCCESS);
    return out;
}

// The row's output for *pDes NULL; NULL when the call failed.
void* EarlierOutput(const Row& r)
{
    NIDATA ni = r.record();
    const std::unique_ptr<GuardedBlock> page = Lay(ni.InImage);
    void* out = nullptr;
    int64_t status = 0;
    if (r.call(page->data(), &out, &ni, &status) != SS_SUCCESS) return nullptr;
    return out;
}

class OutputBlockTable : public ::testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { InitializeLib(nullptr); }
    static void TearDownTestSuite() { TerminateLib(); }
};

TEST_P(OutputBlockTable, EachBlockAsThePartSays)
{
    const Row& r = GetParam();
    for (int g = 0; g < kGivenCount; ++g) {
        const Outcome want = r.outcome[g];
        if (want == O::NotAsked) continue;
        SCOPED_TRACE(kGivenNames[g]);
        NIDATA ni = r.record();
        const std::unique_ptr<GuardedBlock> page = Lay(ni.InImage);
        const std::vector<uint8_t> pageBefore(page->data(), page->data() + page->size());
        std::unique_ptr<GuardedBlock> callers;
        void* given = nullptr;
        bool library = false;
        switch (g) {
        case kEarlier:
            given = EarlierOutput(r);
            ASSERT_NE(given, nullptr) << "no earlier output to hand in";
            library = true;
            break;
        case kPage: given = page->data(); break;
        case kCallersSized: {
            const uint64_t stated = r.statedSize(ni);
            callers = std::make_unique<GuardedBlock>(stated ? size_t(stated) : 4096, 0x5A);
            ASSERT_NE(callers->size(), 0u);
            given = callers->data();
            break;
        }
        case kForeign:
            callers = std::make_unique<GuardedBlock>(64, 0x5A);
            given = callers->data();
            break;
        case kShortLibrary:
            given = ShortLibraryBlock();
            ASSERT_NE(given, nullptr);
            library = true;
            break;
        default: break;
        }
        void* out = given;
        int64_t status = 0;
        const int64_t msg = r.call(page->data(), &out, &ni, &status);
        switch (want) {
        case O::Made:
            EXPECT_EQ(msg, SS_SUCCESS) << "status " << status;
            EXPECT_NE(out, nullptr);
            break;
        case O::WrittenIn:
            EXPECT_EQ(msg, SS_SUCCESS);
            EXPECT_EQ(out, given);
            break;
        case O::Replaced:
            EXPECT_EQ(msg, SS_SUCCESS);
            EXPECT_NE(out, nullptr);
            EXPECT_NE(out, given);
            break;
        case O::Grown:
            EXPECT_EQ(msg, SS_SUCCESS);
            EXPECT_NE(out, nullptr);
            break;
        case O::InPlace:
            EXPECT_EQ(msg, SS_SUCCESS);
            EXPECT_EQ(out, page->data());
            break;
        case O::Refused:
            EXPECT_EQ(msg, SS_ILLEGALINPUTBUFFER);
            EXPECT_EQ(status, ERR_ILLEGALINPUTBUFFER);
            EXPECT_EQ(out, given);
            if (callers) EXPECT_TRUE(callers->AllBytesAre(0x5A)) << "the refused block was written";
            if (g == kPage) EXPECT_TRUE(std::memcmp(page->data(), pageBefore.data(), pageBefore.size()) == 0);
            break;
        case O::Fails:
            EXPECT_LT(msg, 0);
            EXPECT_EQ(out, given);
            break;
        case O::NotAsked: break;
        }
        // The given block of the library is the caller's again unless the export took it.
        const bool taken = want == O::Replaced || want == O::Grown;
        if (library && !taken && out != given) FreeMemory(given);
        if (out && out != page->data() && !(callers && out == callers->data())) FreeMemory(out);
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, OutputBlockTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
