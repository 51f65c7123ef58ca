// Every field of the record (record_fields.h) and every number argument of the page
// exports (export_subjects.h) at its extremes: 0, 1, -1, the type's limits, 2^31, 2^32
// and 2^60 where the type holds them, resolutions from 1 to 65535, and NaN, infinities
// and huge values for floats. One field at a time on each subject's good record, the
// fields that size blocks in every pair, the rest in seeded pairs and mixes. Each call is
// refused with *pDes, the caller's block and the page as they were, or answered; the
// sanitizer build reports nothing; no single allocation of the call is larger than the
// page and the caller's block allow. The page and the caller's block are the ones the
// changed record describes, each ending at a guard; a decoder's page is the stream of its
// good page, and its block what the stream's header asks.
//
// The faults it exists for: a scratch sized by the resolution alone (the punch-hole
// repair asked a 30 mm square at the page's resolution, 29 MB for a page of a few
// kilobytes, where the region is cut to the page anyway); a 1-bit row longer than 65,535
// bytes stated in BW.BytesPerLine by its low 16 bits; an empty page answered with success
// or an export's own code rather than the one refusal every export gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "export_subjects.h"
#include "failing_allocator.h"
#include "imagelib/cleanup/barcode_param.h"
#include "imagelib/services/record_shape.h"
#include "imagelib/services/result_codes.h"
#include "record_fields.h"
#include "tests/sampling/run_seed.h"
#include "veltro/cleanup_exports.h"
#include "veltro/code_exports.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/form_and_book_exports.h"
#include "veltro/jpeg_crop_exports.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/page_output_exports.h"

namespace {

// The largest page or caller's block the table lays. A larger page that the record
// describes consistently is the caller's to hold; no export can tell, so it is not called.
constexpr uint64_t kLaidLimit = uint64_t(1) << 20;
// Pages a few lines tall whose rows reach past a 16-bit length: laid up to a few MiB.
constexpr uint32_t kThinLines = 2;
constexpr uint64_t kThinLaidLimit = uint64_t(16) << 20;
// Pairs of fields may describe a page of a few MiB, such as a wide one of a few lines.
constexpr uint64_t kPairLaidLimit = uint64_t(4) << 20;
// A caller's block for rows of 65,535 bytes on the good page's thousand lines.
constexpr uint64_t kPairBlockLimit = uint64_t(80) << 20;
// Value pairs drawn for each pair of sizing fields on a subject.
constexpr int kDrawsPerPair = 2;

// --- the values ------------------------------------------------------------------------

std::vector<int64_t> Resolutions()
{
    std::vector<int64_t> r{0};
    for (int64_t v = 1; v <= 65535; v = v < 8 ? v + 1 : v + v / 4) r.push_back(v);
    for (int64_t v : {1650, 1651, 2400, 3200, 65534, 65535}) r.push_back(v);
    return r;
}

// Widths whose 1-bit rows, tight or Pixel / 8, are 65,535 bytes and just past it, one
// whose Pixel / 8 cut to 16 bits is 1, and one far past.
const std::vector<int64_t>& RowWidths()
{
    static const std::vector<int64_t> widths{524280, 524281, 524287, 524288, 524296, 600000};
    return widths;
}

// Strides of 65,535 bytes, just past it and well past it.
const std::vector<int64_t>& RowStrides()
{
    static const std::vector<int64_t> strides{65535, 65536, 70001};
    return strides;
}

// The values of an integer of `bytes` bytes, as the field or argument stores them.
std::vector<int64_t> IntegerExtremes(size_t bytes, bool isSigned)
{
    const int bits = int(8 * bytes);
    const int64_t max = bits == 64 ? (isSigned ? INT64_MAX : -1) : isSigned ? (int64_t(1) << (bits - 1)) - 1
                                                                            : (int64_t(1) << bits) - 1;
    const int64_t min = isSigned ? (bits == 64 ? INT64_MIN : -(int64_t(1) << (bits - 1))) : 0;
    // -1 is the unsigned type's maximum.
    std::vector<int64_t> values{0, 1, isSigned ? -1 : max, min, max};
    for (int shift : {31, 32, 60})
        if (shift < bits - (isSigned ? 1 : 0)) values.push_back(int64_t(1) << shift);
    if (bits == 64 && !isSigned) values.push_back(INT64_MAX);
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

std::vector<int64_t> ExtremesOf(const RecordField& f)
{
    std::vector<int64_t> values;
    switch (f.kind) {
    case RecordField::kResolution: return Resolutions();
    case RecordField::kText: return {0x00, 0xFF, '7'};  // a byte filling the field, no end
    case RecordField::kPointer: return {};
    case RecordField::kWidth: values = RowWidths(); break;
    case RecordField::kStride: values = RowStrides(); break;
    default: break;
    }
    const std::vector<int64_t> integers = IntegerExtremes(f.size, f.isSigned);
    values.insert(values.end(), integers.begin(), integers.end());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

void SetField(NIDATA& ni, const RecordField& f, int64_t v)
{
    if (f.kind == RecordField::kText)
        std::memset(reinterpret_cast<uint8_t*>(&ni) + f.offset, int(v), f.size);
    else
        f.Set(ni, v);
}

const std::vector<float>& FloatExtremes()
{
    static const std::vector<float> values{0.0f,   -0.0f,  1.0f,    -1.0f,   0.5f,     16.0f,    16.0001f,
                                           FLT_MIN, 1e-40f, FLT_MAX, -FLT_MAX, 2147483648.0f, 4294967296.0f,
                                           1.1529215e18f, 3e9f, 1e10f, 1e30f, -1e30f, NAN, -NAN, INFINITY, -INFINITY};
    return values;
}

// --- one call --------------------------------------------------------------------------

// The bytes of a page or block of `stride` bytes a row and `rows` rows; UINT64_MAX past 64 bits.
uint64_t BytesOf(uint64_t stride, uint64_t rows)
{
    uint64_t bytes;
    return __builtin_mul_overflow(stride, rows, &bytes) ? UINT64_MAX : bytes;
}

// Room for any output the record asks of a caller's block: Line rows of the widest pixel,
// the page's stride or the 1-bit rows the record names, and a stream's spare.
uint64_t CallersRoom(const Subject& s, const NIDATA& ni)
{
    const NIInImage& in = ni.InImage;
    const uint64_t row =
        std::max({StrideOf(in), MinBytesPerLine(in.Pixel, 32), uint64_t(ni.OutImage.BW.BytesPerLine)});
    const uint64_t rows = BytesOf(row, in.Line);
    return s.stream ? std::min(UINT64_MAX - 4000000, rows) + 4000000 : rows;
}

struct Case {
    const Subject& s;
    std::string what;
    uint64_t laidLimit = kLaidLimit;
    // A success whose 1-bit row the 16-bit field cannot hold is a fault: the record asks a
    // row of the subject's kind, as the subject's own setup builds it.
    bool rowAsked = false;
    // The largest caller's block laid: a block is only filled, where a page is drawn.
    uint64_t blockLimit = kLaidLimit;
};

// The 1-bit row length the subject's header names for the record asked and answered.
uint64_t TrueRow(StatedRow row, const NIDATA& asked, const NIDATA& answered, bool inPlace)
{
    const NIInImage& in = asked.InImage;
    switch (row) {
    case StatedRow::kAsAsked: return asked.OutImage.BW.BytesPerLine ? asked.OutImage.BW.BytesPerLine : in.Pixel / 8;
    case StatedRow::kPixelEighth: return in.Pixel / 8;
    case StatedRow::kTight: return MinBytesPerLine(answered.OutImage.ImageWidth, 1);
    case StatedRow::kStride: return StrideOf(in);
    case StatedRow::kTightOrStrideInPlace: return inPlace ? StrideOf(in) : MinBytesPerLine(in.Pixel, 1);
    default: return 0;
    }
}

// Whatever the answer, BW.BytesPerLine holds the length as given or the true one, never a
// longer one cut to 16 bits.
void ExpectStatedRowTrue(const Case& c, const NIDATA& asked, const NIDATA& answered, int64_t msg, bool inPlace)
{
    if (c.s.row == StatedRow::kNone) return;
    const uint64_t truth = TrueRow(c.s.row, asked, answered, inPlace);
    const uint16_t given = asked.OutImage.BW.BytesPerLine, stated = answered.OutImage.BW.BytesPerLine;
    if (stated != given) {
        EXPECT_EQ(uint64_t(stated), truth) << c.what << ": BW.BytesPerLine stated for rows of " << truth << " bytes";
    }
    if (c.rowAsked && msg == SS_SUCCESS) {
        EXPECT_LE(truth, uint64_t(UINT16_MAX)) << c.what << ": answered rows of " << truth
                                               << " bytes, longer than BW.BytesPerLine holds";
    }
}

// How the case went: run, or not called as its page is too large to lay.
enum class Ran { kCalled, kNotLaid };

// The largest single allocation a call may make: a multiple of the page (work images of
// its pixels), a copy or two of the caller's block (never rows the output does not use),
// and room for an engine's fixed tables and spares (a stream's 4,000,000 bytes among
// them). A request past it is failed, not made.
constexpr uint64_t kAllocationPerPageByte = 64;
constexpr uint64_t kAllocationPerBlockByte = 2;
constexpr uint64_t kAllocationSpare = uint64_t(16) << 20;

uint64_t AllocationBound(uint64_t page, uint64_t block)
{
    const uint64_t most = UINT64_MAX / 4;
    return std::min(page, most / kAllocationPerPageByte) * kAllocationPerPageByte +
           std::min(block, most / kAllocationPerBlockByte) * kAllocationPerBlockByte + kAllocationSpare;
}

// The pages and caller's blocks the calls are handed, each laid once for its shape and
// kept in a block that ends at a guard: a call finds the bytes as laid, what an earlier
// call wrote being laid again first. (A block mapped afresh for each call mostly came
// back at the address of the last one, so that told no stale pointer apart either.)
class KeptBlocks {
public:
    // The block for `key`, as `lay` laid it; `fill` where lay fills it with that byte.
    GuardedBlock& Get(const std::string& key, const std::function<std::unique_ptr<GuardedBlock>()>& lay, int fill = -1)
    {
        auto it = kept_.find(key);
        if (it == kept_.end()) {
            Kept k{lay(), {}, fill};
            if (fill < 0) k.laid.assign(k.block->data(), k.block->data() + k.block->size());
            bytes_ += k.block->size() + k.laid.size();
            it = kept_.emplace(key, std::move(k)).first;
        }
        Kept& k = it->second;
        if (!AsLaid(k)) {
            if (k.fill >= 0)
                std::memset(k.block->data(), k.fill, k.block->size());
            else
                std::memcpy(k.block->data(), k.laid.data(), k.laid.size());
        }
        return *k.block;
    }
    // Whether the block `Get` gave for `key` holds what was laid.
    bool AsLaid(const std::string& key) const { return AsLaid(kept_.at(key)); }
    // Called between calls, never while a block Get gave is in use: past a bound, the
    // blocks kept are let go.
    void Trim()
    {
        if (bytes_ > kKeptBytes) kept_.clear(), bytes_ = 0;
    }

private:
    static constexpr size_t kKeptBytes = size_t(256) << 20;
    struct Kept {
        std::unique_ptr<GuardedBlock> block;
        std::vector<uint8_t> laid;  // none where filled
        int fill;
    };
    static bool AsLaid(const Kept& k)
    {
        return k.fill >= 0 ? k.block->AllBytesAre(uint8_t(k.fill))
                           : std::memcmp(k.block->data(), k.laid.data(), k.laid.size()) == 0;
    }
    std::map<std::string, Kept> kept_;
    size_t bytes_ = 0;
};

KeptBlocks& Kept()
{
    static KeptBlocks blocks;
    return blocks;
}

// The record's page, by what Lay reads of the record.
std::string PageKey(const NIInImage& in)
{
    return "page " + std::to_string(StrideOf(in)) + " " + std::to_string(in.x) + " " + std::to_string(in.y) + " " +
           std::to_string(in.Pixel) + " " + std::to_string(in.Line) + " " + std::to_string(in.BitsPerPixel);
}

std::string FilledKey(const char* what, size_t size) { return std::string(what) + " " + std::to_string(size); }

GuardedBlock& KeptFilled(const std::string& key, size_t size, uint8_t fill)
{
    return Kept().Get(key, [size, fill] { return std::make_unique<GuardedBlock>(size, fill); }, fill);
}

// Calls the subject's export on the record, with a function of the export's own
// arguments; checks what a refusal leaves and the call's largest allocation.
template <class Call>
Ran ExpectRefusedUntouchedOrAnswered(const Case& c, NIDATA ni, Call call)
{
    const NIInImage& in = ni.InImage;
    const uint64_t pageBytes = BytesOf(StrideOf(in), uint64_t(in.y) + in.Line);
    // A decoder reads its stream whatever the record says of a page.
    const bool contradicts = !c.s.decodes && RecordShapeFault(in) != nullptr;
    const bool wantsCallers = c.s.des == Des::Caller;
    const uint64_t room = !wantsCallers ? 0 : c.s.decodes ? DecodedBytes(c.s, ni) : CallersRoom(c.s, ni);
    if (!contradicts && ((!c.s.decodes && pageBytes > c.laidLimit) || room > std::max(c.laidLimit, c.blockLimit)))
        return Ran::kNotLaid;
    // The strip subjects cut the page into strips by the record themselves.
    if (contradicts && pageBytes > 4096 && std::strstr(c.s.name, "Strips")) return Ran::kNotLaid;
    // A record that contradicts itself is refused before its page is read: a small plain
    // page shows any read or write past it.
    // A decoder's stream is laid for each call; a raster or a short page is kept.
    Kept().Trim();
    std::unique_ptr<GuardedBlock> stream;
    std::string pageKey;
    GuardedBlock* page = nullptr;
    if (c.s.decodes) {
        stream = LayStreamOf(c.s);
        page = stream.get();
    } else if (!contradicts) {
        pageKey = PageKey(in);
        page = &Kept().Get(pageKey, [&in] { return Lay(in); });
    } else {
        const size_t bytes = size_t(std::min<uint64_t>(pageBytes, 4096));
        pageKey = FilledKey("short page", bytes);
        page = &KeptFilled(pageKey, bytes, 0x33);
    }
    const std::vector<uint8_t> streamBefore = stream ? std::vector<uint8_t>(page->data(), page->data() + page->size())
                                                     : std::vector<uint8_t>{};
    const size_t givenBytes = size_t(contradicts ? std::min<uint64_t>(room, 4096) : room);
    GuardedBlock* const given =
        wantsCallers ? &KeptFilled(FilledKey("caller's block", givenBytes), givenBytes, 0x77) : nullptr;
    void* const handed = given ? given->data() : nullptr;
    void* out = handed;
    int64_t status = 0;
    const NIDATA asked = ni;
    // An output the library makes may be as large as a caller's block for it.
    const uint64_t bound = AllocationBound(page->size(), given ? given->size() : CallersRoom(c.s, ni));
    failing::Arm(0, bound);
    const int64_t msg = call(page->data(), &out, &ni, &status);
    const failing::Tally tally = failing::Disarm();
    EXPECT_LE(tally.largest, bound) << c.what << ": asked " << tally.largest << " bytes at once for a page of "
                                    << page->size() << " bytes (bound " << bound << ")";
    EXPECT_TRUE(stream ? std::equal(streamBefore.begin(), streamBefore.end(), page->data()) : Kept().AsLaid(pageKey))
        << c.what << ": the page was written";
    ExpectStatedRowTrue(c, asked, ni, msg, false);
    if (msg < 0) {
        EXPECT_EQ(out, handed) << c.what << ": *pDes changed by a refusal (" << msg << ")";
        if (given) {
            EXPECT_TRUE(given->AllBytesAre(0x77)) << c.what << ": the caller's block was written by a refusal (" << msg << ")";
        }
    }
    if (out && out != handed) FreeMemory(out);
    return Ran::kCalled;
}

Ran ExpectRefusedUntouchedOrAnswered(const Case& c, const NIDATA& ni)
{
    return ExpectRefusedUntouchedOrAnswered(c, ni, c.s.call);
}

// Every subject of the record tables: the raster exports and the decoders.
const std::vector<const Subject*>& TableSubjects()
{
    static const std::vector<const Subject*> all = [] {
        std::vector<const Subject*> v;
        for (size_t k = 0; k < kSubjectCount; ++k) v.push_back(&kSubjects[k]);
        for (size_t k = 0; k < kDecoderCount; ++k) v.push_back(&kDecoders[k]);
        return v;
    }();
    return all;
}

template <class Pred>
std::vector<const RecordField*> FieldsWhere(Pred pred)
{
    size_t count = 0;
    const RecordField* fields = RecordFields(&count);
    std::vector<const RecordField*> chosen;
    for (size_t i = 0; i < count; ++i)
        if (pred(fields[i])) chosen.push_back(&fields[i]);
    return chosen;
}

std::string Named(const Subject& s, const char* field, int64_t v)
{
    return std::string(s.name) + ", " + field + " = " + std::to_string(v);
}

class Extremes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitializeLib(nullptr); }
    static void TearDownTestSuite() { TerminateLib(); }
};

// --- the tables ------------------------------------------------------------------------

// The declarations cover every byte of the record once: a field added to it gets its rows.
TEST(ExtremesRecordFields, TileTheRecord)
{
    size_t count = 0;
    const RecordField* fields = RecordFields(&count);
    std::vector<int> covered(sizeof(NIDATA), 0);
    for (size_t i = 0; i < count; ++i)
        for (size_t b = 0; b < fields[i].size; ++b) ++covered[fields[i].offset + b];
    for (size_t b = 0; b < covered.size(); ++b) EXPECT_EQ(covered[b], 1) << "byte " << b << " of NIDATA";
}

// One field at a time on every subject's good record.
TEST_F(Extremes, EachFieldAloneOnAGoodRecord)
{
    size_t count = 0;
    const RecordField* fields = RecordFields(&count);
    size_t called = 0, notLaid = 0;
    for (const Subject* subject : TableSubjects()) {
        const Subject& s = *subject;
        const NIDATA good = Record(s, kGoodPage);
        ExpectRefusedUntouchedOrAnswered({s, std::string(s.name) + ", the good record"}, good);
        for (size_t i = 0; i < count; ++i)
            for (int64_t v : ExtremesOf(fields[i])) {
                NIDATA ni = good;
                SetField(ni, fields[i], v);
                // A field set to the value it has is the good record's call again.
                if (std::memcmp(&ni, &good, sizeof ni) == 0) continue;
                const Ran ran = ExpectRefusedUntouchedOrAnswered({s, Named(s, fields[i].name, v)}, ni);
                (ran == Ran::kCalled ? called : notLaid)++;
            }
    }
    RecordProperty("called", int(called));
    RecordProperty("not laid", int(notLaid));
}

// Two to four fields set to hostile values at once, picked at random each run: a failing
// record comes back with the seed the failure names.
TEST_F(Extremes, SeededMixesOfFields)
{
    const std::vector<const RecordField*> varied = FieldsWhere([](const RecordField& f) { return f.kind != RecordField::kPointer; });
    std::mt19937 random(run_seed::For(20261215));
    for (int draw = 0; draw < 1500; ++draw) {
        const Subject& s = *TableSubjects()[random() % TableSubjects().size()];
        NIDATA ni = Record(s, kGoodPage);
        std::string what = s.name;
        for (int n = 2 + int(random() % 3); n > 0; --n) {
            const RecordField& f = *varied[random() % varied.size()];
            const std::vector<int64_t> values = ExtremesOf(f);
            const int64_t v = values[random() % values.size()];
            SetField(ni, f, v);
            what += std::string(", ") + f.name + " = " + std::to_string(v);
        }
        ExpectRefusedUntouchedOrAnswered({s, "draw " + std::to_string(draw) + ": " + what}, ni);
    }
}

// The values a field takes in pairs: the ends of its type and the sizes a page can hold
// of it, resolutions from the least to the largest.
std::vector<int64_t> PairValuesOf(const RecordField& f)
{
    if (f.kind == RecordField::kResolution) return {1, 50, 65535};
    std::vector<int64_t> values;
    const std::vector<int64_t> ends = IntegerExtremes(f.size, f.isSigned);
    for (int64_t v : {int64_t(1), int64_t(80), int64_t(200), int64_t(16384), int64_t(65535), ends.back()})
        if (v <= ends.back()) values.push_back(v);
    if (f.isSigned) values.push_back(ends.front());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

class SubjectExtremes : public Extremes, public ::testing::WithParamInterface<const Subject*> {};

// Every pair of the fields that size blocks on the subject's good record: draws of each
// pair's values picked at random each run.
TEST_P(SubjectExtremes, SizingFieldsInPairs)
{
    const Subject& s = *GetParam();
    const std::vector<const RecordField*> sizing = FieldsWhere([](const RecordField& f) { return f.sizes; });
    std::mt19937 random(run_seed::For(20261217));
    for (size_t i = 0; i < sizing.size(); ++i)
        for (size_t j = i + 1; j < sizing.size(); ++j) {
            const RecordField &a = *sizing[i], &b = *sizing[j];
            const std::vector<int64_t> va = PairValuesOf(a), vb = PairValuesOf(b);
            for (int draw = 0; draw < kDrawsPerPair; ++draw) {
                const int64_t x = va[random() % va.size()], y = vb[random() % vb.size()];
                NIDATA ni = Record(s, kGoodPage);
                SetField(ni, a, x);
                SetField(ni, b, y);
                ExpectRefusedUntouchedOrAnswered({s,
                                                  std::string(s.name) + ", " + a.name + " = " + std::to_string(x) +
                                                      ", " + b.name + " = " + std::to_string(y),
                                                  kPairLaidLimit, false, kPairBlockLimit},
                                                 ni);
            }
        }
}

// A strip far wider than tall (8,192 pixels by 40 lines), at low resolutions either way:
// work images sized by the square of the width stand out against a page of a few hundred
// kilobytes.
TEST_P(SubjectExtremes, WideStripsAtLowResolutions)
{
    const Subject& s = *GetParam();
    for (uint16_t xRes : {50, 100, 300})
        for (uint16_t yRes : {50, 100}) {
            NIDATA ni = Record(s, {8192, 40});
            ni.InImage.XRes = xRes;
            ni.InImage.YRes = yRes;
            ExpectRefusedUntouchedOrAnswered(
                {s, std::string(s.name) + ", 8192 x 40 at " + std::to_string(xRes) + " x " + std::to_string(yRes) + " dpi",
                 kPairLaidLimit},
                ni);
        }
}

INSTANTIATE_TEST_SUITE_P(Subjects, SubjectExtremes, ::testing::ValuesIn(TableSubjects()),
                         [](const ::testing::TestParamInfo<const Subject*>& info) { return std::string(info.param->name); });

// Pairs of any two fields, sizing or not, at their extremes: some pairs, picked at random
// each run.
TEST_F(Extremes, SeededPairsOfAnyFields)
{
    const std::vector<const RecordField*> varied = FieldsWhere([](const RecordField& f) { return f.kind != RecordField::kPointer; });
    std::mt19937 random(run_seed::For(20261218));
    for (int draw = 0; draw < 1500; ++draw) {
        const Subject& s = *TableSubjects()[random() % TableSubjects().size()];
        const RecordField& a = *varied[random() % varied.size()];
        const RecordField& b = *varied[random() % varied.size()];
        const std::vector<int64_t> va = ExtremesOf(a), vb = ExtremesOf(b);
        const int64_t x = va[random() % va.size()], y = vb[random() % vb.size()];
        NIDATA ni = Record(s, kGoodPage);
        SetField(ni, a, x);
        SetField(ni, b, y);
        ExpectRefusedUntouchedOrAnswered({s, "draw " + std::to_string(draw) + ": " + s.name + ", " + a.name + " = " +
                                                 std::to_string(x) + ", " + b.name + " = " + std::to_string(y)},
                                         ni);
    }
}

// The call with the page itself as its output: refused with the page and *pDes as they
// were, or answered with the row length the header names.
void ExpectInPlaceRefusedUntouchedOrRowTrue(const Case& c, NIDATA ni)
{
    const NIInImage& in = ni.InImage;
    const uint64_t pageBytes = BytesOf(StrideOf(in), uint64_t(in.y) + in.Line);
    if (RecordShapeFault(in) || pageBytes > c.laidLimit) return;
    Kept().Trim();
    const std::string pageKey = PageKey(in);
    GuardedBlock* const page = &Kept().Get(pageKey, [&in] { return Lay(in); });
    void* out = page->data();
    int64_t status = 0;
    const NIDATA asked = ni;
    const int64_t msg = c.s.call(page->data(), &out, &ni, &status);
    if (msg < 0) {
        EXPECT_EQ(out, page->data()) << c.what << " in place: *pDes changed by a refusal (" << msg << ")";
        EXPECT_TRUE(Kept().AsLaid(pageKey)) << c.what << " in place: the page was written by a refusal (" << msg << ")";
    }
    ExpectStatedRowTrue(c, asked, ni, msg, out == page->data());
    if (out && out != page->data()) FreeMemory(out);
}

// Pages a few lines tall whose 1-bit rows are around 2^16 bytes long, through every export
// that reads or writes a 1-bit row's length: widths around 2^19 pixels with BW.BytesPerLine
// 0 (Pixel / 8) and as the subject sets it, and strides around 2^16 bytes at the subject's
// width and at the widest its rows hold; into the subject's block and in place. Refused
// with everything as it was, or answered with the length the header names in
// BW.BytesPerLine: rows that field cannot hold are never answered.
TEST_F(Extremes, OneBitRowsAroundSixteenBits)
{
    for (size_t k = 0; k < kSubjectCount; ++k) {
        const Subject& s = kSubjects[k];
        if (s.row == StatedRow::kNone) continue;
        std::vector<std::pair<NIDATA, std::string>> records;
        for (int64_t width : RowWidths()) {
            NIDATA ni = Record(s, {uint32_t(width), kThinLines});
            if (ni.OutImage.BW.BytesPerLine)
                records.push_back({ni, "Pixel " + std::to_string(width) + ", BW.BytesPerLine as set"});
            ni.OutImage.BW.BytesPerLine = 0;
            records.push_back({ni, "Pixel " + std::to_string(width) + ", BW.BytesPerLine 0"});
        }
        const uint64_t bits = BitsOf(s.mode);
        for (int64_t stride : RowStrides())
            for (uint64_t width : {uint64_t(kGoodPage.width), uint64_t(stride) * 8 / bits}) {
                NIDATA ni = Record(s, {uint32_t(width), kThinLines});
                ni.InImage.BytesPerLine = uint32_t(stride);
                records.push_back({ni, "Pixel " + std::to_string(width) + ", BytesPerLine " + std::to_string(stride)});
            }
        for (const auto& [ni, what] : records) {
            const Case c{s, std::string(s.name) + ", " + what, kThinLaidLimit, true};
            EXPECT_EQ(ExpectRefusedUntouchedOrAnswered(c, ni), Ran::kCalled) << c.what << ": not laid";
            ExpectInPlaceRefusedUntouchedOrRowTrue(c, ni);
        }
    }
}

// A region of no pixels or no lines is no page: every export gives it one answer, with
// *pDes and the caller's block as they were.
TEST_F(Extremes, EmptyPagesGetOneAnswer)
{
    for (size_t k = 0; k < kSubjectCount; ++k) {
        const Subject& s = kSubjects[k];
        for (const Placement& at : {Placement{0, 40}, Placement{48, 0}, Placement{0, 0}, Placement{0, 40, 0, 0, -1},
                                    Placement{48, 0, 8, 2, 3}}) {
            const std::string what = std::string(s.name) + " " + std::to_string(at.width) + " x " +
                                     std::to_string(at.lines) + " at (" + std::to_string(at.x) + ", " +
                                     std::to_string(at.y) + ")";
            int64_t msg = 0, answer = 0;
            const auto call = [&](const void* src, void** des, NIDATA* ni, int64_t* status) {
                msg = s.call(src, des, ni, status);
                answer = *status;
                return msg;
            };
            ExpectRefusedUntouchedOrAnswered({s, what}, Record(s, at), call);
            EXPECT_EQ(msg, SS_BITSUNSUPPORTED) << what;
            EXPECT_EQ(answer, ERR_ILLEGALDATA) << what;
        }
    }
}

// --- the exports' own number arguments -------------------------------------------------

const Subject& SubjectNamed(const char* name)
{
    const Subject* s = std::find_if(kSubjects, kSubjects + kSubjectCount,
                                    [name](const Subject& x) { return std::strcmp(x.name, name) == 0; });
    EXPECT_NE(s, kSubjects + kSubjectCount) << name;
    return *s;
}

// A number argument of an export: the subject whose good record it is called on, and the
// call with the argument at v (an integer) or f (a float).
struct Argument {
    const char* subject;
    const char* name;
    bool isFloat;
    size_t bytes;
    bool isSigned;
    int64_t (*call)(const void* src, void** des, NIDATA* ni, int64_t* status, int64_t v, float f);
};

int64_t FormPage(const void* src, void** des, NIDATA* ni, int64_t* status, int64_t finished, float length,
                 int64_t holes, float top, float bottom)
{
    int64_t getImage = 0, reset = 0;
    const int64_t msg = ContFormPaper(src, des, ni, &getImage, status, finished, length, holes, top, bottom);
    ContFormPaper(nullptr, nullptr, nullptr, &getImage, &reset, 0, 0.0f, 0, 0.0f, 0.0f);
    return msg;
}

// The angle list in a 16-byte block of the library: a capacity past it is refused.
int64_t AnglesInSmallBlock(const void* src, void**, NIDATA* ni, int64_t* status, int64_t capacity, float)
{
    // A 1-bit page of 8 x 16 pixels cleaned of dots comes in a block of 16 bytes.
    NIDATA bw{};
    bw.InImage = {1, kModeBW, 1, 1, 0, 0, 8, 16, 1, 0, 300, 300, 1, 0, 255, 0, {0, 0}, {0, 0}};
    bw.OutImage.OutMode = kModeBW;
    GuardedBlock dots(16, 0);
    void* block = nullptr;
    int64_t ignored = 0;
    if (DoDespeckle(dots.data(), &block, &bw, nullptr, &ignored) != SS_SUCCESS || !block) return SS_UNKNOWNFAIL;
    const std::vector<uint8_t> held(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + 16);
    void* list = block;
    const int64_t msg = DeskewCropOnlyDetectAngle(src, &list, ni, &capacity, status);
    if (msg < 0) {
        EXPECT_EQ(list, block);
        EXPECT_TRUE(std::equal(held.begin(), held.end(), static_cast<uint8_t*>(block))) << "the refused block was written";
    }
    FreeMemory(block);
    return msg;
}

int64_t AnglesInCallersItems(const void* src, void**, NIDATA* ni, int64_t* status, int64_t capacity, float)
{
    GuardedBlock items(4 * sizeof(CropAngleItem), 0);
    void* list = items.data();
    return DeskewCropOnlyDetectAngle(src, &list, ni, &capacity, status);
}

int64_t StripImage(const void* src, void** des, NIDATA* ni, int64_t* status, int64_t lines, float)
{
    int64_t wanted = 0;
    const int64_t msg = DeskewCropCont(src, nullptr, ni, nullptr, status, &wanted);
    if (msg != SS_SUCCESS) return msg;
    return GetDeskewCropContImage(src, des, ni, nullptr, status, lines);
}

int64_t JpegCropSized(const void* src, void** des, NIDATA* ni, int64_t* status, int64_t size, float)
{
    uint64_t out = 0;
    int64_t strip = 0, released = 0;
    const int64_t msg = JpegCrop(src, des, ni, &out, status, uint64_t(size), &strip);
    JpegCrop(nullptr, nullptr, ni, &out, &released, 0, &strip);
    return msg;
}

int64_t JpegCropContRequest(const void* src, void** des, NIDATA* ni, int64_t* status, int64_t lines, float)
{
    uint64_t out = 0;
    int64_t strip = 0, released = 0;
    const int64_t msg = JpegCropCont(src, des, ni, &out, status, 0, nullptr, uint64_t(lines), lines, &strip);
    JpegCropCont(nullptr, nullptr, ni, &out, &released, 0, nullptr, 0, 0, &strip);
    return msg;
}

int64_t PatchOfType(const void* src, void**, NIDATA* ni, int64_t* status, int64_t type, float)
{
    void* unused = nullptr;
    return PatchCode(src, &unused, ni, &type, status);
}

template <int kField>
int64_t BarcodeWith(const void* src, void**, NIDATA* ni, int64_t* status, int64_t v, float)
{
    int32_t param[6] = {0, 0, -1, -1, 0, 0};
    param[kField] = int32_t(v);
    BarcodeParam p;
    std::memcpy(&p, param, sizeof p);
    void* list = nullptr;
    const int64_t msg = BarcodeDetection(src, &list, ni, &p, status);
    FreeMemory(list);
    return msg;
}

const Argument kArguments[] = {
    {"ContFormPaper", "lFinished", false, 8, true,
     [](const void* s, void** d, NIDATA* n, int64_t* st, int64_t v, float) { return FormPage(s, d, n, st, v, 1.0f, 5, 0, 0); }},
    {"ContFormPaper", "fPaperLength", true, 4, true,
     [](const void* s, void** d, NIDATA* n, int64_t* st, int64_t, float f) { return FormPage(s, d, n, st, 1, f, 5, 0, 0); }},
    {"ContFormPaper", "lHolesNum", false, 8, true,
     [](const void* s, void** d, NIDATA* n, int64_t* st, int64_t v, float) { return FormPage(s, d, n, st, 1, 1.0f, v, 0, 0); }},
    {"ContFormPaper", "fOverlappedT", true, 4, true,
     [](const void* s, void** d, NIDATA* n, int64_t* st, int64_t, float f) { return FormPage(s, d, n, st, 1, 1.0f, 5, f, 0); }},
    {"ContFormPaper", "fOverlappedB", true, 4, true,
     [](const void* s, void** d, NIDATA* n, int64_t* st, int64_t, float f) { return FormPage(s, d, n, st, 1, 1.0f, 5, 0, f); }},
    {"DeskewCropOnlyDetectAngle", "*pExtra (a block of the library)", false, 8, true, AnglesInSmallBlock},
    {"DeskewCropOnlyDetectAngle", "*pExtra (the caller's items)", false, 8, true, AnglesInCallersItems},
    {"DeskewCropCont", "lSrcRequestLines", false, 8, true, StripImage},
    {"JpegCropRaw", "ulSrcJFIFSize", false, 8, false, JpegCropSized},
    {"JpegCropContRaw", "lSrcRequestLines", false, 8, true, JpegCropContRequest},
    {"PatchCode", "*plCreateType", false, 8, true, PatchOfType},
    {"BarcodeDetection", "X", false, 4, true, BarcodeWith<0>},
    {"BarcodeDetection", "Y", false, 4, true, BarcodeWith<1>},
    {"BarcodeDetection", "Pixel", false, 4, true, BarcodeWith<2>},
    {"BarcodeDetection", "Line", false, 4, true, BarcodeWith<3>},
    {"BarcodeDetection", "Type", false, 4, true, BarcodeWith<4>},
    {"BarcodeDetection", "Param", false, 4, true, BarcodeWith<5>},
};

TEST_F(Extremes, EachNumberArgumentAlone)
{
    for (const Argument& a : kArguments) {
        const Subject& s = SubjectNamed(a.subject);
        const auto at = [&a](int64_t v, float f) {
            return [&a, v, f](const void* src, void** des, NIDATA* ni, int64_t* status) {
                return a.call(src, des, ni, status, v, f);
            };
        };
        if (a.isFloat) {
            for (float f : FloatExtremes())
                ExpectRefusedUntouchedOrAnswered({s, std::string(a.subject) + ", " + a.name + " = " + std::to_string(f)},
                                                 Record(s, kGoodPage), at(0, f));
        } else {
            for (int64_t v : IntegerExtremes(a.bytes, a.isSigned))
                ExpectRefusedUntouchedOrAnswered({s, Named(s, a.name, v)}, Record(s, kGoodPage), at(v, 0.0f));
        }
    }
}

// The cutter pads its row profiles by halving, as many times as rows it looks at, which at
// high vertical resolutions is more than an int has bits: a well-formed strip at those
// resolutions is answered without an out-of-range shift.
TEST_F(Extremes, ContinuousFormAtHighResolutions)
{
    const Subject& s = SubjectNamed("ContFormPaper");
    for (uint16_t yRes : {1200, 1650, 1700, 2400, 3200, 65535}) {
        NIDATA ni = Record(s, {48, 20000});
        ni.InImage.YRes = yRes;
        const auto tenthOfAnInch = [](const void* src, void** des, NIDATA* n, int64_t* status) {
            return FormPage(src, des, n, status, 1, 0.1f, 5, 0.0f, 0.0f);
        };
        EXPECT_EQ(ExpectRefusedUntouchedOrAnswered({s, "YRes " + std::to_string(yRes)}, ni, tenthOfAnInch),
                  Ran::kCalled);
    }
}

}  // namespace
