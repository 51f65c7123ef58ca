#include "tests/imagelib/exports/failed_allocation_sweep.h"

#include <malloc.h>

#include <cstdlib>
#include <map>

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"
#include "tests/exports_hostile/failing_allocator.h"
#include "veltro/form_and_book_exports.h"

namespace {

// --- call shapes ------------------------------------------------------------------------

// While a call is recorded: the shapes of its allocations 1, 2, ... in turn.
std::vector<uint64_t>* gShapes = nullptr;

void NoteShape(uint64_t index)
{
    if (gShapes && gShapes->size() + 1 == index) gShapes->push_back(failing::PlaceOfThisCall());
}

// The indexes to fail: the first and second allocation of each shape (a loop's second
// block fails with the first to give back).
std::vector<uint64_t> FirstTwoOfEachShape(const std::vector<uint64_t>& shapes)
{
    std::map<uint64_t, int> seen;
    std::vector<uint64_t> indexes;
    for (size_t i = 0; i < shapes.size(); ++i)
        if (++seen[shapes[i]] <= 2) indexes.push_back(i + 1);
    return indexes;
}

// --- the application allocator: the Nth allocation fails -----------------------------

struct NumberedAllocations {
    uint64_t failAt = 0;  // 0: none fails
    uint64_t made = 0;
    bool failed = false;
};
NumberedAllocations gNumbered;

bool NumberedGranted()
{
    NoteShape(++gNumbered.made);
    if (gNumbered.made != gNumbered.failAt) return true;
    gNumbered.failed = true;
    return false;
}
void* NumberedAlloc(size_t size) { return NumberedGranted() ? std::malloc(size ? size : 1) : nullptr; }
void* NumberedRealloc(void* block, size_t size) { return NumberedGranted() ? std::realloc(block, size) : nullptr; }
size_t NumberedUsable(void* block) { return malloc_usable_size(block); }

// --- the armed call --------------------------------------------------------------------

struct ArmedFailure {
    Failing failing = Failing::kLibraryAllocation;
    uint64_t failAt = 0;  // 0: none fails
    bool failed = false, threw = false;
};
ArmedFailure gArmed;

}  // namespace

int64_t Armed(const std::function<int64_t()>& exportCall)
{
    int64_t msg = SS_UNKNOWNFAIL;
    const auto run = [&] {
        try {
            msg = exportCall();
        } catch (...) {
            gArmed.threw = true;
        }
    };
    switch (gArmed.failing) {
    case Failing::kWorkBuffer:
        cdcFailWorkAllocation(int64_t(gArmed.failAt));
        run();
        gArmed.failed = gArmed.failAt > 0 && cdcPendingWorkFailure() == 0;
        cdcFailWorkAllocation(0);
        break;
    case Failing::kLibraryAllocation:
        gNumbered = {gArmed.failAt, 0, false};
        SetAllocFunctions(NumberedAlloc, std::free, NumberedRealloc, NumberedUsable);
        run();
        SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
        gArmed.failed = gNumbered.failed;
        break;
    case Failing::kSystem:
        failing::Observe(gShapes ? NoteShape : nullptr);
        failing::Arm(gArmed.failAt);
        run();
        gArmed.failed = failing::Disarm().failed;
        failing::Observe(nullptr);
        break;
    }
    return msg;
}

uint64_t RowBytes(uint32_t width, int bits) { return (uint64_t(width) * uint64_t(bits) + 7) / 8; }

NIDATA PageRecord(int bits, uint32_t width, uint32_t lines, uint16_t dpi, uint8_t scanType)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanType = scanType;
    in.ScanMode = bits == 1 ? kModeBW : bits == 8 ? kModeGray : kModeRGB;
    in.BitsPerPixel = uint8_t(bits);
    in.SamplePerPixel = bits == 24 ? 3 : 1;
    in.Pixel = width;
    in.Line = lines;
    in.BytesPerLine = uint32_t(RowBytes(width, bits));
    in.XRes = in.YRes = dpi;
    in.CurPages = 1;
    in.BackgroundColor = 255;
    ni.OutImage.OutMode = in.ScanMode;
    return ni;
}

Answer Written(int64_t msg, int64_t status, const NIDATA& ni, const uint8_t* block, uint64_t bytesPerLine)
{
    Answer a{msg, status, 0, 0, {}};
    if (msg == SS_SUCCESS && block) {
        a.width = ni.OutImage.ImageWidth;
        a.height = ni.OutImage.ImageHeight;
        a.output.assign(block, block + bytesPerLine * a.height);
    }
    return a;
}

Answer Collected(int64_t msg, int64_t status, const NIDATA& ni, void* out, uint64_t bytesPerLine)
{
    const Answer a = Written(msg, status, ni, static_cast<const uint8_t*>(out), bytesPerLine);
    if (out) FreeMemory(out);
    return a;
}

std::string CaseName(const SweepCase& c)
{
    const char* failing = c.failing == Failing::kWorkBuffer          ? "WorkBuffer"
                          : c.failing == Failing::kLibraryAllocation ? "LibraryAllocation"
                                                                     : "SystemAllocation";
    return std::string(c.subject.name) + "_" + std::to_string(c.subject.bits) + "bit_" + failing;
}

void PrintTo(const SweepCase& c, std::ostream* os) { *os << CaseName(c); }

void FailedAllocationSweep::SetUp()
{
    CropExportTest::SetUp();
    SetDebugLevel(kDebugMemoryStats);
}

void FailedAllocationSweep::TearDown()
{
    SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
    CropExportTest::TearDown();
}

// The call with its Nth allocation failing (0: none). A call that starts afresh finds
// engines that hold nothing, so what a failed call leaves is its own.
FailedAllocationSweep::Outcome FailedAllocationSweep::Call(const PageCall& call, uint64_t failAt, bool afresh)
{
    Outcome o;
    if (afresh) {
        cdcResetCDC();
        m2sReset();
        ContFormPaper(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0);
    }
    const uint32_t before = MemoryUsage_Current();
    failing::Forget();
    gArmed = {GetParam().failing, failAt, false, false};
    o.answer = call(&o.callerWritten);
    o.failed = gArmed.failed;
    o.threw = gArmed.threw;
    o.memoryLeft = MemoryUsage_Current() - before;
    o.blocksLeft = failing::LiveBlocks();
    return o;
}

FailedAllocationSweep::Outcome FailedAllocationSweep::RecordedCall(const PageCall& call,
                                                                   std::vector<uint64_t>* shapes)
{
    gShapes = shapes;
    const Outcome o = Call(call, 0);
    gShapes = nullptr;
    return o;
}

void FailedAllocationSweep::SweepCallShapes()
{
    const PageCall call = GetParam().subject.lay();
    Call(call, 0);  // what the process sets up once (caches, the runtime's own) is set up
    std::vector<uint64_t> shapes;
    // The crop engine's work buffers are each a shape of their own: every index.
    const bool byShape = GetParam().failing != Failing::kWorkBuffer;
    const Outcome reference = RecordedCall(call, byShape ? &shapes : nullptr);
    ASSERT_FALSE(reference.threw);
    ASSERT_EQ(reference.answer.msg, SS_SUCCESS) << reference.answer;
    if (GetParam().subject.pageOut) {
        ASSERT_FALSE(reference.answer.output.empty());
    }
    int faulty = 0;
    // False when the call made no Nth allocation, or after the third faulty index.
    auto failAt = [&](uint64_t n) {
        const Outcome o = Call(call, n);
        if (!o.failed) {
            EXPECT_EQ(o.answer, reference.answer) << "the call with no allocation failing";
            return false;
        }
        const Answer& a = o.answer;
        const bool sound =
            !o.threw && ((a.msg == SS_LOWMEMORY && a.status == ERR_LOWMEMORY) || a == reference.answer);
        EXPECT_FALSE(o.threw) << "allocation " << n << " failing: an exception left the export";
        EXPECT_TRUE(sound) << "allocation " << n << " failing: " << a << " for " << reference.answer;
        EXPECT_FALSE(o.callerWritten) << "allocation " << n << " failing";
        // A failed call keeps no more than the call with memory keeps.
        const bool leaked = a.msg != SS_SUCCESS && (o.memoryLeft > 0 || o.blocksLeft > reference.blocksLeft);
        EXPECT_FALSE(leaked) << "allocation " << n << " failing: " << o.memoryLeft << " bytes, " << o.blocksLeft
                             << " blocks left (" << reference.blocksLeft << " by the call with memory)";
        if ((!sound || o.callerWritten || leaked) && ++faulty == 3) {
            ADD_FAILURE() << "sweep stopped after 3 faulty indices";
            return false;
        }
        // The next call with memory, on the engines as the failed call left them, answers as
        // the first.
        EXPECT_EQ(Call(call, 0, false).answer, reference.answer) << "the call after allocation " << n << " failed";
        return true;
    };
    const std::vector<uint64_t> chosen = FirstTwoOfEachShape(shapes);
    for (const uint64_t n : chosen)
        if (!failAt(n)) return;
    // Past the recorded allocations (all of them for the work buffers): every index.
    uint64_t n = shapes.size() + 1;
    while (failAt(n)) ++n;
    RecordProperty("allocations", std::to_string(n - 1));
    RecordProperty("failed", std::to_string(chosen.size() + (n - 1 - shapes.size())));
}
