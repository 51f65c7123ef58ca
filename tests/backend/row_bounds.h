// A row of a table of scanner lies, run in a child process (tests/child_runs): it must end
// within a bound, its peak memory over the child's start stays under a ceiling, and it
// runs once more with a sane_cancel sent from another thread halfway through its page (as
// the first run took it), which must end it within the few seconds a cancel is promised
// to take.
//
// A row's body opens the scanner, arms the cancel with its handle, scans, disarms the
// cancel and closes; RunRow ends the child with sane_exit. The sanitizer's quarantine
// counts as memory: a table that checks memory keeps it small in its program's options
// (kRowSanitizerOptions).
#pragma once

#include <sane/sane.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace row_bounds {

// How long a row without a cancel may run on the sanitizer build.
constexpr int kRowSeconds = 90;
// When the cancel of the second run is sent at the latest (a page of the first run that
// took less gets it halfway), and how long after it the page may still take to end (a
// hang bound for a loaded sanitizer build, not a measure of speed).
constexpr int kCancelAfterMs = 1500;
constexpr int kCancelEndsSeconds = 20;
// What a row may take beyond the process it starts in: the job's pipes and buffers, and
// the page (the backend holds it whole, the pipes and the delivery buffer hold it again)
// a few times over; a lie that sizes an allocation by its own value costs more.
constexpr long kMemoryBaseKb = 512 * 1024;
constexpr long kPageCopies = 4;
// The options a table with memory checks gives the sanitizer (__asan_default_options):
// one allocation over 1 GB fails at once, freed blocks are kept little.
constexpr const char* kRowSanitizerOptions =
    "allocator_may_return_null=1:max_allocation_size_mb=1024:quarantine_size_mb=8";

// In the child: sends sane_cancel to the armed handle once the delay has passed, unless
// disarmed first. Disarm waits for a cancel under way, so that the handle outlives it.
class LateCancel {
public:
    explicit LateCancel(int afterMs) : afterMs_(afterMs) {}
    ~LateCancel() { Disarm(); }
    LateCancel(const LateCancel&) = delete;
    LateCancel& operator=(const LateCancel&) = delete;

    void Arm(SANE_Handle handle);
    void Disarm();
    // The bytes of the page the row asked for (its parameters): its memory allowance.
    void NotePageBytes(long long bytes) { pageBytes_ = bytes; }

    long long PageBytes() const { return pageBytes_; }
    // From the cancel to the disarm (the page's end), -1 when no cancel was sent.
    long long CancelToEndMs() const { return cancelToEndMs_; }
    // From the arm to the disarm (the page), -1 when never armed.
    long long PageMs() const { return pageMs_; }

private:
    const int afterMs_;  // < 0: never
    long long pageBytes_ = 0;
    long long cancelToEndMs_ = -1;
    long long pageMs_ = -1;
    bool timing_ = false;
    std::chrono::steady_clock::time_point armedAt_{};
    std::chrono::steady_clock::time_point sent_{};
    bool sentFlag_ = false;
    std::mutex mutex_;
    std::condition_variable disarmed_;
    bool armed_ = false;
    std::thread thread_;
};

struct RowEnd {
    bool ended = false;  // the child handed over its record and left nothing behind
    std::string how;     // otherwise: the hang, signal or exit, and the child's messages
    long grownKb = 0;    // peak resident memory over the child's start
    long long pageBytes = 0;        // of the page the row asked for
    long long cancelToEndMs = -1;   // from the cancel to the page's end
    long long pageMs = -1;          // from the arm to the page's end
    std::string failures;  // the expectations that failed in the child, one a line
    std::string record;    // the bytes the body handed over
};

// Runs body in a child, bounded by kRowSeconds. cancelAfterMs >= 0: a cancel is sent then
// (when the row is still armed), and the page must end within kCancelEndsSeconds of it.
RowEnd RunRow(const std::function<std::string(LateCancel&)>& body, int cancelAfterMs);

// The row ended within its bounds and under its memory allowance (gtest expectations).
void ExpectBounded(const RowEnd& end, const std::string& what);

// Runs the row plainly and once more with the cancel halfway through the plain run's page
// (kCancelAfterMs at most), checking both bounds; the plain run's end.
RowEnd RunRowTwice(const std::function<std::string(LateCancel&)>& body);

}  // namespace row_bounds
