// Bounds a device's sizes cannot pass: a pipe whose writer and reader wait for what the
// other cannot give fails instead of waiting for good, a transfer past both sides' pages
// refuses the job, and the pipes that whole transfers pass hold two of them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <vector>

#include "driver/api/job_context.h"
#include "driver/job/job_sizing.h"
#include "driver/pipeline/pipe/ext_pipe.h"

namespace {

constexpr unsigned kStallMiB = 1024 * 1024;

struct StallItem : CScannerManagerScannerItem {
    StallItem() : CScannerManagerScannerItem{}
    {
        dwPipeMemoryUsageDivider = 2;
        llPipeDiskModeHardLimit = 64LL * kStallMiB;
    }
};

// A pipe of 4 MiB that never grows: a reader waits for `read` bytes after `before` were
// written, then a writer writes `write` bytes. Both return within a bound; whether both
// got their bytes, and the pipe's failure status.
struct StallCase {
    const char* name;
    unsigned before, read, write;
    bool stalls;
};

TEST(PipeStall, BothSidesWaitingForWhatTheOtherCannotGiveFailThePipe)
{
    const StallCase cases[] = {
        {"packet larger than the pipe", 0, 3 * kStallMiB, 5 * kStallMiB, true},
        {"packet beside what the reader waits for", kStallMiB, 2 * kStallMiB, 3 * kStallMiB + kStallMiB / 2, true},
        {"packet with room beside the reader's need", kStallMiB, 2 * kStallMiB, 2 * kStallMiB, false},
    };
    for (const StallCase& c : cases) {
        SCOPED_TRACE(c.name);
        StallItem item;
        CExtPipe pipe(&item, 0, 0);
        ASSERT_EQ(pipe.TotalSize(), 4LL * kStallMiB);
        std::vector<unsigned char> bytes(c.before + c.write, 7);
        if (c.before) ASSERT_EQ(pipe.Write(c.before, bytes.data()), 1);
        std::vector<unsigned char> got(c.read);
        auto reader = std::async(std::launch::async, [&] { return pipe.Read(c.read, got.data()); });
        // Whichever side waits second finds the other's wait.
        reader.wait_for(std::chrono::milliseconds(50));
        auto writer = std::async(std::launch::async, [&] { return pipe.Write(c.write, bytes.data() + c.before); });
        const bool writerEnded = writer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        const bool readerEnded = reader.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // A side still waiting is let go, so that the test ends to say so.
        if (!writerEnded || !readerEnded) pipe.Close();
        EXPECT_TRUE(writerEnded) << "the writer waits for good";
        EXPECT_TRUE(readerEnded) << "the reader waits for good";
        const int wrote = writer.get(), read = reader.get();
        EXPECT_EQ(wrote == 1 && read == 1, !c.stalls);
        EXPECT_EQ(pipe.FailureStatus() != 0, c.stalls);
    }
}

SCANPARAMETER_VER200 DuplexGray(DWORD dwPixels, DWORD dwLines)
{
    SCANPARAMETER_VER200 p;
    std::memset(&p, 0, sizeof p);
    p.PixelNum = dwPixels;
    p.LineNum = dwLines;
    p.BitsPerPixel = 8;
    p.ScanMode = 2;
    p.ScanMethod = 4;
    p.YRes = 300;
    return p;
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
        const SCANPARAMETER_VER200 d = DuplexGray(kPixels, c.dwLines);
        const TransferInput in{262144, c.dwLineBound, 16, c.dwUnitLines * kPixels, c.dwMode, false, true, false};
        DWORD dwTransfer = 0, dwRead = 0;
        ASSERT_TRUE(ComputeTransferSizes(d, in, &dwTransfer, &dwRead));
        const long long llPage = static_cast<long long>(kPixels) * c.dwLines;
        EXPECT_EQ(TransferPastTheSheet(d, in, llPage, dwTransfer) != nullptr, c.refused) << dwTransfer;
        if (c.refused) continue;
        // What is not refused stays within both pages and the read unit, for the 16
        // transfers the job allocates.
        EXPECT_LE(dwTransfer, std::max<long long>(262144, 2 * (llPage + 255LL * kPixels)));
        PipeSizes sizes{4096, 8192, 4096, 0, 0};
        HoldTwoTransfers(&sizes, dwTransfer);
        EXPECT_GE(sizes.llIOMin, 2LL * dwTransfer);
        EXPECT_GE(sizes.llIOMax, sizes.llIOMin);
        EXPECT_GE(sizes.llReserve, 2LL * dwTransfer);
    }
}

}  // namespace
