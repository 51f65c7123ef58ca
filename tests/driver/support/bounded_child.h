// Runs a call that might never return (a read of a FIFO, an endless read of /dev/zero)
// in a child process, so that a test reports the hang instead of hanging. The child is
// killed when it has not returned within kBoundSeconds, or when its memory grows by more
// than kGrowthBoundKiB (an endless line grows by hundreds of MiB a second).
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

struct BoundedRun {
    bool returned = false;
    std::string text;  // what the call gave back, or why it was stopped
};

namespace bounded_child {

constexpr int kBoundSeconds = 20;
constexpr long kGrowthBoundKiB = 64 * 1024;

// The resident size of pid, 0 when it cannot be read (the process is gone).
inline long ResidentKiB(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

inline void WriteText(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

}  // namespace bounded_child

inline BoundedRun RunBounded(const std::function<std::string()>& call)
{
    using namespace bounded_child;
    int fds[2];
    if (pipe(fds) != 0) return {false, "no pipe"};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {false, "no child"};
    }
    if (pid == 0) {
        close(fds[0]);
        const long before = ResidentKiB(getpid());
        std::string text = call();
        const long grown = ResidentKiB(getpid()) - before;
        if (grown > kGrowthBoundKiB) text = "grew by " + std::to_string(grown) + " KiB";
        WriteText(fds[1], text);
        _exit(0);
    }
    close(fds[1]);
    const long start = ResidentKiB(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kBoundSeconds);
    std::string text, stopped;
    for (;;) {
        pollfd ready{fds[0], POLLIN, 0};
        if (poll(&ready, 1, 50) > 0) {
            char buffer[4096];
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, size_t(n));
                continue;
            }
            if (n == 0) break;
        }
        const long now = ResidentKiB(pid);
        if (start > 0 && now - start > kGrowthBoundKiB) stopped = "grew by " + std::to_string(now - start) + " KiB";
        else if (std::chrono::steady_clock::now() > deadline) stopped = "did not return";
        if (!stopped.empty()) break;
    }
    close(fds[0]);
    if (!stopped.empty()) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!stopped.empty()) return {false, stopped};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {false, "child ended abnormally"};
    return {true, text};
}
