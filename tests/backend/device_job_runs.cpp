// The child job runner (see device_job_runs.h).
#include "tests/backend/device_job_runs.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "backend/backend_records.h"
#include "backend/binding/library_binding.h"
#include "backend/sane/sane_entry_points.h"
#include "backend/sane/status_mapping.h"
#include "tests/backend/row_bounds.h"
#include "tests/emulator/emulator_control.h"

namespace jobrun {
namespace {

// A value of /proc/self/status in bytes ("VmRSS", "VmHWM").
uint64_t MemoryValue(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon must follow the key directly, so a longer key with the same beginning does not
    // match. The file gives kB: "VmRSS: 2048 kB" becomes 2097152.
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(key), key) == 0 && line[std::strlen(key)] == ':')
            return std::strtoull(line.c_str() + std::strlen(key) + 1, nullptr, 10) * 1024;
    return 0;
}

void Put(std::string* out, const void* p, size_t n) { out->append(static_cast<const char*>(p), n); }

// Copies the raw bytes, so T must be trivially copyable. Writer and reader are the same program on
// both sides of a fork, so layout and byte order agree.
template <typename T>
void PutValue(std::string* out, const T& v)
{
    Put(out, &v, sizeof v);
}

template <typename T>
bool Take(const std::string& in, size_t* at, T* v)
{
    // The subtraction cannot wrap, because *at moves forward only after a check that the bytes are
    // there.
    if (in.size() - *at < sizeof(T)) return false;
    // Values in the record are not aligned, so they are copied out and not read through a cast
    // pointer.
    std::memcpy(static_cast<void*>(v), in.data() + *at, sizeof(T));
    *at += sizeof(T);
    return true;
}

SANE_Status SetString(SANE_Handle h, int option, const char* text)
{
    // SANE lets a backend change the value it is given, so it gets a writable copy. The zero fill
    // keeps the text terminated, and anything past 63 characters is cut.
    char value[64] = {};
    std::strncpy(value, text, sizeof value - 1);
    return sane_pelvox_adv_control_option(h, option, SANE_ACTION_SET_VALUE, value, nullptr);
}

SANE_Status SetWord(SANE_Handle h, int option, SANE_Word word)
{
    return sane_pelvox_adv_control_option(h, option, SANE_ACTION_SET_VALUE, &word, nullptr);
}

// The step of the child that failed, or "" with the outcome's pages.
std::string Scan(const Job& job, Outcome* out)
{
    if (!pelvox::emulator_control::LoadProfile(job.profile)) return "the emulator refused the profile";
    const SANE_Device** list = nullptr;
    if (sane_pelvox_adv_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list || !list[0])
        return "no scanner listed";
    SANE_Handle h = nullptr;
    if (const SANE_Status st = sane_pelvox_adv_open(list[0]->name, &h); st != SANE_STATUS_GOOD)
        return std::string("open: ") + get_error_string(st);
    row_bounds::LateCancel cancel(job.cancelAfterMs);
    cancel.Arm(h);
    std::string why;
    // The first refusal ends the chain and names the option. A value that the backend only rounds
    // still counts as accepted, because no info word is asked for.
    if (SetString(h, OPT_MODE, job.mode) != SANE_STATUS_GOOD) why = "mode";
    else if (SetString(h, OPT_SOURCE, job.source) != SANE_STATUS_GOOD) why = "source";
    else if (SetWord(h, OPT_RESOLUTION, job.dpi) != SANE_STATUS_GOOD) why = "resolution";
    else if (SetWord(h, OPT_BR_X, SANE_FIX(job.widthMm)) != SANE_STATUS_GOOD) why = "width";
    else if (SetWord(h, OPT_BR_Y, SANE_FIX(job.lengthMm)) != SANE_STATUS_GOOD) why = "length";
    if (!why.empty()) {
        // The handle is about to be closed, so the cancel is disarmed first here and at the normal
        // end.
        cancel.Disarm();
        sane_pelvox_adv_close(h);
        return "the option " + why + " was refused";
    }
    // After the loop out->end says why the job stopped: a start that failed, such as an empty
    // feeder, a page that ended in an error, or EOF when pagesAtMost was reached.
    for (int i = 0; i < job.pagesAtMost; ++i) {
        out->end = sane_pelvox_adv_start(h);
        if (out->end != SANE_STATUS_GOOD) break;
        Page page;
        // If the parameters cannot be read, the loop below never runs and the page is kept with no
        // bytes and that status.
        page.end = sane_pelvox_adv_get_parameters(h, &page.p);
        SANE_Byte buffer[32768];
        while (page.end == SANE_STATUS_GOOD) {
            SANE_Int length = 0;
            page.end = sane_pelvox_adv_read(h, buffer, sizeof buffer, &length);
            if (page.end == SANE_STATUS_GOOD) page.bytes.insert(page.bytes.end(), buffer, buffer + length);
        }
        out->pages.push_back(std::move(page));
        out->end = out->pages.back().end;
        if (out->end != SANE_STATUS_EOF) break;
    }
    cancel.Disarm();
    sane_pelvox_adv_cancel(h);
    sane_pelvox_adv_close(h);
    return "";
}

// The order here is the format, and FromBytes must read the same fields in the same order. Text
// and page data come after their length.
std::string Bytes(const Outcome& o)
{
    std::string out;
    PutValue(&out, o.end);
    PutValue(&out, o.peakGrowth);
    PutValue(&out, uint32_t(o.failure.size()));
    Put(&out, o.failure.data(), o.failure.size());
    PutValue(&out, uint32_t(o.pages.size()));
    for (const Page& page : o.pages) {
        PutValue(&out, page.p);
        PutValue(&out, page.end);
        PutValue(&out, uint64_t(page.bytes.size()));
        Put(&out, page.bytes.data(), page.bytes.size());
    }
    return out;
}

bool FromBytes(const std::string& in, Outcome* o)
{
    size_t at = 0;
    uint32_t count = 0;
    if (!Take(in, &at, &o->end) || !Take(in, &at, &o->peakGrowth) || !Take(in, &at, &count) ||
        in.size() - at < count)
        return false;
    o->failure.assign(in, at, count);
    at += count;
    if (!Take(in, &at, &count)) return false;
    // The count is not used to reserve memory, so a wrong one simply fails at the first page that
    // is not there.
    for (uint32_t i = 0; i < count; ++i) {
        Page page;
        uint64_t size = 0;
        if (!Take(in, &at, &page.p) || !Take(in, &at, &page.end) || !Take(in, &at, &size) || in.size() - at < size)
            return false;
        page.bytes.assign(in.begin() + long(at), in.begin() + long(at + size));
        at += size;
        o->pages.push_back(std::move(page));
    }
    // Leftover bytes also make the record invalid. After a false result *o may be partly filled.
    return at == in.size();
}

// The child's record through a pipe; the parent kills a child that has not closed it
// within the bound. No leak check in the child: a row is judged by its pages and its peak.
std::string RunChild(const std::function<std::string()>& body, int boundSeconds, std::string* failure)
{
    int fds[2];
    if (pipe(fds) != 0) {
        *failure = "no pipe";
        return "";
    }
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string bytes = body();
        // A write to a pipe may take only part of the bytes, so it is repeated from where it
        // stopped.
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) _exit(4);
            done += size_t(n);
        }
        // _exit skips the exit handlers and static destructors copied from the parent, among them
        // those of the test program.
        _exit(0);
    }
    // While the parent holds a write end open, read never reports the end of the record.
    close(fds[1]);
    std::string record;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // The short wait lets the deadline be checked about five times a second. Reading while the
        // child runs is needed too, since a record larger than the pipe would block the child's
        // write.
        if (poll(&p, 1, 200) <= 0) continue;
        char buffer[65536];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) record.append(buffer, size_t(n));
        else ended = true;
    }
    close(fds[0]);
    // Without the kill, waitpid below would wait for a hung child without end.
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // The hang is tested first, because the SIGKILL sent above would otherwise be reported as the
    // cause.
    if (!ended) *failure = "the child hung past " + std::to_string(boundSeconds) + " s";
    else if (WIFSIGNALED(status)) *failure = std::string("the child was killed by ") + strsignal(WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0) *failure = "the child exited with " + std::to_string(WEXITSTATUS(status));
    return record;
}

}  // namespace

bool Page::Whole() const
{
    // SANE gives -1 lines when the height is unknown; such a page is not whole, and the sign
    // checks keep it out of the multiplication.
    return end == SANE_STATUS_EOF && p.bytes_per_line > 0 && p.lines > 0 &&
           bytes.size() == size_t(p.bytes_per_line) * size_t(p.lines);
}

void Preload(const std::vector<const char*>& files)
{
    // The handles are dropped on purpose of use: nothing closes the libraries, so children forked
    // later start with them loaded.
    for (const char* file : files) dlopen(file, RTLD_NOW | RTLD_LOCAL);
}

Outcome Run(const Job& job)
{
    // The delay is rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, plus the
    // time a cancel may take. A negative delay stands for a job without a cancel.
    const int boundSeconds = job.cancelAfterMs < 0
                                 ? row_bounds::kRowSeconds
                                 : (job.cancelAfterMs + 999) / 1000 + row_bounds::kCancelEndsSeconds;
    std::string failure;
    const std::string record = RunChild(
        [&job] {
            Outcome out;
            const uint64_t before = MemoryValue("VmRSS");
            // This and the library folders are set in the child only, so the parent and later jobs
            // keep their own values.
            setenv("SANE_CONFIG_DIR", MODEL_FILE_DIR, 1);
            g_LibraryFolders[0] = DRIVER_DIR;
            g_LibraryFolders[1] = VELTRO_DIR;
            if (sane_pelvox_adv_init(nullptr, nullptr) != SANE_STATUS_GOOD) out.failure = "sane_init failed";
            else out.failure = Scan(job, &out);
            sane_pelvox_adv_exit();
            // VmHWM is a high-water mark, so it still holds the scan's peak after the backend has
            // let its memory go.
            const uint64_t peak = MemoryValue("VmHWM");
            out.peakGrowth = peak > before ? peak - before : 0;
            return Bytes(out);
        },
        boundSeconds, &failure);
    Outcome out;
    // The runner's failure goes first, because a child that was killed may have left only part of
    // a record. A failure inside the scan arrives within the record.
    if (!failure.empty()) out.failure = failure;
    else if (!FromBytes(record, &out)) out.failure = "the child's record is not one";
    return out;
}

void ExpectBounded(const Outcome& o)
{
    EXPECT_EQ(o.failure, "");
    size_t largestPage = 0;
    for (const Page& page : o.pages) largestPage = std::max(largestPage, page.bytes.size());
    // Each allowed copy of a 10 MiB page adds 10240 KB to the base. A job without pages gets the
    // base alone.
    const long long allowanceKb = row_bounds::kMemoryBaseKb + row_bounds::kPageCopies * (long long)largestPage / 1024;
    EXPECT_LE((long long)(o.peakGrowth >> 10), allowanceKb) << "the job took " << (o.peakGrowth >> 20) << " MB";
}

std::string Describe(const Outcome& o)
{
    if (!o.failure.empty()) return o.failure;
    std::string text;
    for (const Page& page : o.pages) {
        char line[128];
        std::snprintf(line, sizeof line, "page %d x %d lines, %zu bytes, %s; ", page.p.bytes_per_line, page.p.lines,
                      page.bytes.size(), get_error_string(page.end));
        text += line;
    }
    return text + "the job ends " + get_error_string(o.end) + ", peak +" + std::to_string(o.peakGrowth >> 20) + " MB";
}

// Takes the SANE codes from 1 to 11 except NO_MEM (10). GOOD is 0 and falls outside, while EOF and
// CANCELLED count as readable.
bool Readable(SANE_Status st)
{
    return st >= SANE_STATUS_UNSUPPORTED && st <= SANE_STATUS_ACCESS_DENIED && st != SANE_STATUS_NO_MEM;
}

}  // namespace jobrun
