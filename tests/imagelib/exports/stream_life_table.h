// The life of every stateful export's stream, one table: a job (the calls a caller
// makes, in order, from a library just opened) run as it is, then again with a moment
// landing in it — a call failing for memory at each of its allocations, the last
// TerminateLib and an InitializeLib between two calls, the job left part-way, every slot
// taken by left jobs, calls of other exports between its calls — and compared, call by call (codes, size and bytes), with the
// uninterrupted job in a library that never failed.
//
// Rows come from stream_life_rows_*.cpp: each registers its jobs with a
// StreamLifeRegistration at namespace scope.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// What one call answered, as its caller sees it; what it handed out is copied out.
struct StreamCall {
    int64_t msg = 0, status = 0;
    int64_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const StreamCall& o) const
    {
        return msg == o.msg && status == o.status && width == o.width && height == o.height && bytes == o.bytes;
    }
    bool operator!=(const StreamCall& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& os, const StreamCall& c);

// One run of a job: the caller's own records and buffers. A new run starts from the job's
// first call; two runs of one job may be open at once (the slots moment).
class StreamRun {
public:
    virtual ~StreamRun() = default;
    // The job's call i (0-based, in order); every block it hands out is copied
    // (CopiedOut) and released here.
    virtual StreamCall Call(int i) = 0;
    // The caller's documented way to drop the stream when it leaves the job part-way
    // (a release call); nothing for a stream that each call describes whole.
    virtual void Drop() {}
    // A fetch of what the library holds for the caller to collect, made by the table after
    // a call that begins a stream failed; nothing for a stream without such a fetch.
    virtual std::optional<StreamCall> Fetch() { return std::nullopt; }
};

// What a call after the last TerminateLib answers when the stream it continues was
// begun before it.
enum class AfterReset {
    kRefused,       // SS_ILLEGALDATA / ERR_STREAMENDED until a call that begins a stream
    kAsFreshFromNext,  // as a fresh library given the job from that call on
};

struct StreamJob {
    std::string name;  // the table's case name: letters, digits and '_'
    int calls = 0;
    std::function<std::unique_ptr<StreamRun>()> start;
    // True for a call that begins a new stream (the first strip of a page, a new job).
    std::function<bool(int i)> begins = [](int i) { return i == 0; };
    AfterReset afterReset = AfterReset::kRefused;
    // The slots a table of such streams holds; 0: the stream has none.
    int slots = 0;
    // At most this many allocation indexes of a call are failed (spread over the call's
    // allocations), to bound the time of calls on large pages.
    int failedIndexesPerCall = 24;
    // The calls a moment lands at (the call failed, or the one a moment comes after):
    // every call, or a sample of a job of many calls, to bound the table's time.
    std::function<bool(int i)> landsAt = [](int) { return true; };
    // An answer the export documents as a page delivered another way for lack of memory
    // (a fallback): not compared, and the run ends there.
    std::function<bool(const StreamCall&)> degraded;
    // The export whose stream this is; jobs of one export may share its state. Empty:
    // the export the name starts with.
    std::string family;
    // The answers the uninterrupted job must give, made another way (such as each of two
    // jobs it interleaves run alone); empty: the job is only compared with itself.
    std::function<std::vector<StreamCall>()> expected;
};

// The export a job's calls go through (StreamJob::family).
std::string StreamFamilyOf(const StreamJob& job);

// A call, or a short job, of one export made between two calls of another export's job:
// it runs from a new run of its own, and gives the answers it gives alone in a library
// just opened. Every registered export has one: its own registration, else its shortest
// registered job run whole.
struct StreamIntruder {
    std::string name, family;
    std::function<std::vector<StreamCall>()> run;
};

struct StreamIntruderRegistration {
    explicit StreamIntruderRegistration(std::function<std::vector<StreamIntruder>()> make);
};

// Every export's intruder, one per export.
const std::vector<StreamIntruder>& StreamIntruders();

// Registers jobs when the program starts.
struct StreamLifeRegistration {
    explicit StreamLifeRegistration(std::function<std::vector<StreamJob>()> make);
};

// The registered jobs, made once.
const std::vector<StreamJob>& StreamLifeJobs();

// A row's own work inside Call: in a program the library is linked into, the failing
// allocator takes the program's allocations for the library's, so none made while this
// lasts is numbered or failed.
class StreamRowWork {
public:
    StreamRowWork();
    ~StreamRowWork();
    StreamRowWork(const StreamRowWork&) = delete;
    StreamRowWork& operator=(const StreamRowWork&) = delete;
};

// The `size` bytes of a block a call handed out (none for no block), copied under a
// StreamRowWork: how every row copies an answer out.
std::vector<uint8_t> CopiedOut(const void* block, size_t size);

// The library brought back to a fresh start: every TerminateLib until closed, then one
// InitializeLib.
void OpenFreshLibrary();
