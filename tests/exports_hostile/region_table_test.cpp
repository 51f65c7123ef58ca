// Every export that reads a raster page, over the shapes a caller's region can take and
// every kind of output block. The rows are the output-block table's (export_rows.h), so an
// export that declares a contract gets its rows here too. For each shape and block:
//   - the answer (codes, geometry and output) is the one for the region copied out to a
//     tight page at (0, 0);
//   - in place it is the answer into a new block, laid over the page as the contract lays
//     it, every other byte of the buffer as it was;
//   - anywhere else the caller's page is not written at all.
// The page around the region holds a pattern, so an engine that reads or writes past the
// region's pixels (a 1-bit row's spare bits included) gives another answer; the buffer
// ends at an inaccessible page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "export_rows.h"
#include "guarded_block.h"
#include "imagelib/services/output_contracts.h"
#include "imagelib/services/result_codes.h"
#include "veltro/lifecycle_exports.h"

namespace {

using namespace hostile;

enum class Rows { kTight, kPadded, kZero };

// A region of the row's page: width and height of the row's record plus the deltas (or
// as given), at (x, y) in a buffer `right` pixels wider and `below` rows taller.
struct Shape {
    const char* name;
    uint32_t x, y;
    int32_t width, height;  // > 0: as given; else the record's plus this
    uint32_t right, below;
    Rows rows;
};

const Shape kShapes[] = {
    {"(0,0) the whole buffer", 0, 0, 0, 0, 0, 0, Rows::kTight},
    {"(0,9) tight rows", 0, 9, 0, 0, 0, 3, Rows::kTight},
    {"(0,5) BytesPerLine 0", 0, 5, 0, 0, 0, 0, Rows::kZero},
    {"(0,0) a width off a byte, BytesPerLine 0", 0, 0, -3, 0, 0, 2, Rows::kZero},
    {"(0,7) in a wider buffer, padded rows", 0, 7, 0, 0, 9, 0, Rows::kPadded},
    {"(8,0) padded rows", 8, 0, 0, 0, 8, 2, Rows::kPadded},
    {"(8,4) a width off a byte, padded rows", 8, 4, -3, -1, 5, 0, Rows::kPadded},
    {"(16,3) touching the right edge, padded rows", 16, 3, -5, 0, 0, 0, Rows::kPadded},
    {"(3,2) off a byte, tight rows", 3, 2, -2, 0, 4, 0, Rows::kTight},
    {"(5,0) off a byte, touching the right edge", 5, 0, 0, 0, 0, 1, Rows::kTight},
    {"(0,0) 13 x 6 in a wider buffer", 0, 0, 13, 6, 11, 2, Rows::kTight},
    {"(8,4) 13 x 6, padded rows", 8, 4, 13, 6, 6, 0, Rows::kPadded},
    {"(16,3) 203 x 150, padded rows", 16, 3, 203, 150, 13, 1, Rows::kPadded},
    {"(0,0) 1 x 1", 0, 0, 1, 1, 0, 0, Rows::kTight},
    {"(9,5) 1 x 1, padded rows", 9, 5, 1, 1, 6, 0, Rows::kPadded},
};

// Where the output goes.
enum class Into { kNull, kLibraryBlock, kCallersBlock, kInPlace };
const char* const kIntoNames[] = {"into NULL", "into a block of the library", "into a caller's block", "in place"};

NIDATA Shaped(NIDATA ni, const Shape& s)
{
    NIInImage& in = ni.InImage;
    const auto size = [](uint32_t base, int32_t given) { return given > 0 ? uint32_t(given) : base + given; };
    in.Pixel = size(in.Pixel, s.width);
    in.Line = size(in.Line, s.height);
    in.x = uint16_t(s.x);
    in.y = uint16_t(s.y);
    const uint64_t row = MinBytesPerLine(uint64_t(s.x) + in.Pixel + s.right, in.BitsPerPixel);
    in.BytesPerLine = s.rows == Rows::kZero ? 0 : uint32_t(s.rows == Rows::kPadded ? row + 5 : row);
    return ni;
}

// The tight page's pixels as the region of a buffer of `below` rows more than the region
// needs, every other byte (and bit of a 1-bit row) a pattern.
std::unique_ptr<GuardedBlock> LayRegion(const GuardedBlock& tight, const NIInImage& in, uint32_t below)
{
    const uint64_t stride = StrideOf(in), row = MinBytesPerLine(in.Pixel, in.BitsPerPixel);
    auto page = std::make_unique<GuardedBlock>(size_t(stride * (uint64_t(in.y) + in.Line + below)));
    for (size_t i = 0; i < page->size(); ++i) page->data()[i] = uint8_t(i * 37 + 11);
    for (uint64_t y = 0; y < in.Line; ++y) PlaceRow(tight.data() + y * row, in, y, page->data());
    return page;
}

// Whether every bit of `page` outside the record's region is as `before` has it.
bool OutsideRegionAsBefore(const std::vector<uint8_t>& before, const uint8_t* page, const NIInImage& in)
{
    const uint64_t stride = StrideOf(in), bits = in.BitsPerPixel;
    for (uint64_t i = 0; i < before.size(); ++i) {
        const uint64_t y = i / stride, column = (i % stride) * 8;
        for (unsigned b = 0; b < 8; ++b) {
            const uint64_t pixel = (column + b) / bits;
            const bool inside = y >= in.y && y < uint64_t(in.y) + in.Line && pixel >= in.x &&
                                pixel < uint64_t(in.x) + in.Pixel;
            if (!inside && ((before[i] ^ page[i]) & (0x80 >> b))) return false;
        }
    }
    return true;
}

// One call and what it left; the blocks it holds are released with it.
struct Call {
    const Row* r = nullptr;
    const void* page = nullptr;
    int64_t msg = 0, status = 0;
    NIDATA ni{};
    void* given = nullptr;
    void* out = nullptr;
    uint64_t room = 0;  // the bytes of a block given
    std::unique_ptr<GuardedBlock> callers;
    void* library = nullptr;

    Call() = default;
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call()
    {
        // A block of the library that a grown or replaced output took is released already.
        if (library && !(msg == SS_SUCCESS && out != given && r->contract->use != OutputUse::kWritten))
            FreeMemory(library);
        if (out && out != given && out != page) FreeMemory(out);
    }
};

constexpr uint8_t kFill = 0x3C;

// The row's call on `page` with `ni`, its output into `into`; `room` the bytes of a
// block handed in (the same for the region and its tight copy).
void CallInto(Call& c, const Row& r, uint8_t* page, NIDATA ni, Into into, uint64_t room)
{
    c.r = &r;
    c.page = page;
    switch (into) {
    case Into::kNull: break;
    case Into::kLibraryBlock:
        c.given = c.library = LibraryBlock(room);
        std::memset(c.given, kFill, size_t(room));
        c.room = room;
        break;
    case Into::kCallersBlock:
        c.callers = std::make_unique<GuardedBlock>(size_t(room), kFill);
        c.given = c.callers->data();
        c.room = room;
        break;
    case Into::kInPlace: c.given = page; break;
    }
    c.out = c.given;
    c.msg = r.call(page, &c.out, &ni, &c.status);
    c.ni = ni;
}

// The output rows of a call: height rows of `bits` bits every `pitch` bytes, the bits
// past the last pixel of each row left out (they are no pixels).
std::vector<uint8_t> RowsOf(const void* block, uint64_t height, uint64_t bits, uint64_t pitch)
{
    std::vector<uint8_t> rows;
    const uint64_t bytes = (bits + 7) / 8;
    for (uint64_t y = 0; block && y < height; ++y) {
        const auto* from = static_cast<const uint8_t*>(block) + y * pitch;
        rows.insert(rows.end(), from, from + bytes);
        if (bits % 8) rows.back() &= uint8_t(0xFF00 >> bits % 8);
    }
    return rows;
}

// Whether the region's output is the tight page's. Written into the block given: the same
// bytes from its start, or the same rows at each page's stride where the output sits at
// it. In a block of its own: the same rows, each at its pitch.
::testing::AssertionResult SameOutput(const Row& r, const Call& region, const Call& tight)
{
    if (!region.out || !tight.out) {
        if (!region.out && !tight.out) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "one call made no output";
    }
    if (region.out == region.given) {
        const uint64_t room = std::min(region.room, tight.room);
        if (RowsOf(region.out, 1, 8 * room, room) == RowsOf(tight.out, 1, 8 * room, room))
            return ::testing::AssertionSuccess();
        const NIInImage& in = region.ni.InImage;
        const uint64_t regionStride = StrideOf(in), tightStride = StrideOf(tight.ni.InImage);
        const uint64_t bits = uint64_t(in.Pixel) * in.BitsPerPixel;
        if (regionStride != tightStride && regionStride * in.Line <= region.room &&
            RowsOf(region.out, in.Line, bits, regionStride) == RowsOf(tight.out, in.Line, bits, tightStride))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not the output of the region copied out";
    }
    if (CodeOutput(r, region.ni)) return ::testing::AssertionSuccess();
    const OutputRows a = NewBlockRows(r, region.ni), b = NewBlockRows(r, tight.ni);
    if (RowsOf(region.out, a.height, a.bits, a.pitch) == RowsOf(tight.out, b.height, b.bits, b.pitch))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not the output of the region copied out";
}

// In place: the answer into a new block, the output laid over the buffer as the contract
// lays it and every other byte as it was; refused, or failed, the buffer untouched.
void CheckInPlace(const Row& r, GuardedBlock& page, const NIDATA& ni)
{
    const OutputContract& c = *r.contract;
    const std::vector<uint8_t> before(page.data(), page.data() + page.size());
    const auto untouched = [&] { return std::memcmp(page.data(), before.data(), before.size()) == 0; };
    Call in;
    CallInto(in, r, page.data(), ni, Into::kInPlace, 0);
    // Taken only where the page's rows hold the output the header states.
    if (c.stated && c.stated(ni) > PageRows(ni)) {
        EXPECT_EQ(in.msg, SS_ILLEGALINPUTBUFFER);
        EXPECT_EQ(in.status, ERR_ILLEGALINPUTBUFFER);
        EXPECT_TRUE(untouched()) << "a refusal wrote the page";
        return;
    }
    const NewBlockAnswer fresh = AnswerIntoANewBlock(r, ni, before);
    EXPECT_EQ(in.msg, fresh.msg);
    EXPECT_EQ(in.status, fresh.status);
    if (in.msg != SS_SUCCESS) {
        EXPECT_TRUE(untouched()) << "a failure wrote the page";
        return;
    }
    EXPECT_EQ(in.out, page.data());
    EXPECT_EQ(+in.ni.OutImage.ImageWidth, fresh.width);
    EXPECT_EQ(+in.ni.OutImage.ImageHeight, fresh.height);
    if (c.intoRegion) {
        EXPECT_TRUE(OutsideRegionAsBefore(before, page.data(), ni.InImage)) << "a pixel outside the region changed";
    }
    const size_t made = fresh.buffer.size();
    EXPECT_TRUE(made <= before.size() && std::memcmp(page.data(), fresh.buffer.data(), made) == 0 &&
                std::memcmp(page.data() + made, before.data() + made, before.size() - made) == 0)
        << "not the output of a new block";
}

// Anywhere else: the answer for the region copied out, the caller's page unwritten.
void CheckAgainstTightCopy(const Row& r, GuardedBlock& page, const NIDATA& regionNi, GuardedBlock& tightPage,
                           const NIDATA& tightNi, Into into, uint64_t given)
{
    const std::vector<uint8_t> before(page.data(), page.data() + page.size());
    const std::vector<uint8_t> tightBefore(tightPage.data(), tightPage.data() + tightPage.size());
    Call region, tight;
    CallInto(region, r, page.data(), regionNi, into, given);
    CallInto(tight, r, tightPage.data(), tightNi, into, given);
    EXPECT_TRUE(std::memcmp(page.data(), before.data(), before.size()) == 0) << "the page was written";
    EXPECT_TRUE(std::memcmp(tightPage.data(), tightBefore.data(), tightBefore.size()) == 0) << "the tight page was written";
    EXPECT_EQ(region.msg, tight.msg);
    EXPECT_EQ(region.status, tight.status);
    EXPECT_EQ(region.out == region.given, tight.out == tight.given);
    if (region.msg != SS_SUCCESS || tight.msg != SS_SUCCESS) return;
    EXPECT_EQ(+region.ni.OutImage.ImageWidth, +tight.ni.OutImage.ImageWidth);
    EXPECT_EQ(+region.ni.OutImage.ImageHeight, +tight.ni.OutImage.ImageHeight);
    EXPECT_TRUE(SameOutput(r, region, tight));
}

class RegionTable : public ::testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { InitializeLib(nullptr); }
    static void TearDownTestSuite() { TerminateLib(); }
};

TEST_P(RegionTable, EachShapeIntoEachBlock)
{
    const Row& r = GetParam();
    if (!ReadsRaster(r)) GTEST_SKIP() << "the page is a stream, not a raster with a region";
    const OutputContract* c = r.contract;
    for (const Shape& s : kShapes) {
        const NIDATA regionNi = Shaped(r.record(), s), tightNi = TightCopyOf(regionNi);
        const std::unique_ptr<GuardedBlock> tightPage = LayFor(r, tightNi.InImage);
        const uint64_t stated = std::max(StatedSize(r, regionNi), StatedSize(r, tightNi));
        // A block of the library that holds any output of either call.
        const uint64_t roomy = std::max(stated, 8 * std::max(PageRows(regionNi), PageRows(tightNi)));
        for (int k = 0; k < 4; ++k) {
            const Into into = Into(k);
            if (into == Into::kLibraryBlock && (!c || c->use == OutputUse::kNotUsed)) continue;
            if (into == Into::kCallersBlock && !(c && c->use == OutputUse::kWritten && c->stated && stated)) continue;
            if (into == Into::kInPlace && !(c && c->takesPage)) continue;
            SCOPED_TRACE(std::string(s.name) + ", " + kIntoNames[k]);
            const std::unique_ptr<GuardedBlock> page = LayRegion(*tightPage, regionNi.InImage, s.below);
            if (into == Into::kInPlace) {
                CheckInPlace(r, *page, regionNi);
            } else {
                CheckAgainstTightCopy(r, *page, regionNi, *tightPage, tightNi, into,
                                      into == Into::kCallersBlock ? stated : roomy);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, RegionTable, ::testing::ValuesIn(ExportRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
