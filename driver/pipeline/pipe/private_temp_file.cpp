// The pipe's temporary file (see private_temp_file.h).
#include "driver/pipeline/pipe/private_temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// TMPDIR when it names an absolute folder, else the system's.
std::string TempFolder()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && dir[0] == '/' ? dir : P_tmpdir;
}

}  // namespace

int AboveStandardDescriptors(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int saved = errno;
    close(fd);
    errno = saved;
    return moved;
}

int OpenPrivateTempFile()
{
    const std::string dir = TempFolder();
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files: a name of our own, taken away at once.
        std::string name = dir + "/pvxpipeXXXXXX";
        fd = mkostemp(&name[0], O_CLOEXEC);
        if (fd >= 0) unlink(name.c_str());
    }
    return AboveStandardDescriptors(fd);
}
