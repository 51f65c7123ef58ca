// Ctrl-C as scanimage takes it: SIGINT to the front end, whose handler calls sane_cancel,
// at every moment of every job shape. The moments are the front end's own code (before
// the job's first start, between two reads of a page, between pages, after the job's last
// page) and the inside of each call on the handle (sane_start, sane_read, an option call,
// sane_close, sane_exit) at the first take of every lock the call takes and at its
// allocations, where the signal probe raises it. Each case ends within a bound; the handler
// runs on the front end's thread, takes no lock, makes no allocation, joins no thread and
// keeps errno (the probe ends the program otherwise); a scan call the signal met answers
// SANE_STATUS_CANCELLED; a cancel outside a scan call ends the job, so that the next start
// begins a new one; and that job scans a whole page byte-equal to the first page of the
// first job on the handle. Every thread started in the case begins its run with SIGINT
// blocked; a job's threads are all joined once the call after its cancel returns, and the
// scanner's once it is closed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backend/backend_records.h"
#include "backend/sane/sane_entry_points.h"
#include "backend/sane/status_mapping.h"
#include "tests/backend/cancel_job_shapes.h"
#include "tests/backend/emulated_backend.h"
#include "tests/backend/scan_settings.h"
#include "tests/backend/signal_probe.h"
#include "tests/backend/started_threads.h"

namespace {

using cancel_shapes::JobShape;

constexpr int kErrnoMark = 7919;
constexpr int kSheets = 60;
// A small page: the table's time goes into the calls, not the pages.
constexpr double kWidthMm = 30, kLengthMm = 20;
// A bound against a hang, not a measure of speed.
constexpr auto kBound = std::chrono::minutes(3);

std::atomic<SANE_Handle> g_handle{nullptr};
std::atomic<pid_t> g_frontEnd{0};
std::atomic<pid_t> g_handledOn{0};
std::atomic<bool> g_errnoKept{true};

pid_t OwnId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

void OnInterrupt(int)
{
    const signal_probe::InHandler inHandler;
    const int saved = errno;
    const pid_t self = OwnId();
    // Where scanimage's handler would run it; on any other thread the test fails instead
    // of letting it break the job under that thread.
    if (self == g_frontEnd) {
        errno = kErrnoMark;
        sane_pelvox_adv_cancel(g_handle);
        if (errno != kErrnoMark)
            g_errnoKept = false;
    }
    g_handledOn = self;
    errno = saved;
}

// Whether the thread blocks SIGINT (its SigBlk line).
bool BlocksInterrupt(int id)
{
    std::ifstream status("/proc/self/task/" + std::to_string(id) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigBlk:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
    return true;  // the thread has ended
}

void BlockInterrupt(bool block)
{
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(block ? SIG_BLOCK : SIG_UNBLOCK, &interrupt, nullptr);
}

// The moments: the front end's own code, and the inside of each call on the handle.
enum class Moment {
    kBeforeStart,
    kMidPage,
    kBetweenPages,
    kAfterLastPage,
    kAfterAFault,
    kInStart,
    kInRead,
    kInOptionCall,
    kInClose,
    kInExit,
};

const char* const kMomentNames[] = {"before the start", "mid-page",      "between pages",    "after the last page",
                                    "after a fault",    "in sane_start", "in sane_read",     "in an option call",
                                    "in sane_close",    "in sane_exit"};

// The front end's own moments, in the order one case runs them (the fault last: it needs a
// scanner of its own).
const Moment kFrontEndMoments[] = {Moment::kBeforeStart, Moment::kMidPage, Moment::kBetweenPages,
                                   Moment::kAfterLastPage, Moment::kAfterAFault};

// Where the signal lands: in the front end's own code (sent to the process), or inside a
// call while the front end's thread holds a lock or is inside an allocation.
enum class Where { kFrontEndCode, kHoldingALock, kInAllocation };

const char* const kWhereNames[] = {"front_end_code", "holding_a_lock", "in_allocation"};

// The points inside each call, and how the shapes share them. A call's points are the
// first take of each lock it takes (its k-th distinct lock), and of its allocations the
// first ones and then every power of two. Shape i meets every stride-th point of a call
// from i mod stride, so that every point of a call is met on several shapes of different
// roads and every shape meets every call at a few points. sane_read and the option call
// allocate nothing; sane_exit begins with the close.
struct CallPoints {
    Moment moment;
    Where where;
    int stride;
};

const CallPoints kCallPoints[] = {
    {Moment::kInStart, Where::kHoldingALock, 4},   {Moment::kInRead, Where::kHoldingALock, 1},
    {Moment::kInOptionCall, Where::kHoldingALock, 1}, {Moment::kInClose, Where::kHoldingALock, 6},
    {Moment::kInExit, Where::kHoldingALock, 9},    {Moment::kInStart, Where::kInAllocation, 4},
    {Moment::kInClose, Where::kInAllocation, 2},   {Moment::kInExit, Where::kInAllocation, 4},
};

// The ordinal of a call's j-th point among its locks or allocations.
int PointOrdinal(Where where, int j)
{
    return where == Where::kInAllocation && j > 2 ? 1 << (j - 1) : j;
}

struct Case {
    const JobShape* shape;
    int shapeIndex;
    Where where;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.shape->name << "_" << kWhereNames[static_cast<int>(c.where)];
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    const auto& shapes = cancel_shapes::kJobShapes;
    for (size_t i = 0; i < shapes.size(); ++i)
        for (Where where : {Where::kFrontEndCode, Where::kHoldingALock, Where::kInAllocation})
            cases.push_back({&shapes[i], static_cast<int>(i), where});
    return cases;
}

// Ends the program when a case outlives the bound: a hang inside a signal handler cannot be
// left to the test's own time-out, which would say nothing of where it hung.
class Watchdog {
public:
    explicit Watchdog(std::string name)
    {
        // Started with SIGINT blocked: until a thread that blocks it itself has run, a
        // Ctrl-C may land there.
        BlockInterrupt(true);
        thread_ = std::thread([this, name = std::move(name)] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!done_.wait_for(lock, kBound, [this] { return finished_; })) {
                std::fprintf(stderr, "%s did not end within the bound\n", name.c_str());
                std::abort();
            }
        });
        BlockInterrupt(false);
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

class CtrlC : public EmulatedBackend, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        // A sanitizer runtime may start a thread of its own with the process's first one.
        std::thread([] {}).join();
        frontEndThreads_ = cancel_shapes::ThreadIds();
        std::ostringstream name;
        PrintTo(GetParam(), &name);
        started_ = started_threads::Mark();
        watchdog_ = std::make_unique<Watchdog>(name.str());
        scannerStarted_ = started_threads::Mark();
        EmulatedBackend::SetUp();
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &saved_);
        g_frontEnd = OwnId();
    }

    void TearDown() override
    {
        signal_probe::Disarm();
        BlockInterrupt(false);
        sigaction(SIGINT, &saved_, nullptr);
        g_handle = nullptr;
        EmulatedBackend::TearDown();
        // Checked on the record of each thread's start, not on the threads there are now:
        // a thread that blocks SIGINT only once it runs may be seen after it did.
        EXPECT_EQ(started_threads::BeganTakingInterrupt(started_), "") << "threads began their run taking SIGINT";
        watchdog_.reset();
    }

    const JobShape& Shape() const { return *GetParam().shape; }
    int PagesOfASheet() const { return cancel_shapes::Duplex(Shape()) ? 2 : 1; }

    // Opens the scanner with the case's settings.
    void Open(const std::string& extraProfile = "")
    {
        ASSERT_EQ(OpenFirst(cancel_shapes::Profile(Shape(), kSheets) + extraProfile), SANE_STATUS_GOOD);
        g_handle = handle_;
        openStarted_ = started_threads::Mark();
        SetScanSettings(handle_, Shape().mode, Shape().source, Shape().dpi, kWidthMm, kLengthMm);
    }

    // Ends the job as a front end does, and waits for its end through the next call: the
    // points of the next call are then its own, and the job's threads are all joined.
    void EndJob()
    {
        sane_pelvox_adv_cancel(handle_);
        EXPECT_EQ(sane_pelvox_adv_get_parameters(handle_, nullptr), SANE_STATUS_GOOD);
        EXPECT_EQ(started_threads::NotJoined(openStarted_), "") << "threads of the ended job are left";
    }

    // Starts a page and reads it to its end; the status that ended it (EOF for a whole page).
    SANE_Status ScanPage(std::vector<SANE_Byte>* page)
    {
        page->clear();
        const SANE_Status st = sane_pelvox_adv_start(handle_);
        return st == SANE_STATUS_GOOD ? ReadPage(page) : st;
    }

    SANE_Status ReadSome()
    {
        SANE_Byte buffer[2048];
        SANE_Int length = 0;
        return sane_pelvox_adv_read(handle_, buffer, sizeof buffer, &length);
    }

    // A new job: its first page is whole and the reference's equal.
    void ExpectANewJobScansAWholePage()
    {
        std::vector<SANE_Byte> page;
        ASSERT_EQ(ScanPage(&page), SANE_STATUS_EOF) << "the new job after the signal";
        EXPECT_TRUE(page == reference_) << "the new job's first page, of " << page.size() << " bytes";
    }

    void ExpectHandledHere()
    {
        const pid_t handledOn = g_handledOn;
        EXPECT_EQ(handledOn, OwnId()) << "SIGINT ran the front end's handler on "
                                      << (handledOn ? started_threads::Describe(handledOn) : "no thread");
        EXPECT_TRUE(g_errnoKept.load()) << "sane_cancel changed errno";
    }

    // SIGINT to the process from the front end's own code, once every thread the scanner
    // started is seen to block it: the front end's thread takes it.
    void Interrupt()
    {
        BlockInterrupt(true);
        for (int id : cancel_shapes::ThreadIds())
            if (id != OwnId() && std::find(frontEndThreads_.begin(), frontEndThreads_.end(), id) == frontEndThreads_.end()) {
                EXPECT_TRUE(BlocksInterrupt(id)) << started_threads::Describe(id) << " takes SIGINT";
            }
        g_handledOn = 0;
        kill(getpid(), SIGINT);
        BlockInterrupt(false);
        for (int i = 0; i < 5000 && g_handledOn == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ExpectHandledHere();
    }

    // The signal at point k of the call; false when the call reached no k-th point.
    template <typename Call>
    bool RaisedInside(int k, Call call)
    {
        g_handledOn = 0;
        const bool lock = GetParam().where == Where::kHoldingALock;
        signal_probe::Arm(lock ? signal_probe::Point::kLock : signal_probe::Point::kAllocation, k);
        call();
        const bool raised = signal_probe::Disarm();
        if (raised)
            ExpectHandledHere();
        return raised;
    }

    void RunFrontEndMoment(Moment moment);
    bool RunPoint(Moment moment, int k);

    std::vector<int> frontEndThreads_;
    std::unique_ptr<Watchdog> watchdog_;
    // The threads started after them: the case's, of those the scanner's, and of those the
    // jobs' (the open's own, the cancel relay, are started before).
    uint64_t started_ = 0;
    uint64_t scannerStarted_ = 0;
    uint64_t openStarted_ = 0;
    std::vector<SANE_Byte> reference_;
    struct sigaction saved_ {};
};

// Each moment begins and ends with no job running.
void CtrlC::RunFrontEndMoment(Moment moment)
{
    std::vector<SANE_Byte> page;
    switch (moment) {
    case Moment::kBeforeStart:
        Interrupt();
        break;
    case Moment::kMidPage:
        ASSERT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_GOOD);
        ASSERT_EQ(ReadSome(), SANE_STATUS_GOOD);
        Interrupt();
        EXPECT_EQ(ReadSome(), SANE_STATUS_CANCELLED) << "the read after the signal";
        break;
    case Moment::kBetweenPages:
        ASSERT_EQ(ScanPage(&page), SANE_STATUS_EOF);
        Interrupt();
        break;
    case Moment::kAfterLastPage:
        // A job of one sheet: its start after the sheet answers that no page is left.
        SetString(OPT_CACHE_MODE, "None");
        SetWord(OPT_CACHE_MODE_SETTING_2, PagesOfASheet());
        for (int i = 0; i < PagesOfASheet(); ++i)
            ASSERT_EQ(ScanPage(&page), SANE_STATUS_EOF);
        ASSERT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_NO_DOCS) << "the job's pages are all read";
        Interrupt();
        break;
    case Moment::kAfterAFault: {
        sane_pelvox_adv_close(handle_);
        handle_ = nullptr;
        Open("fault jam sheet=2 side=front offset=2000\n");
        // Pages until the jam on the second sheet ends the job.
        SANE_Status st = SANE_STATUS_EOF;
        for (int i = 0; i <= 2 * PagesOfASheet() && st == SANE_STATUS_EOF; ++i)
            st = ScanPage(&page);
        EXPECT_EQ(st, SANE_STATUS_JAMMED) << get_error_string(st);
        Interrupt();
        break;
    }
    default:
        FAIL() << "not a moment of the front end's own code";
    }
    // The job has ended: the next start begins a new one.
    ExpectANewJobScansAWholePage();
    EndJob();
}

// Each point begins and ends with no job running; after a point in sane_close or sane_exit
// the scanner is open again.
bool CtrlC::RunPoint(Moment moment, int k)
{
    std::vector<SANE_Byte> page;
    SANE_Status st = SANE_STATUS_GOOD;
    bool raised = false;
    switch (moment) {
    case Moment::kInStart:
        raised = RaisedInside(k, [&] { st = sane_pelvox_adv_start(handle_); });
        if (raised) {
            EXPECT_EQ(st, SANE_STATUS_CANCELLED) << get_error_string(st);
        } else {
            EXPECT_EQ(ReadPage(&page), SANE_STATUS_EOF);
            EndJob();
        }
        break;
    case Moment::kInRead:
        EXPECT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_GOOD);
        raised = RaisedInside(k, [&] { st = ReadSome(); });
        EXPECT_EQ(st, raised ? SANE_STATUS_CANCELLED : SANE_STATUS_GOOD) << get_error_string(st);
        if (!raised)
            EndJob();
        break;
    case Moment::kInOptionCall: {
        // Between pages, the job still running.
        EXPECT_EQ(ScanPage(&page), SANE_STATUS_EOF);
        SANE_Word dpi = 0;
        raised = RaisedInside(k, [&] {
            sane_pelvox_adv_control_option(handle_, OPT_RESOLUTION, SANE_ACTION_GET_VALUE, &dpi, nullptr);
        });
        if (!raised)
            EndJob();
        break;
    }
    case Moment::kInClose:
    case Moment::kInExit: {
        // A live job, its second page half read; the close or exit then opens again.
        ExpectANewJobScansAWholePage();
        EXPECT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_GOOD);
        EXPECT_EQ(ReadSome(), SANE_STATUS_GOOD);
        const bool exit = moment == Moment::kInExit;
        raised = RaisedInside(k, [&] {
            if (exit)
                sane_pelvox_adv_exit();
            else
                sane_pelvox_adv_close(handle_);
        });
        handle_ = nullptr;
        if (exit) {
            EXPECT_EQ(sane_pelvox_adv_init(nullptr, nullptr), SANE_STATUS_GOOD);
        }
        Open();
        return raised;
    }
    default:
        ADD_FAILURE() << "not a moment inside a call";
    }
    ExpectANewJobScansAWholePage();
    EndJob();
    return raised;
}

TEST_P(CtrlC, EndsWithinABoundAndANewJobScansWholePages)
{
    const Case& c = GetParam();
    if (c.where == Where::kInAllocation && !signal_probe::AllocationsSeen())
        GTEST_SKIP() << "allocations are seen through the allocator hooks of a sanitizer build";
    Open();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(ScanPage(&reference_), SANE_STATUS_EOF) << "the reference page";
    EndJob();

    if (c.where == Where::kFrontEndCode) {
        for (Moment moment : kFrontEndMoments) {
            SCOPED_TRACE(kMomentNames[static_cast<int>(moment)]);
            RunFrontEndMoment(moment);
            if (HasFatalFailure())
                return;
        }
    }
    for (const CallPoints& call : kCallPoints) {
        if (call.where != c.where)
            continue;
        SCOPED_TRACE(kMomentNames[static_cast<int>(call.moment)]);
        for (int j = c.shapeIndex % call.stride; !HasFatalFailure(); j += call.stride) {
            const int k = PointOrdinal(c.where, j);
            SCOPED_TRACE("point " + std::to_string(k));
            if (!RunPoint(call.moment, k))
                break;
        }
    }
    ExpectANewJobScansAWholePage();
    sane_pelvox_adv_close(handle_);
    handle_ = nullptr;
    // Joined, not gone from the process's list: a joined thread may still be on its way out
    // of the kernel.
    EXPECT_EQ(started_threads::NotJoined(scannerStarted_), "") << "threads of the jobs are left";
}

INSTANTIATE_TEST_SUITE_P(Jobs, CtrlC, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

}  // namespace
