// Every export under a failed allocation, at every point of its call: the rows of the
// output-block table (export_rows.h) at every depth they take, into NULL, a block of the
// library, a caller's block and in place, each called again and again with one of its
// allocations failing: the first and the last made from each place the call allocates
// from (told by the call stack) and the call's last. The library's allocations fail on
// the system path, as under a memory limit (malloc, calloc, realloc, operator new: see
// failing_allocator.h). Each failing call starts from a library just opened, so that
// what a first call sets up fails too. Each failed call:
//   - answers out of memory (-4001 / -1012), or exactly what the call with memory
//     answers, down to the output's bytes (a Group 4 code or a JPEG stream by the length
//     the call states); a degraded result only with a status that says so;
//   - lets no exception out, and leaves no block of the call behind, nor a JPEG job id;
//   - leaves *pDes as given and writes nothing the caller handed over (the page, a
//     caller's block, a block of the library);
// and the next call with memory answers as the first call of an opened library.
//
// The faults it exists for: a failed call that answers success with another output (the
// photo gray of MultiStream's store handing out the plain gray conversion when its work
// image was lost) or another code than out of memory; blocks a failed call made left
// behind, where the engines rely on the call's frame to release them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "export_rows.h"
#include "failing_allocator.h"
#include "guarded_block.h"
#include "library_state.h"
#include "imagelib/services/output_contracts.h"
#include "imagelib/services/result_codes.h"
#include "veltro/jpeg_exports.h"
#include "veltro/lifecycle_exports.h"

namespace {

using namespace hostile;

enum class Into { kNull, kLibraryBlock, kCallersBlock, kInPlace };
constexpr Into kIntos[] = {Into::kNull, Into::kLibraryBlock, Into::kCallersBlock, Into::kInPlace};
const char* IntoName(Into into)
{
    switch (into) {
    case Into::kNull: return "into NULL";
    case Into::kLibraryBlock: return "into a block of the library";
    case Into::kCallersBlock: return "into a caller's block";
    case Into::kInPlace: return "in place";
    }
    return "";
}

bool Takes(const Row& r, Into into, uint64_t stated)
{
    const OutputContract* c = r.contract;
    switch (into) {
    case Into::kNull: return true;
    case Into::kLibraryBlock: return c && c->use != OutputUse::kNotUsed;
    case Into::kCallersBlock: return c && c->use == OutputUse::kWritten && c->stated && stated;
    case Into::kInPlace: return c && c->takesPage && (!c->stated || c->stated(r.record()) <= PageRows(r.record()));
    }
    return false;
}

// The row's record at another depth: the same page and padding, an output mode that
// followed the page's follows it.
NIDATA AtDepth(NIDATA ni, uint8_t mode)
{
    NIInImage& in = ni.InImage;
    const uint64_t padding = StrideOf(in) - MinBytesPerLine(uint64_t(in.x) + in.Pixel, in.BitsPerPixel);
    if (ni.OutImage.OutMode == in.ScanMode) ni.OutImage.OutMode = mode;
    in.ScanMode = mode;
    in.BitsPerPixel = mode == kModeBW ? 1 : mode == kModeGray ? 8 : 24;
    in.SamplePerPixel = mode == kModeRGB ? 3 : 1;
    in.BytesPerLine = uint32_t(MinBytesPerLine(uint64_t(in.x) + in.Pixel, in.BitsPerPixel) + padding);
    return ni;
}

// Rows whose call runs another export first, on a page it lays itself: that export's
// allocations at every depth are its own row's sweep, and one of these calls costs many.
const std::set<std::string> kSetUpByAnotherExport = {"GetMultipleImageStore"};

// The depths a row is swept at: its own, and the others where its page is a raster laid
// the usual way (the call with memory tells which it takes).
std::vector<uint8_t> Depths(const Row& r)
{
    const uint8_t own = r.record().InImage.ScanMode;
    std::vector<uint8_t> modes{own};
    if (r.lay || !ReadsRaster(r) || kSetUpByAnotherExport.count(r.name)) return modes;
    for (uint8_t m : {kModeBW, kModeGray, kModeRGB})
        if (m != own) modes.push_back(m);
    return modes;
}

const char* DepthName(uint8_t mode) { return mode == kModeBW ? "1-bit" : mode == kModeGray ? "8-bit" : "24-bit"; }

// What a call answered.
struct Answer {
    int64_t msg = 0, status = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> output;  // the output's bytes (none after a failure)
    bool operator==(const Answer& o) const
    {
        return msg == o.msg && status == o.status && width == o.width && height == o.height && output == o.output;
    }
};

std::ostream& operator<<(std::ostream& os, const Answer& a)
{
    return os << a.msg << " / " << a.status << ", " << a.width << " x " << a.height << ", " << a.output.size()
              << " output bytes";
}

// One call and what it did to what the caller handed over.
struct Outcome {
    Answer answer;
    failing::Tally tally;
    bool threw = false;
    bool desMoved = false;       // a failed call left *pDes other than given
    bool pageWritten = false;    // the page changed, where the call did not succeed in place
    bool blockWritten = false;   // a failed call wrote the block given
    bool emptyCode = false;      // a code handed out with no length stated
    uint64_t blocksLeft = 0;     // the blocks followed still live once the call's output is released
};

// What the calls of one row at one depth are handed, mapped once and set again before each
// call: the page as laid, and a caller's block. A raster is laid once; a stream is laid
// for each call, since laying it calls the library, which each call finds just opened.
class SweepBlocks {
public:
    SweepBlocks(const Row& r, const NIInImage& in) : r_(r), in_(in), once_(ReadsRaster(r))
    {
        if (once_) Lay();
    }

    // The page as laid, in a block that ends at a guard.
    GuardedBlock& Page()
    {
        if (once_)
            std::memcpy(page_->data(), laid_.data(), laid_.size());
        else
            Lay();
        return *page_;
    }
    const std::vector<uint8_t>& Laid() const { return laid_; }

    // A caller's block of `size` bytes, each `fill`, that ends at a guard.
    GuardedBlock& Callers(size_t size, uint8_t fill)
    {
        if (!callers_ || callers_->size() != size)
            callers_ = std::make_unique<GuardedBlock>(size, fill);
        else
            std::memset(callers_->data(), fill, size);
        return *callers_;
    }

private:
    void Lay()
    {
        page_ = LayFor(r_, in_);
        laid_.assign(page_->data(), page_->data() + page_->size());
    }

    const Row& r_;
    const NIInImage in_;
    const bool once_;
    std::unique_ptr<GuardedBlock> page_, callers_;
    std::vector<uint8_t> laid_;
};

struct Sweep {
    const Row* r;
    NIDATA record;
    Into into;
    uint64_t stated, roomy;
    SweepBlocks* blocks;
};

// The row's call on a page of its own, its Nth allocation failing (0: none).
Outcome CallOnce(const Sweep& s, uint64_t failAt)
{
    const Row& r = *s.r;
    NIDATA ni = s.record;
    GuardedBlock* const page = &s.blocks->Page();
    const std::vector<uint8_t>& pageBefore = s.blocks->Laid();
    void* library = nullptr;
    void* given = nullptr;
    uint64_t room = 0;
    constexpr uint8_t kFill = 0x3C;
    switch (s.into) {
    case Into::kNull: break;
    case Into::kLibraryBlock:
        room = s.roomy;
        given = library = LibraryBlock(room);
        std::memset(given, kFill, size_t(room));
        break;
    case Into::kCallersBlock:
        room = s.stated;
        given = s.blocks->Callers(size_t(room), kFill).data();
        break;
    case Into::kInPlace: given = page->data(); break;
    }
    Outcome o;
    void* out = given;
    statedStreamBytes = 0;
    failing::Arm(failAt);
    try {
        o.answer.msg = r.call(page->data(), &out, &ni, &o.answer.status);
    } catch (...) {
        o.threw = true;
        o.answer.msg = SS_UNKNOWNFAIL;
    }
    o.tally = failing::Disarm();
    Answer& a = o.answer;
    const bool success = a.msg == SS_SUCCESS && !o.threw;
    const bool pageSame = std::memcmp(page->data(), pageBefore.data(), pageBefore.size()) == 0;
    o.pageWritten = !pageSame && !(success && s.into == Into::kInPlace);
    if (success) {
        a.width = ni.OutImage.ImageWidth;
        a.height = ni.OutImage.ImageHeight;
        if (out == page->data()) {
            a.output.assign(page->data(), page->data() + page->size());
        } else if (out && out == given) {
            a.output.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + room);
        } else if (out && CodeOutput(r, ni)) {
            const auto* code = static_cast<const uint8_t*>(out);
            a.output.assign(code, code + CodeBytes(r, ni));
            o.emptyCode = a.output.empty();
        } else if (out) {
            OutputRows rows = NewBlockRows(r, ni);
            // A decoded strip holds the strip's lines, not the image's.
            const NIJpegStrip& strip = ni.OutImage.Jpeg;
            if (r.contract == &contract::JpegDecoder && strip.JPEGDecodeLines)
                rows.height = std::min<uint64_t>(rows.height - strip.JPEGDecodePosY, strip.JPEGDecodeLines);
            const auto* from = static_cast<const uint8_t*>(out);
            for (uint64_t y = 0; y < rows.height; ++y) {
                a.output.insert(a.output.end(), from + y * rows.pitch, from + y * rows.pitch + (rows.bits + 7) / 8);
                if (rows.bits % 8) a.output.back() &= uint8_t(0xFF00 >> rows.bits % 8);
            }
        }
    } else {
        o.desMoved = out != given;
        // A block given other than the page holds kFill alone until the call.
        const auto* g = static_cast<const uint8_t*>(given);
        o.blockWritten = room && std::any_of(g, g + room, [](uint8_t b) { return b != kFill; }) &&
                         !(s.into == Into::kInPlace);
    }
    // A block of the library given is the caller's again unless a grown or replaced output took it.
    const bool taken = success && out != given && r.contract && r.contract->use != OutputUse::kWritten;
    if (library && !taken) FreeMemory(library);
    if (success && out && out != given && out != page->data()) FreeMemory(out);
    o.blocksLeft = failing::LiveBlocks();
    return o;
}

// --- the table ---------------------------------------------------------------------------

class AllocationFailureTable : public ::testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { InitializeLib(nullptr); }
    static void TearDownTestSuite() { TerminateLib(); }

    // Stops the sweep of one call after this many faulty indices, so that one fault does
    // not bury the rest.
    static constexpr int kFaultyIndicesShown = 3;

    // The faults of a call whose allocation failed, in words.
    std::vector<std::string> Judge(const Outcome& o, const Outcome& reference)
    {
        std::vector<std::string> faults;
        const Answer& a = o.answer;
        if (o.threw) faults.push_back("an exception left the export");
        if (a.msg == SS_SUCCESS) {
            // A degraded result is one whose status says so.
            const bool degraded =
                a.status == ERR_CROPBYCONTENTRANGE && reference.answer.status != ERR_CROPBYCONTENTRANGE;
            if (!degraded && !(a == reference.answer)) {
                std::ostringstream text;
                text << "success with another answer: " << a << " for " << reference.answer;
                faults.push_back(text.str());
            }
        } else if (!o.threw && (a.msg != SS_LOWMEMORY || a.status != ERR_LOWMEMORY)) {
            std::ostringstream text;
            text << "answered " << a.msg << " / " << a.status;
            faults.push_back(text.str());
        }
        if (o.desMoved) faults.push_back("*pDes is not as given");
        if (o.pageWritten) faults.push_back("the page was written");
        if (o.blockWritten) faults.push_back("the block given was written");
        // A failed call keeps no more for later calls than the call with memory, a JPEG
        // job included (its blocks). (A row that succeeds may have failed in a call it
        // makes after its export, which then rightly keeps what it was to take.)
        // A failed read keeps its side for the read given again, and with it the copy of the
        // page its analysis took (a block, and the allocator's note of it).
        const uint64_t keptForRead = r_->contract == &contract::GetDeskewCropContImage ? 2 : 0;
        if (a.msg != SS_SUCCESS && o.blocksLeft > reference.blocksLeft + keptForRead)
            faults.push_back(std::to_string(o.blocksLeft) + " blocks of the call left behind, " +
                             std::to_string(reference.blocksLeft) + " by the call with memory");
        return faults;
    }

    // The call with memory after a failed one, and what both leave once the library closes.
    void NextCallAndClose(const Sweep& s, const Outcome& reference, std::vector<std::string>& faults)
    {
        const Outcome next = CallOnce(s, 0);
        if (!(next.answer == reference.answer)) {
            std::ostringstream text;
            text << "the next call with memory answered " << next.answer << " for " << reference.answer;
            faults.push_back(text.str());
        }
        CloseAndCount(faults);
    }

    // The library closed: what the calls set up for later ones is released.
    void CloseAndCount(std::vector<std::string>& faults)
    {
        ReopenLibrary();
        if (failing::LiveBlocks())
            faults.push_back(std::to_string(failing::LiveBlocks()) + " blocks left once the library closed");
    }

    // The sweep's call with allocations failing in turn, each call from a library just
    // opened: the first and the last allocation of each place the call allocates from
    // (failing_allocator.h). The next call with memory follows every failed call where
    // nextAfterEach, else only the last one.
    void SweepEveryPlace(const Sweep& s, bool nextAfterEach)
    {
        CallOnce(s, 0);  // what the process sets up once (the runtime's caches) is set up
        ReopenLibrary();
        failing::Forget();
        failing::RecordPlaces(true);
        const Outcome reference = CallOnce(s, 0);
        failing::RecordPlaces(false);
        const std::vector<uint64_t> failAt = failing::FirstAndLastOfEachPlace();
        std::vector<std::string> referenceFaults;
        CloseAndCount(referenceFaults);
        if (reference.emptyCode) referenceFaults.push_back("a code handed out with no length stated");
        for (const std::string& f : referenceFaults) ADD_FAILURE() << Where(s) << ", the call with memory: " << f;
        int faulty = 0;
        for (const uint64_t n : failAt) {
            failing::Forget();
            const Outcome o = CallOnce(s, n);
            if (!o.tally.failed) {
                ADD_FAILURE() << Where(s) << ": allocation " << n << " of " << reference.tally.allocations
                              << " never came";
                return;
            }
            std::vector<std::string> faults = Judge(o, reference);
            if (nextAfterEach)
                NextCallAndClose(s, reference, faults);
            else
                CloseAndCount(faults);
            Report(s, n, faults);
            if (!faults.empty() && ++faulty == kFaultyIndicesShown) {
                ADD_FAILURE() << Where(s) << ": sweep stopped after " << kFaultyIndicesShown << " faulty indices";
                return;
            }
        }
        if (nextAfterEach || failAt.empty()) return;
        ReopenLibrary();
        failing::Forget();
        CallOnce(s, failAt.back());  // the last failed call again, now followed by the next one
        std::vector<std::string> faults;
        NextCallAndClose(s, reference, faults);
        Report(s, failAt.back(), faults);
    }

    std::string Where(const Sweep& s) const
    {
        return std::string(r_->name) + ", " + DepthName(s.record.InImage.ScanMode) + ", " + IntoName(s.into);
    }

    void Report(const Sweep& s, uint64_t n, const std::vector<std::string>& faults) const
    {
        for (const std::string& f : faults) ADD_FAILURE() << Where(s) << ", allocation " << n << " failing: " << f;
    }

    // Every depth the row takes, into every block its contract takes. The next call with
    // memory follows every failed call of the row's first sweep, and the last one of the
    // others: a failed call that leaves the engine's state wrong does so at the same point
    // whatever the depth or the block.
    void SweepRow(const Row& r)
    {
        r_ = &r;
        bool first = true;
        for (uint8_t mode : Depths(r)) {
            const bool own = mode == r.record().InImage.ScanMode;
            const NIDATA record = own ? r.record() : AtDepth(r.record(), mode);
            const uint64_t stated = StatedSize(r, record);
            SweepBlocks blocks(r, record.InImage);
            const Sweep base{&r, record, Into::kNull, stated, std::max<uint64_t>(stated, 8 * PageRows(record)),
                             &blocks};
            // Another depth is swept where the call with memory takes it.
            if (!own && CallOnce(base, 0).answer.msg != SS_SUCCESS) continue;
            for (Into into : kIntos) {
                if (!Takes(r, into, stated)) continue;
                Sweep s = base;
                s.into = into;
                SweepEveryPlace(s, first);
                first = false;
            }
        }
    }

    const Row* r_ = nullptr;
};

TEST_P(AllocationFailureTable, EveryAllocationFailing) { SweepRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Exports, AllocationFailureTable, ::testing::ValuesIn(ExportRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
