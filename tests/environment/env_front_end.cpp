// A small SANE front end that scans one page into a file, as a daemon or a viewer would
// run the backend: it takes the process as it was started (standard descriptors closed,
// any HOME, umask and locale), calls setlocale, and may start children while the page is
// taken. It checks what only the process can see:
// - a standard descriptor that was closed at the start is still closed whenever the
//   front end has opened nothing (no descriptor of the stack took it);
// - a child started while the page is taken inherits none of the stack's descriptors
//   (it lists its own, "--list-descriptors FILE", and they are compared with those the
//   front end itself inherited);
// - with --disk-mode, the page's pipe really went to a temporary file meanwhile.
// What fails is written to the report file (stderr may be closed); the exit status is 1.
//   env_front_end PAGE REPORT MODE [--children] [--disk-mode]
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <atomic>
#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string g_report;
bool g_failed = false;

__attribute__((format(printf, 1, 2))) void Fail(const char* format, ...)
{
    g_failed = true;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const int fd = open(g_report.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    (void)!write(fd, text, std::strlen(text));
    (void)!write(fd, "\n", 1);
    close(fd);
}

// Each open descriptor above 2 and what it names.
std::map<int, std::string> OpenDescriptors()
{
    std::map<int, std::string> found;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return found;
    while (dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd <= 2 || fd == dirfd(dir)) continue;
        char target[512] = "";
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        found[fd] = n > 0 ? std::string(target, size_t(n)) : "?";
    }
    closedir(dir);
    return found;
}

int ListDescriptors(const char* file)
{
    FILE* out = std::fopen(file, "we");
    if (!out) return 1;
    for (const auto& [fd, target] : OpenDescriptors())
        if (fd != fileno(out)) std::fprintf(out, "%d %s\n", fd, target.c_str());
    return std::fclose(out) == 0 ? 0 : 1;
}

bool g_closedAtStart[3];

void CheckStandardStillClosed(const char* when)
{
    for (int fd = 0; fd <= 2; ++fd)
        if (g_closedAtStart[fd] && fcntl(fd, F_GETFD) >= 0) {
            char target[512] = "";
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            (void)!readlink(link.c_str(), target, sizeof target - 1);
            Fail("descriptor %d, closed at the start, is open %s: %s", fd, when, target);
        }
}

// Starts children that list their descriptors until stopped, and looks at the front
// end's own descriptors each time for the disk mode's unlinked temporary file.
class ChildStarter {
public:
    ChildStarter(const std::string& self, const std::string& list, std::map<int, std::string> inherited)
        : self_(self), list_(list), watcherList_(list + ".disk"), inherited_(std::move(inherited)), thread_([this] { Run(); }),
          watcher_([this] { Watch(); })
    {
    }
    ~ChildStarter() { Stop(); }
    // Lets the child being started end first.
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (watcher_.joinable()) watcher_.join();
    }
    int children() const { return children_; }
    bool sawTemporaryFile() const { return sawTemporaryFile_; }

private:
    void Run()
    {
        while (!stop_) {
            StartOne();
            usleep(2000);
        }
    }

    void Watch()
    {
        while (!stop_ && !sawTemporaryFile_) {
            for (const auto& [fd, target] : OpenDescriptors())
                if (target.find("(deleted)") != std::string::npos && !inherited_.count(fd)) sawTemporaryFile_ = true;
            usleep(1000);
        }
        // A child started while the page is on disk, as a viewer started then would be.
        if (sawTemporaryFile_) StartOne(watcherList_);
    }

    void StartOne() { StartOne(list_); }
    void StartOne(const std::string& list)
    {
        unlink(list.c_str());
        char* argv[] = {const_cast<char*>(self_.c_str()), const_cast<char*>("--list-descriptors"),
                        const_cast<char*>(list.c_str()), nullptr};
        pid_t pid;
        if (posix_spawn(&pid, self_.c_str(), nullptr, nullptr, argv, environ) != 0) {
            Fail("a child could not be started");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ++children_;
        FILE* in = std::fopen(list.c_str(), "re");
        if (!in) {
            Fail("a child listed nothing");
            return;
        }
        int fd;
        char target[512];
        while (std::fscanf(in, "%d %511[^\n]", &fd, target) == 2)
            if (!inherited_.count(fd)) Fail("a child started mid-scan holds descriptor %d: %s", fd, target);
        std::fclose(in);
    }

    std::string self_, list_, watcherList_;
    std::map<int, std::string> inherited_;
    std::atomic<bool> stop_{false};
    std::atomic<int> children_{0};
    std::atomic<bool> sawTemporaryFile_{false};
    std::thread thread_;
    std::thread watcher_;
};

SANE_Int FindOption(SANE_Handle h, const char* name)
{
    SANE_Int count = 0;
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (d && d->name && std::strcmp(d->name, name) == 0) return i;
    }
    return -1;
}

bool Set(SANE_Handle h, const char* name, void* value)
{
    const SANE_Int option = FindOption(h, name);
    const SANE_Status status =
        option < 0 ? SANE_STATUS_UNSUPPORTED : sane_control_option(h, option, SANE_ACTION_SET_VALUE, value, nullptr);
    if (status != SANE_STATUS_GOOD) Fail("option %s refused: status %d", name, int(status));
    return status == SANE_STATUS_GOOD;
}

bool SetText(SANE_Handle h, const char* name, const char* text)
{
    std::vector<char> value(text, text + std::strlen(text) + 1);
    return Set(h, name, value.data());
}

bool SetWord(SANE_Handle h, const char* name, SANE_Word word) { return Set(h, name, &word); }

bool WriteAll(int fd, const void* data, size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = write(fd, p, length);
        if (n <= 0) return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}

bool ScanPage(SANE_Handle h, const char* pagePath, const char* mode, bool disk)
{
    if (!SetText(h, "source", "ADF Front") || !SetText(h, "mode", mode) || !SetWord(h, "resolution", 300) ||
        !SetWord(h, "br-x", SANE_FIX(100)) || !SetWord(h, "br-y", SANE_FIX(120)))
        return false;
    if (disk && (!SetText(h, "cachemode", "Memory Size") || !SetWord(h, "cachemode-use-default", SANE_FALSE) ||
                 !SetWord(h, "cachemode-value", 1)))
        return false;
    const SANE_Status started = sane_start(h);
    if (started != SANE_STATUS_GOOD) {
        Fail("sane_start: status %d", int(started));
        return false;
    }
    CheckStandardStillClosed("after sane_start");
    SANE_Parameters p;
    if (sane_get_parameters(h, &p) != SANE_STATUS_GOOD) {
        Fail("sane_get_parameters failed");
        return false;
    }
    // Opened as a front end opens it: the lowest free number, a standard one if closed.
    const int page = open(pagePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (page < 0) {
        Fail("the page file cannot be made");
        return false;
    }
    char header[64];
    std::snprintf(header, sizeof header, "%d %d %d %d\n", int(p.format), p.depth, p.pixels_per_line, p.lines);
    bool ok = WriteAll(page, header, std::strlen(header));
    SANE_Byte buffer[32768];
    SANE_Int length = 0;
    SANE_Status status;
    while ((status = sane_read(h, buffer, sizeof buffer, &length)) == SANE_STATUS_GOOD)
        ok = ok && WriteAll(page, buffer, size_t(length));
    close(page);
    if (status != SANE_STATUS_EOF) Fail("sane_read: status %d", int(status));
    if (!ok) Fail("the page could not be written");
    return ok && status == SANE_STATUS_EOF;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--list-descriptors") == 0) return ListDescriptors(argv[2]);
    if (argc < 4) return 2;
    for (int fd = 0; fd <= 2; ++fd) g_closedAtStart[fd] = fcntl(fd, F_GETFD) < 0;
    g_report = argv[2];
    bool children = false, disk = false;
    for (int i = 4; i < argc; ++i) {
        children = children || std::strcmp(argv[i], "--children") == 0;
        disk = disk || std::strcmp(argv[i], "--disk-mode") == 0;
    }
    const std::map<int, std::string> inherited = OpenDescriptors();
    // A locale the row names must be had, or the row would pass without it.
    const char* named = std::getenv("LC_ALL");
    if (!std::setlocale(LC_ALL, "") && named && *named) {
        Fail("the locale %s cannot be set", named);
        return 1;
    }

    SANE_Int version = 0;
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) {
        Fail("sane_init failed");
        return 1;
    }
    const SANE_Device** devices = nullptr;
    SANE_Handle h = nullptr;
    if (sane_get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices || !devices[0] ||
        sane_open(devices[0]->name, &h) != SANE_STATUS_GOOD) {
        Fail("no scanner opens");
        sane_exit();
        return 1;
    }
    CheckStandardStillClosed("after sane_open");
    {
        std::unique_ptr<ChildStarter> starter;
        const std::string list = std::string(argv[1]) + ".children";
        if (children) starter = std::make_unique<ChildStarter>("/proc/self/exe", list, inherited);
        ScanPage(h, argv[1], argv[3], disk);
        if (starter) {
            starter->Stop();
            if (starter->children() == 0) Fail("no child was started during the scan");
            if (disk && !starter->sawTemporaryFile()) Fail("the page never went to a temporary file");
        }
        unlink(list.c_str());
        unlink((list + ".disk").c_str());
    }
    sane_cancel(h);
    sane_close(h);
    CheckStandardStillClosed("after sane_close");
    sane_exit();
    CheckStandardStillClosed("after sane_exit");
    return g_failed ? 1 : 0;
}
