// The child runner (see child_run.h).
#include "tests/child_runs/child_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

// LeakSanitizer's check, when the program runs under it.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));
// The sanitizer's symbolizer, when the program runs under one.
extern "C" void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, size_t size)
    __attribute__((weak));

namespace pelvox::child_runs {
namespace {

// The child's exit status when LeakSanitizer found memory lost.
constexpr int kLeaked = 23;
// The child's exit status when threads outlived sane_exit.
constexpr int kThreadsLeft = 24;

// Threads of this process.
int ThreadCount()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
    return count;
}

// Waits for the threads that sane_exit ended to be gone: LeakSanitizer stops every
// thread to read its stack, and one still in its exit may crash it. 1 when they are.
int ThreadsAfterExit()
{
    int count = ThreadCount();
    for (int waited = 0; count > 1 && waited < 5000; waited += 10) {
        usleep(10000);
        count = ThreadCount();
    }
    return count;
}

// Each child's leak check symbolizes the stacks of the loader's blocks to match them with
// the suppressions, and the symbolizer reads a library's debug information whole the
// first time it is asked about it. Asked once here about every library loaded, the parent
// hands what it read to every child, instead of each child reading it again.
void ReadSymbolsBeforeTheFirstChild()
{
    static bool read = false;
    if (read || !__sanitizer_symbolize_pc) return;
    read = true;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X) || segment.p_memsz == 0) continue;
                char text[256];
                __sanitizer_symbolize_pc(reinterpret_cast<void*>(info->dlpi_addr + segment.p_vaddr), "%F %L", text,
                                         sizeof text);
            }
            return 0;
        },
        nullptr);
}

// Reads what a file descriptor holds until its end.
std::string Drain(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}

}  // namespace

ChildOutcome RunInChild(const std::function<std::string()>& body, int boundSeconds)
{
    ChildOutcome result;
    int record[2], messages[2];
    if (pipe(record) != 0 || pipe(messages) != 0) {
        result.how = "no pipe";
        return result;
    }
    ReadSymbolsBeforeTheFirstChild();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(record[0]);
        close(messages[0]);
        dup2(messages[1], STDERR_FILENO);
        std::string bytes;
        try {
            bytes = body();
        } catch (...) {
            // Never back into the parent's test: the child ends here, whatever happened.
            std::fputs("an exception left a SANE entry point\n", stderr);
            _exit(5);
        }
        const char* p = bytes.data();
        for (size_t left = bytes.size(); left > 0;) {
            const ssize_t n = write(record[1], p, left);
            if (n <= 0) _exit(4);
            p += n;
            left -= static_cast<size_t>(n);
        }
        // The run has ended with sane_exit: a thread still running, and what the project
        // took and did not give back, are lost now. _exit skips the parent's clean-up, so
        // the check runs here.
        if (const int threads = ThreadsAfterExit(); threads != 1) {
            std::fprintf(stderr, "%d threads after sane_exit\n", threads);
            _exit(kThreadsLeft);
        }
        if (__lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check() != 0) _exit(kLeaked);
        _exit(0);
    }
    close(record[1]);
    close(messages[1]);
    fcntl(messages[0], F_SETFL, O_NONBLOCK);

    std::string record_bytes, text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    bool hung = true;
    pollfd fds[2] = {{record[0], POLLIN, 0}, {messages[0], POLLIN, 0}};
    while (std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 200) < 0) break;
        if (fds[1].revents) text += Drain(messages[0]);
        if (fds[0].revents) {
            char buffer[4096];
            const ssize_t n = read(record[0], buffer, sizeof buffer);
            if (n > 0) {
                record_bytes.append(buffer, static_cast<size_t>(n));
                continue;
            }
            hung = false;  // the child closed its end: it has ended or is ending
            break;
        }
    }
    if (hung) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    fcntl(messages[0], F_SETFL, 0);
    text += Drain(messages[0]);
    close(record[0]);
    close(messages[0]);

    if (hung) {
        result.how = "hung past " + std::to_string(boundSeconds) + " s";
    } else if (WIFSIGNALED(status)) {
        result.how = std::string("killed by ") + strsignal(WTERMSIG(status));
    } else if (WEXITSTATUS(status) == kThreadsLeft) {
        result.how = "threads still running after sane_exit";
    } else if (WEXITSTATUS(status) == kLeaked) {
        result.how = "lost memory after sane_exit (LeakSanitizer)";
    } else if (WEXITSTATUS(status) != 0) {
        result.how = "exit status " + std::to_string(WEXITSTATUS(status));
    } else {
        result.finished = true;
        result.record = std::move(record_bytes);
        return result;
    }
    result.how += "; its messages:\n" + text.substr(text.size() > 12000 ? text.size() - 12000 : 0);
    return result;
}

}  // namespace pelvox::child_runs
