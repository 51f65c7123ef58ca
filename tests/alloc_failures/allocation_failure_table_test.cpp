// Every call of the project's code that can fail for want of memory, descriptors or
// threads (failing_allocator.h) failing in turn, in the open (sane_init,
// sane_get_devices, sane_open) and in jobs: the backend, driver and image library loaded
// by a front end as scanimage loads them, against the emulated scanner, over the shapes of
// job_shapes.h. Each run is a child process. A run ends without a crash or hang and with
// a status a user can read: the open or the job either goes on as without the failure or
// ends "Out of memory"; sane_get_devices never answers success without the scanner;
// every page handed over equals the page of the run without the failure, so no page cut
// short is handed over as whole; the next job (on the same handle after a failed job, or
// after the open made again) scans the rest of the feeder whole; and after sane_exit no
// thread is left and LeakSanitizer finds no memory lost.
//
// The open fails every call; jobs, which make many more, their first and last calls and
// some between, picked at random each run (tests/sampling/run_seed.h; a failure names the
// seed). PELVOX_ALLOC_FAILURES=all fails every call of every shape;
// PELVOX_ALLOC_FAILURES=N only the Nth, and PELVOX_ALLOC_FAILURES=OBJECT+0xOFFSET[:K] (as a
// failed run names its place) the first (Kth) one asked for there, to follow up one failed
// run.
//
// The faults it exists for: the driver's log writer lost when memory ran out during the
// log's set-up at the open; a failed open that kept what it took (the libusb context and
// list, the handle, the libraries, the stage parameters); a failed allocation in the
// driver's set-up or device list read as an I/O error or "Device busy", and one in the
// JPEG roads' header-facts call as an I/O error, instead of "Out of memory"; a JPEG crop
// call that failed after flushing its lines and left its job record naming a released
// buffer (a double free); a page cut short handed over as whole after a failed read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/alloc_failures/child_run.h"
#include "tests/alloc_failures/job_shapes.h"
#include "tests/sampling/run_seed.h"

namespace alloc_failures {
namespace {

constexpr uint64_t kEnds = 3;      // a sampled shape fails the first and last this many,
                                   // and some between, picked at random each run
constexpr int kBoundSeconds = 180;  // a run still going then has hung

// The Kth call at a place named OBJECT+0xOFFSET[:K], or none.
bool ParseSite(const char* text, FailurePoint* point)
{
    const char* plus = text ? std::strrchr(text, '+') : nullptr;
    if (!plus || plus == text || static_cast<size_t>(plus - text) >= sizeof point->site.object) return false;
    *point = FailurePoint{1, {}};
    std::memcpy(point->site.object, text, static_cast<size_t>(plus - text));
    char* end = nullptr;
    point->site.offset = std::strtoull(plus + 1, &end, 16);
    if (*end == ':') point->n = std::strtoull(end + 1, nullptr, 10);
    return true;
}

std::vector<FailurePoint> FailurePoints(const JobShape& shape, uint64_t total)
{
    const char* sweep = std::getenv("PELVOX_ALLOC_FAILURES");
    FailurePoint one{};
    if (ParseSite(sweep, &one)) return {one};
    if (sweep && std::strtoull(sweep, nullptr, 10) != 0) return {FailurePoint{std::strtoull(sweep, nullptr, 10), {}}};
    std::set<uint64_t> points;
    if (shape.failEach || total <= 2 * kEnds || (sweep && std::strcmp(sweep, "all") == 0)) {
        for (uint64_t n = 1; n <= total; ++n) points.insert(n);
    } else {
        for (uint64_t n = 1; n <= kEnds; ++n) {
            points.insert(n);
            points.insert(total + 1 - n);
        }
        std::mt19937_64 random(run_seed::For(std::hash<std::string>()(shape.name)));
        std::uniform_int_distribution<uint64_t> inside(kEnds + 1, total - kEnds);
        const uint64_t sampled = std::min<uint64_t>(static_cast<uint64_t>(shape.sampled), total - 2 * kEnds);
        while (points.size() < 2 * kEnds + sampled) points.insert(inside(random));
    }
    std::vector<FailurePoint> out;
    for (uint64_t n : points) out.push_back(FailurePoint{n, {}});
    return out;
}

std::string StatusText(SANE_Status st)
{
    static const char* const kNames[] = {"Success", "Operation not supported", "Operation was cancelled",
                                         "Device busy", "Invalid argument", "End of file reached",
                                         "Document feeder jammed", "Document feeder out of documents",
                                         "Scanner cover is open", "Error during device I/O", "Out of memory",
                                         "Access to resource has been denied"};
    const size_t i = static_cast<size_t>(st);
    return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "status " + std::to_string(st);
}

bool SamePage(const PageRecord& a, const PageRecord& b)
{
    const SANE_Parameters& p = a.parameters;
    const SANE_Parameters& q = b.parameters;
    return a.bytes == b.bytes && a.hash == b.hash && p.format == q.format && p.depth == q.depth &&
           p.lines == q.lines && p.bytes_per_line == q.bytes_per_line && p.pixels_per_line == q.pixels_per_line;
}

// What is wrong with a job against the run without failure, or "".
std::string Mismatch(const JobRecord& got, const JobRecord& whole, bool mayFail)
{
    if (got.pages > whole.pages) return std::to_string(got.pages) + " pages, of " + std::to_string(whole.pages);
    for (int i = 0; i < got.pages; ++i)
        if (!SamePage(got.page[i], whole.page[i]))
            return "page " + std::to_string(i + 1) + " handed over whole differs (" +
                   std::to_string(got.page[i].parameters.lines) + " lines, " + std::to_string(got.page[i].bytes) +
                   " bytes, for " + std::to_string(whole.page[i].parameters.lines) + " lines, " +
                   std::to_string(whole.page[i].bytes) + " bytes)";
    if (got.end != SANE_STATUS_GOOD && !(mayFail && got.end == SANE_STATUS_NO_MEM)) return "ended \"" + StatusText(got.end) + "\"";
    if (got.end == SANE_STATUS_GOOD && got.pages != whole.pages)
        return "ended well after " + std::to_string(got.pages) + " of " + std::to_string(whole.pages) + " pages";
    return "";
}

// What is wrong with the next job, which reads the rest of the feeder, against the pages
// of both jobs of the run without failure, or "": it ends well, and its pages are the
// last ones of that run, at least a job's worth (the failed job took no more sheets).
std::string NextJobMismatch(const JobRecord& next, const RunRecord& whole)
{
    std::vector<PageRecord> all(whole.failing.page, whole.failing.page + whole.failing.pages);
    all.insert(all.end(), whole.next.page, whole.next.page + whole.next.pages);
    if (next.end != SANE_STATUS_GOOD) return "ended \"" + StatusText(next.end) + "\"";
    const size_t pages = static_cast<size_t>(next.pages);
    if (pages < static_cast<size_t>(whole.failing.pages) || pages > all.size())
        return std::to_string(pages) + " pages, for " + std::to_string(whole.failing.pages) + " to " +
               std::to_string(all.size());
    for (size_t i = 0; i < pages; ++i)
        if (!SamePage(next.page[i], all[all.size() - pages + i]))
            return "page " + std::to_string(i + 1) + " of " + std::to_string(pages) + " differs from page " +
                   std::to_string(all.size() - pages + i + 1) + " of the feeder";
    return "";
}

// A place as PELVOX_ALLOC_FAILURES takes it.
std::string PlaceText(const FailedCaller& place)
{
    if (!place.object[0]) return "no project call";
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%lx", static_cast<unsigned long>(place.offset));
    return place.object + std::string(offset) + ", " + place.call;
}

class AllocationFailureTable : public testing::TestWithParam<JobShape> {};

TEST_P(AllocationFailureTable, EveryFailedCallEndsReadablyWithWholePages)
{
    const JobShape& shape = GetParam();
    const ChildResult reference = RunInChild(shape, FailurePoint{}, kBoundSeconds);
    ASSERT_TRUE(reference.finished) << "the run without failure " << reference.how;
    const RunRecord& whole = reference.run;
    ASSERT_EQ(whole.failing.end, SANE_STATUS_GOOD) << StatusText(whole.failing.end);
    ASSERT_GT(whole.failing.pages, 0);
    ASSERT_FALSE(whole.emptyList) << "no scanner listed";
    ASSERT_EQ(whole.failing.pages, shape.batchPages);
    ASSERT_EQ(whole.next.end, SANE_STATUS_GOOD) << "the second job without failure: " << StatusText(whole.next.end);
    ASSERT_EQ(whole.next.pages, shape.batchPages) << "the second job without failure";
    ASSERT_GT(whole.counted, 0u) << "no call of the project's libraries was counted";

    const std::vector<FailurePoint> points = FailurePoints(shape, whole.counted);
    std::printf("%s: %llu calls, failing %zu of them\n", shape.name,
                static_cast<unsigned long long>(whole.counted), points.size());
    for (const FailurePoint& point : points) {
        const ChildResult result = RunInChild(shape, point, kBoundSeconds);
        const std::string where = "call " + std::to_string(point.n) + " of " + std::to_string(whole.counted) +
                                  " (at " + PlaceText(result.run.caller) + ")";
        if (points.size() == 1) std::printf("%s\n", where.c_str());
        if (!result.finished) {
            ADD_FAILURE() << where << ": " << result.how;
            continue;
        }
        EXPECT_FALSE(result.run.emptyList) << where << ": sane_get_devices answered success without the scanner";
        const std::string failing = Mismatch(result.run.failing, whole.failing, true);
        EXPECT_EQ(failing, "") << where << (shape.failInOpen ? ": the open and its job" : ": the job");
        EXPECT_EQ(NextJobMismatch(result.run.next, whole), "") << where << ": the next job";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, AllocationFailureTable, testing::ValuesIn(JobShapes()),
                         [](const testing::TestParamInfo<JobShape>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace alloc_failures
