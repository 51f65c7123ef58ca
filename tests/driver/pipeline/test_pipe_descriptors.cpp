// The temporary file of a pipe in disk mode: its descriptor is close-on-exec and never a
// standard descriptor, also in a program that runs with those closed, and its file is the
// owner's alone whatever the umask.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "driver/api/job_context.h"
#include "driver/pipeline/pipe/ext_pipe.h"

namespace {

std::set<int> OpenDescriptors()
{
    std::set<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return fds;
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own) fds.insert(std::atoi(entry->d_name));
    closedir(dir);
    return fds;
}

struct DiskModeItem : CScannerManagerScannerItem {
    DiskModeItem() : CScannerManagerScannerItem{}
    {
        dwPipeMemoryUsageDivider = 2;
        llPipeDiskModeHardLimit = 1024 * 1024;  // below any minimum: the pipe goes to disk
    }
};

// With the standard descriptors closed (the ones listed) and open: the descriptors the
// pipe made are above them, close-on-exec, name no file and are open to the owner alone,
// under a umask that would let a wider mode through.
TEST(PipeDescriptors, DiskModeFileIsCloseOnExecAboveTheStandardOnesAndUnnamed)
{
    struct UmaskScope {
        mode_t saved = umask(0);
        ~UmaskScope() { umask(saved); }
    } openUmask;
    for (const std::set<int>& closed : {std::set<int>{}, std::set<int>{0, 1, 2}, std::set<int>{0}, std::set<int>{2}}) {
        int saved[3];
        for (int fd = 0; fd < 3; ++fd) saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 10);
        for (int fd : closed) close(fd);
        const std::set<int> before = OpenDescriptors();
        DiskModeItem item;
        bool diskMode = false;
        std::set<int> made, bad;
        {
            CExtPipe pipe(&item, 0, 3 * 1024 * 1024);
            diskMode = pipe.IsDiskMode();
            for (int fd : OpenDescriptors()) {
                if (before.count(fd)) continue;
                made.insert(fd);
                struct stat st {};
                fstat(fd, &st);
                if (fd <= 2 || !(fcntl(fd, F_GETFD) & FD_CLOEXEC) || st.st_nlink != 0 || (st.st_mode & 0777) != 0600)
                    bad.insert(fd);
            }
            // The standard descriptors come back before anything is reported.
            for (int fd = 0; fd < 3; ++fd) dup2(saved[fd], fd);
        }
        for (int fd : saved) close(fd);
        SCOPED_TRACE(testing::Message() << closed.size() << " standard descriptors closed");
        EXPECT_TRUE(diskMode);
        EXPECT_FALSE(made.empty()) << "the pipe made no descriptor";
        EXPECT_TRUE(bad.empty()) << "a descriptor at 0-2, inherited by children, named or open to others: "
                                 << *bad.begin();
    }
}

}  // namespace
