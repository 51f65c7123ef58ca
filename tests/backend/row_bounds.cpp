// Rows in a child process with bounds of time and memory (see row_bounds.h).
#include "tests/backend/row_bounds.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "backend/sane/sane_entry_points.h"
#include "tests/child_runs/child_run.h"

namespace row_bounds {
namespace {

// The resident memory of this process now, in kB.
long ResidentKb()
{
    // The second field of statm is the resident size in pages; with pages of 4096 bytes each
    // counts as 4 kB. An unreadable file gives 0.
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Linux gives ru_maxrss in kB. It is a high-water mark, so memory freed before the call still
// counts.
long PeakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

// Starts the page's clock and, if a delay is set, a thread that cancels the handle once it has
// passed. Disarm comes first because a thread still joinable must not be assigned over.
void LateCancel::Arm(SANE_Handle handle)
{
    Disarm();
    armedAt_ = std::chrono::steady_clock::now();
    pageMs_ = -1;
    timing_ = true;
    // With a negative delay or no handle the page is only timed.
    if (afterMs_ < 0 || !handle) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = true;
    }
    thread_ = std::thread([this, handle] {
        std::unique_lock<std::mutex> lock(mutex_);
        // True means disarmed in time, so no cancel is sent. The predicate also covers a Disarm
        // that came before this wait began, whose notification would be lost.
        if (disarmed_.wait_for(lock, std::chrono::milliseconds(afterMs_), [this] { return !armed_; })) return;
        sent_ = std::chrono::steady_clock::now();
        sentFlag_ = true;
        // The cancel runs without the lock, so that Disarm can take its times while the cancel is
        // still under way.
        lock.unlock();
        sane_pelvox_adv_cancel(handle);
    });
}

// Both times are taken before the join, which may have to wait for a running cancel. After it the
// thread no longer touches the handle. A repeated call keeps the times already taken.
void LateCancel::Disarm()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
        if (sentFlag_ && cancelToEndMs_ < 0)
            cancelToEndMs_ =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent_).count();
    }
    if (timing_ && pageMs_ < 0)
        pageMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - armedAt_)
                      .count();
    disarmed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// The child answers with one string: the fixed-size Head, the text of its failures, then the
// body's record. The failures' length in the Head tells where the record starts.
RowEnd RunRow(const std::function<std::string(LateCancel&)>& body, int cancelAfterMs)
{
    struct Head {
        long grownKb;
        long long pageBytes, cancelToEndMs, pageMs;
        size_t failedLength;
    };
    const pelvox::child_runs::ChildOutcome outcome = pelvox::child_runs::RunInChild(
        [&body, cancelAfterMs] {
            // Taken before the body runs, so that memory already resident is not charged to the
            // row.
            const long start = ResidentKb();
            std::string record;
            Head head{};
            // The child's failed expectations go back to the parent's test with the record.
            testing::TestPartResultArray failures;
            {
                testing::ScopedFakeTestPartResultReporter reporter(
                    testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
                LateCancel cancel(cancelAfterMs);
                record = body(cancel);
                // The page's time is set only here if the body did not disarm by itself, so this
                // precedes the reading of the figures.
                cancel.Disarm();
                head.pageBytes = cancel.PageBytes();
                head.cancelToEndMs = cancel.CancelToEndMs();
                head.pageMs = cancel.PageMs();
            }
            sane_pelvox_adv_exit();
            std::string failed;
            for (int i = 0; i < failures.size(); ++i)
                if (failures.GetTestPartResult(i).failed())
                    failed += std::string(failures.GetTestPartResult(i).summary()) + "\n";
            head.grownKb = PeakResidentKb() - start;
            head.failedLength = failed.size();
            return pelvox::child_runs::RecordBytes(head) + failed + record;
        },
        kRowSeconds);
    RowEnd end;
    end.how = outcome.how;
    Head head{};
    // The sizes are checked from left to right: a record too short for the Head is not decoded,
    // and one shorter than its failures' length is not split. Such a row counts as not ended.
    end.ended = outcome.finished && outcome.record.size() >= sizeof head &&
                pelvox::child_runs::TakeRecord(outcome.record.substr(0, sizeof head), &head) &&
                outcome.record.size() >= sizeof head + head.failedLength;
    if (end.ended) {
        end.grownKb = head.grownKb;
        end.pageBytes = head.pageBytes;
        end.cancelToEndMs = head.cancelToEndMs;
        end.pageMs = head.pageMs;
        end.failures = outcome.record.substr(sizeof head, head.failedLength);
        end.record = outcome.record.substr(sizeof head + head.failedLength);
    }
    return end;
}

void ExpectBounded(const RowEnd& end, const std::string& what)
{
    EXPECT_TRUE(end.ended) << what << ": " << end.how;
    EXPECT_TRUE(end.failures.empty()) << what << ", in the child:\n" << end.failures;
    // The allowance grows with the page: one of 8 MB adds 8192 kB for each of the kPageCopies, and
    // a row that reports no page bytes has the base alone.
    const long long allowanceKb = kMemoryBaseKb + kPageCopies * end.pageBytes / 1024;
    EXPECT_LE(end.grownKb, allowanceKb) << what << ": the row took " << end.grownKb / 1024 << " MB for a page of "
                                        << end.pageBytes / 1024 << " kB";
    // A negative time, as when no cancel was sent, passes.
    EXPECT_LE(end.cancelToEndMs, kCancelEndsSeconds * 1000LL) << what << ": the page ran on after its cancel";
}

// The first run gives the page's time, from which the second takes its moment to cancel: a page of
// 80 ms is cancelled after 40 ms, or after kCancelAfterMs if that is less. The second run is held
// to the same bounds, but its record is not returned.
RowEnd RunRowTwice(const std::function<std::string(LateCancel&)>& body)
{
    const RowEnd plain = RunRow(body, -1);
    ExpectBounded(plain, "the row");
    // A fixed moment would miss every page that ends sooner: that run would only repeat the
    // first.
    const int afterMs = plain.pageMs >= 0 ? static_cast<int>(std::min<long long>(kCancelAfterMs, plain.pageMs / 2))
                                          : kCancelAfterMs;
    const RowEnd cancelled = RunRow(body, afterMs);
    ExpectBounded(cancelled, "the row with a sane_cancel after " + std::to_string(afterMs) + " ms");
    return plain;
}

}  // namespace row_bounds
