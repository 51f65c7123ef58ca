// sane_cancel from a second thread at random moments while the front end's thread scans,
// and then a new job on the same handle, for every job shape: each scan call the cancel
// meets answers SANE_STATUS_CANCELLED within a bound, every page read whole is byte-equal
// to the same side of the first job on the handle, and each cycle joins every thread its
// jobs started and leaves the process's file descriptors as they were.
// PELVOX_CANCEL_CYCLES sets the number of cycles a shape runs (a long local run takes 500);
// the moments are random, another set each run (tests/sampling/run_seed.h).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backend/sane/sane_entry_points.h"
#include "backend/sane/status_mapping.h"
#include "tests/backend/cancel_job_shapes.h"
#include "tests/backend/emulated_backend.h"
#include "tests/backend/scan_settings.h"
#include "tests/backend/started_threads.h"
#include "tests/sampling/run_seed.h"

namespace {

using cancel_shapes::JobShape;
using Clock = std::chrono::steady_clock;

// Enough for the job ends to use up what a job that ends inside a page kept (the JPEG
// codec's crop jobs went from the fifth cycle on).
constexpr int kDefaultCycles = 10;
// Each image read of the scanner waits this long, so that a page takes a while to come.
constexpr unsigned kReadDelayUs = 2000;
// A bound against a hang, not a measure of speed.
constexpr auto kPromptly = std::chrono::seconds(20);

int Cycles()
{
    const char* text = std::getenv("PELVOX_CANCEL_CYCLES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : kDefaultCycles;
}

class CancelCycles : public EmulatedBackend, public testing::WithParamInterface<JobShape> {
protected:
    // Starts and reads one page; the status that ended it (EOF for a whole page).
    SANE_Status ScanPage(std::vector<SANE_Byte>* page)
    {
        page->clear();
        const SANE_Status st = sane_pelvox_adv_start(handle_);
        return st == SANE_STATUS_GOOD ? ReadPage(page) : st;
    }

    // The sides of the first job on the handle, which every later whole page must equal.
    void ScanReferences()
    {
        for (int side = 0; side < (cancel_shapes::Duplex(GetParam()) ? 2 : 1); ++side) {
            ASSERT_EQ(ScanPage(&reference_[side]), SANE_STATUS_EOF) << "side " << side;
            ASSERT_FALSE(reference_[side].empty());
        }
        sane_pelvox_adv_cancel(handle_);
    }

    // The side a job's page shows: a new job begins with the front of a new sheet.
    const std::vector<SANE_Byte>& Reference(int pageOfJob) const
    {
        return reference_[cancel_shapes::Duplex(GetParam()) ? pageOfJob % 2 : 0];
    }

    std::vector<SANE_Byte> reference_[2];
};

TEST_P(CancelCycles, EachCallTheCancelMeetsEndsAndTheNextJobScansWholePages)
{
    const JobShape& shape = GetParam();
    const int cycles = Cycles();
    // A cycle may read many pages of the cancelled job before the cancel comes.
    ASSERT_EQ(OpenFirst(cancel_shapes::Profile(shape, 32 * cycles + 8, kReadDelayUs)), SANE_STATUS_GOOD);
    SetScanSettings(handle_, shape.mode, shape.source, shape.dpi, 50, 40);
    ScanReferences();
    if (HasFatalFailure())
        return;
    // The next call on the handle waits for the end of the job the cancel asked.
    SANE_Parameters p{};
    ASSERT_EQ(sane_pelvox_adv_get_parameters(handle_, &p), SANE_STATUS_GOOD);
    // The open's own threads are started before it.
    const uint64_t jobsStarted = started_threads::Mark();
    const std::vector<std::string> descriptors = cancel_shapes::OpenDescriptors();
    // A page's time, from the first job: the cancels land anywhere up to two pages in.
    const auto started = Clock::now();
    std::vector<SANE_Byte> page;
    ASSERT_EQ(ScanPage(&page), SANE_STATUS_EOF);
    const auto pageTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
    sane_pelvox_adv_cancel(handle_);

    std::mt19937 random(run_seed::For(std::hash<std::string>{}(shape.name)));
    int cancelled = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const auto delay = std::chrono::microseconds(random() % (2 * pageTime.count() + 1));
        std::atomic<bool> cancelAsked{false};
        std::atomic<bool> cancelReturned{false};
        Clock::time_point cancelAt;
        std::thread canceller([&] {
            std::this_thread::sleep_for(delay);
            cancelAt = Clock::now();
            cancelAsked = true;
            sane_pelvox_adv_cancel(handle_);
            cancelReturned = true;
        });
        SANE_Status st = SANE_STATUS_GOOD;
        for (int pageOfJob = 0; st == SANE_STATUS_GOOD && !cancelReturned; ++pageOfJob) {
            st = ScanPage(&page);
            if (st != SANE_STATUS_EOF)
                break;
            // A cancel that came just before the start ended the job, and the start began a
            // new one on the next sheet.
            const bool newJob = cancelAsked && page == Reference(0);
            EXPECT_TRUE(page == Reference(pageOfJob) || newJob) << "page " << pageOfJob << " of the cancelled job";
            if (newJob)
                pageOfJob = 0;
            st = SANE_STATUS_GOOD;
        }
        const auto ended = Clock::now();
        canceller.join();
        EXPECT_TRUE(st == SANE_STATUS_GOOD || st == SANE_STATUS_CANCELLED) << get_error_string(st);
        if (st == SANE_STATUS_CANCELLED) {
            ++cancelled;
            EXPECT_LT(ended - cancelAt, kPromptly);
        }
        // As a front end ends a batch; then a new job on the same handle.
        sane_pelvox_adv_cancel(handle_);
        ASSERT_EQ(ScanPage(&page), SANE_STATUS_EOF) << "the job after the cancel";
        EXPECT_TRUE(page == Reference(0)) << "the first page of the job after the cancel";
        sane_pelvox_adv_cancel(handle_);
        ASSERT_EQ(sane_pelvox_adv_get_parameters(handle_, &p), SANE_STATUS_GOOD);
        // Joined, not gone from the process's list: a joined thread may still be on its way
        // out of the kernel, and one left running may have ended.
        EXPECT_EQ(started_threads::NotJoined(jobsStarted), "") << "threads of the ended jobs are left";
        EXPECT_EQ(cancel_shapes::OpenDescriptors(), descriptors);
    }
    RecordProperty("cancelled_calls", cancelled);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CancelCycles, testing::ValuesIn(cancel_shapes::kJobShapes),
                         [](const testing::TestParamInfo<JobShape>& info) { return std::string(info.param.name); });

}  // namespace
