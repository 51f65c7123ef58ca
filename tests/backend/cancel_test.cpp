// sane_cancel from a second thread while the first scans, and from a Ctrl-C handler as
// scanimage installs it, through the SANE entry points of the backend with the real driver
// library on the emulated scanner: every scan call ends, the stop leaves no thread of the
// job behind, and the next start scans a new job.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backend/backend_globals.h"
#include "backend/binding/library_binding.h"
#include "backend/sane/sane_entry_points.h"
#include "backend/sane/status_mapping.h"
#include "tests/backend/emulated_backend.h"
#include "tests/backend/scan_settings.h"

namespace {

// The process's threads by kernel id.
std::set<pid_t> ThreadIds()
{
    std::set<pid_t> ids;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ids.insert(static_cast<pid_t>(std::atoi(e->d_name)));
        closedir(d);
    }
    return ids;
}

int ThreadCount()
{
    return static_cast<int>(ThreadIds().size());
}

class CancelFromAnotherThread : public EmulatedBackend {
protected:
    void SetUp() override
    {
        EmulatedBackend::SetUp();
        if (HasFatalFailure())
            return;
        // Each image read takes 20 ms, so that a page is long enough to be cancelled in.
        ASSERT_EQ(OpenFirst("device serial=PVXCANCEL bus=1 address=5 delay_us=20000\n"
                            "sheets count=400 sides=duplex front=pattern rear=pattern\n"),
                  SANE_STATUS_GOOD);
        h_ = handle_;
        SetScanSettings(h_, "Gray", "ADF Duplex", 200, 50, 40);
        SANE_Parameters p{};
        ASSERT_EQ(sane_pelvox_adv_get_parameters(h_, &p), SANE_STATUS_GOOD);
        pageBytes_ = size_t(p.bytes_per_line) * p.lines;
    }

    // Reads a page to its end; the bytes read and how the reading ended.
    SANE_Status ReadPage(size_t* bytes)
    {
        std::vector<SANE_Byte> buffer(4096);
        *bytes = 0;
        for (;;) {
            SANE_Int length = 0;
            const SANE_Status st =
                sane_pelvox_adv_read(h_, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
            if (st != SANE_STATUS_GOOD)
                return st;
            *bytes += static_cast<size_t>(length);
        }
    }

    SANE_Handle h_ = nullptr;  // the open scanner (handle_), closed by the fixture
    size_t pageBytes_ = 0;
};

// A cancel at a random moment of a batch ends the start or read it lands in with
// SANE_STATUS_CANCELLED (one that lands between two calls stops the job itself, and
// the next call finds it ended); every page read before it is whole, and once the job
// is stopped no thread of it is left.
TEST_F(CancelFromAnotherThread, EndsTheScanCallItLandsIn)
{
    const int threadsOpen = ThreadCount();
    std::mt19937 random(20261213);
    int cancelledCalls = 0;
    for (int run = 0; run < 25; ++run) {
        SCOPED_TRACE(run);
        const auto delay = std::chrono::milliseconds(random() % 400);
        std::atomic<bool> cancelReturned{false};
        std::thread canceller([this, delay, &cancelReturned] {
            std::this_thread::sleep_for(delay);
            sane_pelvox_adv_cancel(h_);
            cancelReturned = true;
        });
        SANE_Status ended = SANE_STATUS_GOOD;
        while (ended == SANE_STATUS_GOOD && !cancelReturned) {
            ended = sane_pelvox_adv_start(h_);
            if (ended != SANE_STATUS_GOOD)
                break;
            size_t bytes = 0;
            ended = ReadPage(&bytes);
            if (ended == SANE_STATUS_EOF) {
                EXPECT_EQ(bytes, pageBytes_);
                ended = SANE_STATUS_GOOD;
            }
        }
        canceller.join();
        cancelledCalls += ended == SANE_STATUS_CANCELLED;
        EXPECT_TRUE(ended == SANE_STATUS_CANCELLED || ended == SANE_STATUS_GOOD) << get_error_string(ended);
        sane_pelvox_adv_cancel(h_);
        EXPECT_EQ(ThreadCount(), threadsOpen);
    }
    EXPECT_GT(cancelledCalls, 0);

    ASSERT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_GOOD) << "a new job after the cancels";
    size_t bytes = 0;
    EXPECT_EQ(ReadPage(&bytes), SANE_STATUS_EOF);
    EXPECT_EQ(bytes, pageBytes_);
    sane_pelvox_adv_cancel(h_);
    EXPECT_EQ(ThreadCount(), threadsOpen);
}

// Ctrl-C as scanimage takes it: SIGINT to the process, whose handler calls sane_cancel.
// The handler must run on a thread of the front end, never on one the backend or driver
// started: sane_cancel there would end the job that thread belongs to, and a thread cannot
// join itself, so it would be left unjoined.
namespace interrupt {

std::atomic<SANE_Handle> g_handle{nullptr};
std::atomic<pid_t> g_frontEnd{0};
std::atomic<pid_t> g_handledOn{0};

pid_t OwnId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

void OnInterrupt(int)
{
    const int savedErrno = errno;
    const pid_t self = OwnId();
    // Where scanimage's handler would run it; on any other thread the test fails instead
    // of letting it break the job under that thread.
    if (self == g_frontEnd)
        sane_pelvox_adv_cancel(g_handle);
    g_handledOn = self;
    errno = savedErrno;
}

// Whether the thread blocks SIGINT (its SigBlk line).
bool BlocksInterrupt(pid_t id)
{
    std::ifstream status("/proc/self/task/" + std::to_string(id) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigBlk:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
    return true;  // the thread has ended
}

enum class Moment { kWhileTheJobStarts, kMidPage, kBetweenPages, kAfterAFault };
enum class Ending { kCancelThenClose, kCancelThenExit };

struct JobShape {
    const char* name;
    const char* device;  // the profile's device line, after its serial
    const char* source;
    const char* mode;
    int dpi;  // 150 brings in the image-process thread
};

const JobShape kShapes[] = {
    {"simplex", "", "ADF Front", "Gray", 200},
    {"simplex_scaled", "", "ADF Front", "Gray", 150},
    {"duplex0", "duplex_mode=0", "ADF Duplex", "Gray", 200},
    {"duplex1", "duplex_mode=1", "ADF Duplex", "Gray", 200},
    {"duplex2", "duplex_mode=2", "ADF Duplex", "Color", 200},
    {"duplex3", "duplex_mode=3", "ADF Duplex", "Gray", 200},
    {"duplex3_scaled", "duplex_mode=3", "ADF Duplex", "Gray", 150},
    {"duplex4", "duplex_mode=4", "ADF Duplex", "Gray", 200},
    {"duplex5", "duplex_mode=5", "ADF Duplex", "Gray", 200},
    {"duplex6", "duplex_mode=6", "ADF Duplex", "Gray", 200},
    {"duplex6_scaled", "duplex_mode=6", "ADF Duplex", "Gray", 150},
    {"duplex7", "duplex_mode=7", "ADF Duplex", "Gray", 200},
    {"duplex7_scaled", "duplex_mode=7", "ADF Duplex", "Lineart", 150},
    {"jpeg_duplex7", "jpeg=jfif", "ADF Duplex", "Gray", 200},
    {"jpeg_duplex7_scaled", "jpeg=jfif", "ADF Duplex", "Color", 150},
};

struct Case {
    JobShape shape;
    Moment moment;
    Ending ending;
};

void PrintTo(const Case& c, std::ostream* os)
{
    static const char* const kMoments[] = {"while_the_job_starts", "mid_page", "between_pages", "after_a_fault"};
    *os << c.shape.name << "_" << kMoments[static_cast<int>(c.moment)] << "_"
        << (c.ending == Ending::kCancelThenClose ? "close" : "exit");
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const JobShape& shape : kShapes)
        for (Moment moment : {Moment::kWhileTheJobStarts, Moment::kMidPage, Moment::kBetweenPages, Moment::kAfterAFault})
            for (Ending ending : {Ending::kCancelThenClose, Ending::kCancelThenExit})
                cases.push_back({shape, moment, ending});
    return cases;
}

class CtrlC : public EmulatedBackend, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        // A sanitizer runtime may start a thread of its own with the process's first one.
        std::thread([] {}).join();
        EmulatedBackend::SetUp();
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &saved_);
        g_frontEnd = OwnId();
        g_handledOn = 0;
    }

    void TearDown() override
    {
        BlockInterrupt(false);
        sigaction(SIGINT, &saved_, nullptr);
        g_handle = nullptr;
        EmulatedBackend::TearDown();
    }

    // The front end's thread lets SIGINT in only once it is ready for it; until then only
    // a thread that does not block it could take it. The scan calls run with it let in, as
    // in scanimage, so the threads they start take their own mask, not this one.
    static void BlockInterrupt(bool block)
    {
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        pthread_sigmask(block ? SIG_BLOCK : SIG_UNBLOCK, &interrupt, nullptr);
    }

    // Every thread that came with the open scanner blocks SIGINT; then SIGINT to the
    // process, from a thread that blocks it.
    void Interrupt(const std::set<pid_t>& before)
    {
        BlockInterrupt(true);
        for (pid_t id : ThreadIds()) {
            if (!before.count(id) && id != OwnId()) {
                EXPECT_TRUE(BlocksInterrupt(id)) << "thread " << id << " of the scanner takes SIGINT";
            }
        }
        kill(getpid(), SIGINT);
    }

    SANE_Status ReadSome(size_t blocks)
    {
        SANE_Byte buffer[2048];
        for (size_t i = 0; i < blocks; ++i) {
            SANE_Int length = 0;
            const SANE_Status st = sane_pelvox_adv_read(handle_, buffer, sizeof buffer, &length);
            if (st != SANE_STATUS_GOOD)
                return st;
        }
        return SANE_STATUS_GOOD;
    }

    struct sigaction saved_ {};
};

TEST_P(CtrlC, IsTakenByTheFrontEndAndTheJobsThreadsAreAllJoined)
{
    const Case& c = GetParam();
    const std::set<pid_t> before = ThreadIds();
    std::string profile = std::string("device serial=PVXCTRLC bus=1 address=5 ") + c.shape.device +
                          "\nsheets count=4 sides=duplex front=pattern rear=pattern\n";
    if (c.moment == Moment::kAfterAFault)
        profile += "fault jam sheet=2 side=front offset=2000\n";
    ASSERT_EQ(OpenFirst(profile), SANE_STATUS_GOOD);
    g_handle = handle_;
    SetScanSettings(handle_, c.shape.mode, c.shape.source, c.shape.dpi, 50, 40);

    switch (c.moment) {
    case Moment::kWhileTheJobStarts: {
        // Sent from another thread once the job's threads run; this one may take it inside
        // sane_start.
        const size_t opened = ThreadIds().size();
        BlockInterrupt(true);
        std::thread sender([&] {
            for (int i = 0; i < 2000 && ThreadIds().size() <= opened + 1; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Interrupt(before);
        });
        BlockInterrupt(false);
        const SANE_Status st = sane_pelvox_adv_start(handle_);
        sender.join();
        EXPECT_TRUE(st == SANE_STATUS_GOOD || st == SANE_STATUS_CANCELLED) << get_error_string(st);
        break;
    }
    case Moment::kMidPage:
        ASSERT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_GOOD);
        ASSERT_EQ(ReadSome(3), SANE_STATUS_GOOD);
        Interrupt(before);
        break;
    case Moment::kBetweenPages:
        ASSERT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_GOOD);
        ASSERT_EQ(ReadSome(100000), SANE_STATUS_EOF);
        Interrupt(before);
        break;
    case Moment::kAfterAFault: {
        SANE_Status st = SANE_STATUS_GOOD;
        for (int page = 0; page < 8 && st == SANE_STATUS_GOOD; ++page) {
            st = sane_pelvox_adv_start(handle_);
            if (st == SANE_STATUS_GOOD)
                st = ReadSome(100000) == SANE_STATUS_EOF ? SANE_STATUS_GOOD : SANE_STATUS_IO_ERROR;
        }
        EXPECT_EQ(st, SANE_STATUS_JAMMED) << get_error_string(st);
        Interrupt(before);
        break;
    }
    }
    // A thread that does not block SIGINT has taken it by now; else this one takes it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    BlockInterrupt(false);
    for (int i = 0; i < 5000 && g_handledOn == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(g_handledOn.load(), OwnId()) << "SIGINT ran the front end's handler on a thread of the scanner";

    // What scanimage does after the signal: a read that finds the scan cancelled, its own
    // cancel, and the close (or the exit with the scanner open).
    SANE_Byte byte = 0;
    SANE_Int length = 0;
    EXPECT_NE(sane_pelvox_adv_read(handle_, &byte, 1, &length), SANE_STATUS_GOOD);
    sane_pelvox_adv_cancel(handle_);
    g_handle = nullptr;
    if (c.ending == Ending::kCancelThenClose)
        sane_pelvox_adv_close(handle_);
    else
        sane_pelvox_adv_exit();
    handle_ = nullptr;
    EXPECT_EQ(ThreadIds(), before) << "threads of the job are left";
}

INSTANTIATE_TEST_SUITE_P(Jobs, CtrlC, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

}  // namespace interrupt

}  // namespace
