// Numbered random sequences of SANE calls from a careless front end (careless_front_end.h),
// each in a child process: no crash, hang, thread left after sane_exit or memory lost; no
// status outside the enum, parameters that change within a page, or end of file before a
// page is handed out whole; and the clean page on a fresh handle after the sequence equals
// the one a fresh process scans. Calls on a handle that is not the open one are refused.
//
// Each number starts its own random sequence; a run's numbers follow one another from a
// random first one (tests/sampling/run_seed.h).
// PELVOX_CALL_SEQUENCES=N runs N sequences instead of the few of a run in CI;
// PELVOX_CALL_SEQUENCE_NUMBER=S runs only the sequence numbered S, to follow up one that
// failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/backend/careless_front_end.h"
#include "tests/child_runs/child_run.h"
#include "tests/sampling/run_seed.h"

namespace {

constexpr uint64_t kSequences = 16;
constexpr int kBoundSeconds = 300;  // a batch still going then has hung

std::vector<uint64_t> SequenceNumbers()
{
    if (const char* one = std::getenv("PELVOX_CALL_SEQUENCE_NUMBER"))
        return {std::strtoull(one, nullptr, 10)};
    const char* count = std::getenv("PELVOX_CALL_SEQUENCES");
    const uint64_t n = count ? std::strtoull(count, nullptr, 10) : kSequences;
    const uint64_t first = run_seed::For(0) % 1000000000 + 1;
    std::vector<uint64_t> numbers;
    for (uint64_t number = first; number < first + n; ++number)
        numbers.push_back(number);
    return numbers;
}

std::string PageText(const careless::CleanPage& page)
{
    return "status " + std::to_string(page.end) + ", " + std::to_string(page.parameters.lines) + " lines, " +
           std::to_string(page.bytes) + " bytes, hash " + std::to_string(page.hash);
}

TEST(CarelessFrontEnd, RandomCallSequencesLeaveTheNextPageWhole)
{
    careless::PreloadLibraries();
    careless::CleanPage reference{};
    const pelvox::child_runs::ChildOutcome fresh = pelvox::child_runs::RunInChild(
        [] { return pelvox::child_runs::RecordBytes(careless::ScanCleanPage()); }, kBoundSeconds);
    ASSERT_TRUE(fresh.finished && pelvox::child_runs::TakeRecord(fresh.record, &reference))
        << "the clean page alone: " << fresh.how;
    ASSERT_EQ(reference.end, SANE_STATUS_EOF) << PageText(reference);
    ASSERT_GT(reference.bytes, 0u);

    const std::vector<uint64_t> numbers = SequenceNumbers();
    for (size_t first = 0; first < numbers.size(); first += careless::kBatch) {
        const int count = static_cast<int>(std::min<size_t>(careless::kBatch, numbers.size() - first));
        const std::string which = "sequences " + std::to_string(numbers[first]) + " to " +
                                  std::to_string(numbers[first + static_cast<size_t>(count) - 1]);
        const pelvox::child_runs::ChildOutcome run = pelvox::child_runs::RunInChild(
            [&] { return pelvox::child_runs::RecordBytes(careless::RunSequences(&numbers[first], count)); },
            kBoundSeconds);
        auto batch = std::make_unique<careless::BatchRecord>();
        if (!run.finished || !pelvox::child_runs::TakeRecord(run.record, batch.get())) {
            ADD_FAILURE() << which << ": " << run.how;
            continue;
        }
        for (int i = 0; i < batch->sequences; ++i) {
            const careless::SequenceRecord& record = batch->each[i];
            EXPECT_STREQ(record.fault, "") << "sequence " << record.number << ", call " << record.calls;
            EXPECT_TRUE(careless::SamePage(record.clean, reference))
                << "sequence " << record.number << ": the clean page after the sequence: " << PageText(record.clean)
                << "; alone: " << PageText(reference);
        }
    }
}

// Every entry point that takes a handle, on each kind of handle that is not the open one.
TEST(CarelessFrontEnd, CallsOnHandlesThatAreNotTheOpenOneAreRefused)
{
    careless::PreloadLibraries();
    careless::ForeignRecord record{};
    const pelvox::child_runs::ChildOutcome run = pelvox::child_runs::RunInChild(
        [] { return pelvox::child_runs::RecordBytes(careless::RunForeignHandleRows()); }, kBoundSeconds);
    ASSERT_TRUE(run.finished && pelvox::child_runs::TakeRecord(run.record, &record)) << run.how;
    EXPECT_GT(record.rows, 0);
    EXPECT_STREQ(record.fault, "");
}

}  // namespace
