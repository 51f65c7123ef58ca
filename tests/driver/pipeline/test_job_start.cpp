// Job sizes and the transfers refused past the sheet, thread plans and their pipe layouts, and a job start that refuses a plan
// without a layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "driver/api/job_context.h"
#include "driver/api/job_steps.h"
#include "driver/device/models/scanner.h"
#include "driver/job/job_sizing.h"
#include "driver/job/thread_plan.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/pipeline/stages/image_process.h"
#include "driver/support/status_codes.h"
#include "tests/driver/device/fake_io.h"

namespace {

// Checks the arithmetic that turns scan parameters and device limits into page, transfer and pipe
// sizes, and then the pipes built for a thread plan. Sizes are derived in steps: page sizes first,
// then the transfer, then the test of that transfer against the page, and the pipe sizes last.
// ComputePageSizes, ComputeTransferSizes and TransferPastTheSheet answer null when they accept and
// a reason string when they refuse, whereas CreatePlanPipes and StartJob answer false or 0. The
// pipe tests share a fixture that owns one scanner item, and the job start runs against a fake
// device with scripted replies.
constexpr long long kMiB = 1024 * 1024;

// At 8 bits a pixel a line has as many bytes as pixels, so Gray(64, 40) is a page of 2560 bytes.
// Tests that need colour or duplex change BitsPerPixel, ScanMode or ScanMethod afterwards.
SCANPARAMETER_VER200 Gray(DWORD dwPixels, DWORD dwLines)
{
    SCANPARAMETER_VER200 p;
    // Fields not set below must read as zero, since the sizing functions take the whole structure;
    // CacheMode and CacheSize are among them.
    std::memset(&p, 0, sizeof p);
    p.PixelNum = dwPixels;
    p.LineNum = dwLines;
    p.BitsPerPixel = 8;
    p.ScanMode = 2;
    p.ScanMethod = 1;
    p.YRes = 300;
    return p;
}

TEST(JobSizing, PipeMemorySettingsFollowTheCache)
{
    struct Case {
        BYTE bCacheMode;
        DWORD dwCacheSize;
        bool blDuplex;
        long long llHardLimit, llThreshold;
        DWORD dwDivider;
    };
    // Duplex halves the cache for each side and doubles the divider: 256 MiB becomes a limit of
    // 128 MiB with divider 4. The threshold lies 1 MiB under the limit, except for a cache of just
    // 1 MiB, where it equals the limit instead of dropping to zero. Cache mode 1, a size of 0 and
    // a size one byte over 512 MiB all fall back to 128 MiB.
    const Case cases[] = {
        {0, 0x10000000, true, 0x8000000, 0x7F00000, 4},
        {0, 0x10000000, false, 0x10000000, 0xFF00000, 2},
        {1, 5, false, 0x8000000, 0x7F00000, 2},
        {0, 0, false, 0x8000000, 0x7F00000, 2},
        {0, 0x20000001, false, 0x8000000, 0x7F00000, 2},
        {0, 0x100000, false, 0x100000, 0x100000, 2},
    };
    for (const Case& c : cases) {
        SCANPARAMETER_VER200 a = Gray(64, 40);
        a.CacheMode = c.bCacheMode;
        a.CacheSize = c.dwCacheSize;
        const PipeMemorySettings s = ComputePipeMemorySettings(a, c.blDuplex);
        EXPECT_EQ(s.llHardLimit, c.llHardLimit) << c.dwCacheSize;
        EXPECT_EQ(s.llDisableThreshold, c.llThreshold) << c.dwCacheSize;
        EXPECT_EQ(s.dwDivider, c.dwDivider);
        EXPECT_EQ(s.dwPageRangeMax, 4u);
    }
}

TEST(JobSizing, OpenLengthPagesAreFourMebibytesWithAReserveOfOneAndAHalf)
{
    // A line count of 0xFFFFFFFF marks a page of open length, so pixels times lines cannot give
    // its size and a fixed page size is used.
    SCANPARAMETER_VER200 d = Gray(64, 0xFFFFFFFF);
    PageSizes pages{};
    ASSERT_EQ(ComputePageSizes(d, d, true, false, &pages), nullptr);
    EXPECT_EQ(pages.llDevicePage, 4 * kMiB);
    EXPECT_EQ(pages.llApplicationPage, 4 * kMiB);
    PipeMemorySettings memory{2, 0x8000000, 2, 4, 0x7F00000};
    const PipeSizes s = ComputePipeSizes(pages.llDevicePage, pages.llApplicationPage, 262144, false, true, false, memory);
    // A page of 4 MiB takes 16 transfers of 262144 bytes; each adds 28 bytes, and 590 more are
    // added once per page.
    EXPECT_EQ(s.llIOMin, 4 * kMiB + 28 * 16 + 590);
    // One and a half pages: 4 MiB plus the 2 MiB reserve.
    EXPECT_EQ(s.llIOMax, 6 * kMiB);
    // The small pipes are counted in transfers, each with its 28 bytes: 12 * 28 = 336 here and 20
    // * 28 = 560 for the maximum.
    EXPECT_EQ(s.llSmallMin, 12LL * 262144 + 336);
    EXPECT_EQ(s.llSmallMax, 20LL * 262144 + 560);
}

TEST(JobSizing, IOPipeHoldsCachedPagesBelowTheDisableThreshold)
{
    PipeMemorySettings memory{2, 0x8000000, 2, 4, 0x7F00000};
    PipeSizes s = ComputePipeSizes(2560, 2560, 87381, false, false, false, memory);
    // The page of 2560 bytes is shorter than one transfer, so no 28-byte share is added and only
    // the 590 remain: 2560 + 590 = 3150. The maximum holds four such pages.
    EXPECT_EQ(s.llIOMin, 3150);
    EXPECT_EQ(s.llIOMax, 4 * 3150);
    s = ComputePipeSizes(2560, 2560, 87381, false, false, true, memory);
    EXPECT_EQ(s.llIOMin, 2 * 3150) << "interleaved duplex data double both";
    EXPECT_EQ(s.llIOMax, 8 * 3150);
    // Four pages of 100 MB would need about 400 MB, which is over the threshold of 0x7F00000
    // bytes, about 133 MB.
    s = ComputePipeSizes(100000000, 100000000, 262144, false, false, false, memory);
    EXPECT_EQ(s.llIOMax, 0x7F00000) << "capped by the disable threshold";
    // Here a single page already exceeds the threshold. The minimum wins over the cap, because a
    // pipe whose maximum lay under its minimum could not hold the page.
    s = ComputePipeSizes(200000000, 200000000, 262144, false, false, false, memory);
    EXPECT_EQ(s.llIOMax, s.llIOMin) << "never below the minimum";
}

TEST(JobSizing, TransferAndReadSizesAreWholeUnits)
{
    struct Case {
        const char* name;
        SCANPARAMETER_VER200 d;
        TransferInput in;
        DWORD dwTransfer, dwRead;
    };
    SCANPARAMETER_VER200 colour = Gray(64, 40);
    colour.BitsPerPixel = 24;
    colour.ScanMode = 4;
    SCANPARAMETER_VER200 duplex = colour;
    duplex.ScanMethod = 4;
    // The read size is the transfer rounded down to whole units. Gray lines of 64 bytes give 1365
    // * 64 = 87360, and a line bound of 8 makes the unit 512 bytes, so 170 * 512 = 87040. Device
    // JPEG ignores lines and rounds to 32 bytes. A transfer shorter than one line is raised to the
    // line. Interleaved units count in pairs of 2 * 3072 bytes, so 42 * 6144 = 258048, and the
    // last row reads just one pair.
    const Case cases[] = {
        {"gray lines", Gray(64, 40), {87381, 1, 16, 0, 0, false, false, false}, 87381, 87360},
        {"line boundary", Gray(64, 40), {87381, 8, 16, 0, 0, false, false, false}, 87381, 87040},
        {"device jpeg", Gray(64, 40), {1000, 1, 32, 0, 0, true, false, false}, 1000, 992},
        {"small transfer", Gray(100, 40), {60, 1, 16, 0, 0, false, false, false}, 100, 100},
        {"interleaved units", colour, {262144, 1, 16, 3072, 1, false, true, false}, 262144, 258048},
        {"mode 3 units", duplex, {262144, 1, 16, 3072, 3, false, true, false}, 262144, 258048},
        {"mode 3 feature 48", duplex, {262144, 1, 16, 3072, 3, false, true, true}, 262144, 6144},
    };
    for (const Case& c : cases) {
        TransferSizes sizes;
        ASSERT_EQ(ComputeTransferSizes(c.d, c.in, &sizes), nullptr) << c.name;
        EXPECT_EQ(sizes.transfer.Value(), c.dwTransfer) << c.name;
        EXPECT_EQ(sizes.read.Value(), c.dwRead) << c.name;
    }
    TransferSizes sizes;
    // A page without pixels and a transfer of no bytes leave no unit to round to, so both are
    // refused with a reason.
    EXPECT_NE(ComputeTransferSizes(Gray(0, 40), {87381, 1, 16, 0, 0, false, false, false}, &sizes), nullptr);
    EXPECT_NE(ComputeTransferSizes(Gray(64, 40), {0, 1, 16, 0, 0, false, false, false}, &sizes), nullptr);
}

class PlanPipes : public testing::Test {
protected:
    void SetUp() override
    {
        InternalInitializeItem(&item);
        // The tests call CreatePlanPipes directly, so the item fields that a job start would have
        // filled are set by hand.
        item.dwPipeMemoryUsageDivider = 2;
        item.llPipeDiskModeHardLimit = 64 * kMiB;
        item.dwTransferSize = 4096;
    }
    void TearDown() override
    {
        // Pipes are freed through the list alone. Fields such as pFrontReadPipe may point to the
        // same pipe as pFrontIOPipe, and deleting through them would free it twice.
        for (CExtPipe* p : item.pPipes) delete p;
        delete[] item.pJpegDecodeBuffer;
        delete[] item.pJpegEncodeBuffer;
        // pIRUVBuffer1 points into this allocation, so only its start may be deleted.
        delete[] item.pIRUVAllocBuffer;
        InternalDeleteItem(&item);
    }
    // Counts up to the first null entry, which relies on the list being filled from the front
    // without gaps.
    size_t PipeCount() const
    {
        size_t n = 0;
        while (n < kMaxJobPipes && item.pPipes[n]) ++n;
        return n;
    }
    CScannerManagerScannerItem item;
    // The third value is the reserve, which sizes the rear pipe in plan 4. The last two are 12 and
    // 20 transfers of 4096 bytes, each with 28 bytes added.
    const PipeSizes sizes{100000, 200000, 50000, 12 * 4096 + 336, 20 * 4096 + 560};
};

TEST_F(PlanPipes, PlansWithoutALayoutAreUnknown)
{
    for (int plan : {0, 1, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 33, 37, 64, 68, 128, 132, 161, 165, 192, 196})
        EXPECT_TRUE(IsKnownThreadPlan(static_cast<BYTE>(plan))) << plan;
    // Valid parts do not make a valid plan: 4 and 16 are known, yet their sum 20 is not, and 36 is
    // unknown although 37 is known.
    for (int plan : {2, 3, 20, 36, 255}) EXPECT_FALSE(IsKnownThreadPlan(static_cast<BYTE>(plan))) << plan;
    EXPECT_FALSE(CreatePlanPipes(&item, 36, sizes));
    // The refusal comes before the first pipe is made, so a caller has nothing to undo.
    EXPECT_EQ(PipeCount(), 0u);
}

TEST_F(PlanPipes, EveryPipeIsListedAndWired)
{
    ASSERT_TRUE(CreatePlanPipes(&item, 17, sizes));
    EXPECT_EQ(PipeCount(), 5u);
    // The list order is part of what is checked: the I/O pipe first, then the IR and UV pipes,
    // then the processing input, and the read pipe last.
    EXPECT_EQ(item.pPipes[0], item.pFrontIOPipe);
    EXPECT_EQ(item.pPipes[1], item.pIRPipe);
    EXPECT_EQ(item.pPipes[2], item.pUVPipe);
    EXPECT_EQ(item.pPipes[3], item.pImageProcessInputPipe);
    EXPECT_EQ(item.pPipes[4], item.pFrontReadPipe);
    // Both IR/UV buffers share one allocation, and the second starts one transfer, 4096 bytes,
    // after the first.
    EXPECT_EQ(item.pIRUVBuffer1, item.pIRUVAllocBuffer + 4096);
    EXPECT_EQ(item.pRearIOPipe, nullptr);
}

TEST_F(PlanPipes, PlansWithoutReadPipesReadFromTheirIOPipes)
{
    ASSERT_TRUE(CreatePlanPipes(&item, 4, sizes));
    EXPECT_EQ(PipeCount(), 2u);
    // With no thread between the device and the delivery, the same pipe serves both ends, so four
    // pointers share two pipes.
    EXPECT_EQ(item.pFrontReadPipe, item.pFrontIOPipe);
    EXPECT_EQ(item.pRearReadPipe, item.pRearIOPipe);
    // The reserve is rounded up to steps of 2 MiB: 50000 / 2 MiB is 0, plus one step gives 2 MiB.
    EXPECT_EQ(item.pRearIOPipe->MinimumSize(), (50000 / (2 * kMiB) + 1) * 2 * kMiB) << "the rear pipe is the reserve";
}

// Every pipe a plan makes (the IR/UV splitter's holding pipes aside) has one writer and
// one reader among the I/O thread, the threads' wiring and the delivery: a pipe that no
// one reads fills up, and a reader of a pipe no one writes waits for ever.
class PlanWiring : public PlanPipes, public testing::WithParamInterface<int> {};

TEST_P(PlanWiring, EveryPipeHasOneWriterAndOneReader)
{
    ASSERT_TRUE(CreatePlanPipes(&item, static_cast<BYTE>(GetParam()), sizes));
    // Unused pipe pointers are null and are all counted under the null key. That does no harm,
    // because the check below looks up only pipes from the item's list.
    std::map<CExtPipe*, int> writers, readers;
    ++writers[item.pFrontIOPipe];
    ++writers[item.pRearIOPipe];
    // The delivery reads the read pipes. Where a plan aliases them to the I/O pipes, the same pipe
    // gets its writer from above and its reader here.
    ++readers[item.pFrontReadPipe];
    ++readers[item.pRearReadPipe];
    for (const ThreadPipes* p : {&item.deDuplexPipes, &item.deIRUVPipes, &item.jpegDecodePipes,
                                 &item.imageProcessPipes, &item.jpegEncodePipes}) {
        ++readers[p->pFrontInput];
        ++readers[p->pRearInput];
        ++writers[p->pFrontOutput];
        ++writers[p->pRearOutput];
    }
    for (size_t i = 0; i < PipeCount(); ++i) {
        CExtPipe* pPipe = item.pPipes[i];
        // In plans without IR/UV both pointers are null and a listed pipe is not, so nothing is
        // skipped there.
        if (pPipe == item.pIRPipe || pPipe == item.pUVPipe) continue;
        EXPECT_EQ(writers[pPipe], 1) << "pipe " << i;
        EXPECT_EQ(readers[pPipe], 1) << "pipe " << i;
    }
}

// The same values as the known plans in PlansWithoutALayoutAreUnknown; a new plan belongs in both
// lists, or its wiring goes unchecked.
INSTANTIATE_TEST_SUITE_P(KnownPlans, PlanWiring,
                         testing::Values(0, 1, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 33, 37, 64, 68, 128, 132, 161, 165,
                                         192, 196),
                         [](const testing::TestParamInfo<int>& info) { return "plan" + std::to_string(info.param); });

// An IR/UV duplex job (plan 20, or 21 with a front chain) has no pipe layout: the start
// refuses it before any pipe or thread exists.
TEST(JobStart, RefusesAPlanWithoutPipeLayout)
{
    CScannerManagerScannerItem item;
    InternalInitializeItem(&item);
    // The item's pointer is the one deleted at the end; pIo stays as a typed view for scripting
    // replies and counting exchanges.
    FakeIo* pIo = new FakeIo();
    item.pIoObject = pIo;
    const Device_Features none[] = {0};
    item.pScanner = new CScanner(none);
    SCANPARAMETER_UNION request;
    request.V200 = Gray(64, 40);
    // Method 4 asks for duplex and the mode below for IR/UV, which together lead to the plan that
    // has no layout.
    request.V200.ScanMethod = 4;
    request.V200.ScanMode = 0x08000002;
    item.pScanner->SetAPScanParameter(&request);
    // One reply for each of the five exchanges that the start makes before it refuses, as the
    // count below confirms.
    pIo->replies = {{}, {{0, 0, 0, 0, 1}}, {{0, 0, 0, 0, 1}}, {}, {{0, 0, 1, 7, 0, 0, 1}}};
    EXPECT_EQ(StartJob(&item), 0);
    EXPECT_EQ(item.lStatusCode, -MOKU_PARAMETER_CHECK_ERROR);
    // Only these two bits are compared, so the test holds for plan 20 and for plan 21 alike.
    EXPECT_EQ(item.bThreadPlan & (kPlanDuplex | kPlanIRUV), kPlanDuplex | kPlanIRUV);
    EXPECT_FALSE(IsKnownThreadPlan(item.bThreadPlan));
    EXPECT_EQ(item.pPipes[0], nullptr);
    EXPECT_FALSE(IsValidQvThread(item.hIOThread));
    EXPECT_EQ(item.blScanning, 0u);
    EXPECT_EQ(pIo->exchanges.size(), 5u);
    // What the start made is the job end's to free.
    delete item.pImageProcessFront;
    delete item.pImageProcessRear;
    delete item.pImageProcessIRUV;
    delete item.pIoObject;
    delete item.pScanner;
    InternalDeleteItem(&item);
}

// The transfer of a de-multiplexed job against its sheet: refused exactly where the
// device's unit or the multiples of its bounds pass both sides' pages.
TEST(JobBounds, TransfersPastBothSidesPagesAreRefused)
{
    struct Case {
        const char* name;
        DWORD dwLines, dwLineBound, dwUnitLines, dwMode;
        bool refused;
    };
    const DWORD kPixels = 472;  // 40 mm at 300 dpi
    // The limits on both sides: a unit of 472 lines equals the page and passes, 473 does not. A
    // transfer must hold whole multiples of both bounds, for two sides. Bounds 255 and 16 meet at
    // 4080 lines, so a pair has 8160 against the 944 lines of two pages; 255 and 1189 share no
    // factor and meet only at 303195 lines. A bound of 8 divides 16 and changes nothing.
    const Case cases[] = {
        {"honest unit", 472, 1, 16, 1, false},
        {"unit near the page", 472, 1, 400, 1, false},
        {"unit of the page", 472, 1, 472, 3, false},
        {"unit past the page", 472, 1, 473, 2, true},
        {"largest unit", 472, 1, 65535, 3, true},
        {"line bound and unit of no common measure", 2362, 255, 1189, 1, true},
        {"largest line bound, honest unit: 8160 lines a transfer", 472, 255, 16, 1, true},
        {"line bound of 8, honest unit", 472, 8, 16, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCANPARAMETER_VER200 d = Gray(kPixels, c.dwLines);
        d.ScanMethod = 4;
        const TransferInput in{262144, c.dwLineBound, 16, c.dwUnitLines * kPixels, c.dwMode, false, true, false};
        TransferSizes transfer;
        // The size itself can be computed in every row, so a refusal here comes from the
        // comparison with the sheet.
        ASSERT_EQ(ComputeTransferSizes(d, in, &transfer), nullptr);
        const DWORD dwTransfer = static_cast<DWORD>(transfer.transfer.Value());
        const long long llPage = static_cast<long long>(kPixels) * c.dwLines;
        EXPECT_EQ(TransferPastTheSheet(d, in, llPage, transfer.transfer) != nullptr, c.refused) << dwTransfer;
        if (c.refused) continue;
        // What is not refused stays within both pages and the read unit, for the buffers
        // and pipes the job sizes by it.
        EXPECT_LE(transfer.transfer.Value(), std::max<uint64_t>(262144, 2 * (llPage + 255LL * kPixels)));
        // The starting sizes lie under two requested transfers of 262144 bytes, so the checks hold
        // only if HoldTwoTransfers raises the minimum, the maximum and the reserve.
        PipeSizes sizes{4096, 8192, 4096, 0, 0};
        HoldTwoTransfers(&sizes, dwTransfer);
        EXPECT_GE(sizes.llIOMin, 2LL * dwTransfer);
        EXPECT_GE(sizes.llIOMax, sizes.llIOMin);
        EXPECT_GE(sizes.llReserve, 2LL * dwTransfer);
    }
}

}  // namespace

namespace {

// Sizes made of the device's words past 32 bits: each is refused for the bound its whole
// value passes, never wrapped into one that passes that bound (and is refused by another,
// or not at all).
TEST(JobBounds, DeviceWordsPastThirtyTwoBitsAreRefusedNotWrapped)
{
    // The reasons are compared as text, so a changed wording in the sizing code must be changed
    // here too.
    constexpr const char* kUnitPastThePage = "the device's de-multiplexing unit is longer than the page";
    constexpr const char* kPastThePages =
        "the device's line and de-multiplexing bounds make a transfer past both sides' pages";
    constexpr const char* kPastOneRead = "the device's bounds make a transfer past what one read carries";
    struct Case {
        const char* name;
        DWORD dwPixels, dwBits, dwLines, dwLineBound, dwUnitLines, dwMode;
        const char* reason;
    };
    // Worked through for the first row: a line is 5100 * 3 = 15300 bytes, and 151 and 1000 meet at
    // 151000 lines, or 2310300000 bytes. The pair of 4620600000 bytes would wrap to about 326 MB
    // in 32 bits. The page in the unit rows decides the reason: 65535 lines fit in 70000, so the
    // read bound refuses them, but not in 30000.
    const Case cases[] = {
        // Colour at 600 dpi over the width: a pair of 151 x 1000 lines is 4.6 GB.
        {"colour line bound 151, unit 1000", 5100, 24, 1057, 151, 1000, 1, kPastThePages},
        {"the same in mode 2", 5100, 24, 1057, 151, 1000, 2, kPastThePages},
        {"gray line bound 255, unit 65521", 10200, 8, 66000, 255, 65521, 1, kPastThePages},
        // A unit of lines whose bytes pass 32 bits, on a page longer still.
        {"unit of 65535 lines of 98304 bytes", 32768, 24, 70000, 1, 65535, 3, kPastOneRead},
        {"unit of 65535 lines in mode 1", 32768, 24, 70000, 1, 65535, 1, kPastOneRead},
        // The unit's bytes alone pass 32 bits, and the page of 2.9 GB is shorter: in 32
        // bits the unit would be 2.1 GB, within the page.
        {"unit of 65535 lines past a page of 30000", 32768, 24, 30000, 1, 65535, 1, kUnitPastThePage},
        {"the same in mode 3", 32768, 24, 30000, 1, 65535, 3, kUnitPastThePage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCANPARAMETER_VER200 d = Gray(c.dwPixels, c.dwLines);
        d.ScanMethod = 4;
        d.BitsPerPixel = c.dwBits;
        d.ScanMode = c.dwBits == 24 ? 4 : 2;
        // The unit goes through DeMuxUnitBytes because a product of DWORDs, such as 65535 * 98304,
        // would already wrap before reaching the sizing code.
        const TransferInput in{262144, c.dwLineBound, 16, DeMuxUnitBytes(true, c.dwUnitLines, d), c.dwMode,
                               false, true, false};
        PageSizes pages{};
        ASSERT_EQ(ComputePageSizes(d, d, false, false, &pages), nullptr);
        EXPECT_EQ(pages.llDevicePage, static_cast<long long>(c.dwPixels) * c.dwBits / 8 * c.dwLines);
        TransferSizes transfer;
        const char* szRefused = ComputeTransferSizes(d, in, &transfer);
        // Either step may refuse. The sheet is asked only when the first gave no reason, as only
        // then is there a transfer size to compare.
        if (!szRefused) szRefused = TransferPastTheSheet(d, in, pages.llDevicePage, transfer.transfer);
        ASSERT_NE(szRefused, nullptr) << "a transfer of " << transfer.transfer.Value() << " bytes passed";
        EXPECT_STREQ(szRefused, c.reason) << "unit " << in.deMuxUnit.Value() << " bytes, transfer "
                                          << transfer.transfer.Value() << " bytes";
    }
}

TEST(JobBounds, PagesPastAnySizeAreRefused)
{
    // The line count is one less than 0xFFFFFFFF, which would mean open length and bypass the
    // multiplication. The product, about 1.1e20 bytes, exceeds even 64 bits.
    SCANPARAMETER_VER200 d = Gray(0xFFFFFFFF, 0xFFFFFFFE);
    d.BitsPerPixel = 48;
    PageSizes pages{};
    EXPECT_NE(ComputePageSizes(d, d, false, false, &pages), nullptr);
    EXPECT_EQ(DeviceLineSize(d), 0u) << "a line of 24 GB is none";
    // The application's line of 0x10000000 colour pixels is 768 MB, not its low 32 bits.
    SCANPARAMETER_VER200 a = Gray(0x10000000, 4);
    a.BitsPerPixel = 24;
    // The device page is kept small so that only the application's size is under test. Its line
    // has 0x10000000 * 24 bits, which passes 32 bits before the division by 8.
    ASSERT_EQ(ComputePageSizes(Gray(64, 4), a, false, false, &pages), nullptr);
    EXPECT_EQ(pages.llApplicationPage, 0x10000000LL * 3 * 4);
}

TEST(JobBounds, SizesPastTheBoundStayPast)
{
    // 2 to the 40th fits in 64 bits, but its square, 2 to the 80th, does not, which makes it a
    // short way to get a size past the bound.
    const JobSize big = JobSize(uint64_t(1) << 40);
    EXPECT_TRUE((big * big).Past());
    EXPECT_TRUE((big * big * JobSize(0)).Past()) << "a size past the bound never comes back";
    // Two odd numbers that differ by 2 share no factor, so their least common multiple is the full
    // product, about 2 to the 80th.
    EXPECT_TRUE(JobSize((uint64_t(1) << 40) + 1).Lcm(JobSize((uint64_t(1) << 40) - 1)).Past());
    // The common factor 15300 counts once: lcm(151, 1000) is 151000, so the result is 2310300000
    // and not the product of both sizes.
    EXPECT_EQ(JobSize(151 * 15300).Lcm(JobSize(1000 * 15300)).Value(), 151000ULL * 15300);
    // A size past the bound compares greater than one within it, so an ordinary comparison with a
    // limit also refuses it.
    EXPECT_TRUE((big * big) > big);
    EXPECT_FALSE(big > (big * big));
    // No limit admits such a size, not even the largest 64-bit value.
    EXPECT_FALSE((big * big).Within(UINT64_MAX));
}

}  // namespace
