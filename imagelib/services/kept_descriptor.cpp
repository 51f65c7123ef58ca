// Descriptors kept off the standard ones and away from children.
#include "pelvox/kept_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Takes over the descriptor it is given and returns one numbered 3 or more with close-on-exec set,
// or closes it and returns -1 with errno from the step that failed. Both openers pass their result
// straight through it. The holder class instead fills closed standard numbers with /dev/null for
// its lifetime.
int KeepDescriptor(int fd)
{
    if (fd < 0) return -1;
    if (fd > STDERR_FILENO) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && ((flags & FD_CLOEXEC) || fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0)) return fd;
    } else {
        // Picks the lowest free number from 3 up: with 3 and 4 taken, the copy is 5.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (moved >= 0) {
            close(fd);
            return moved;
        }
    }
    // Saved because close may overwrite errno.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
}

int OpenKept(const char* path, int flags, mode_t mode)
{
    return KeepDescriptor(open(path, flags | O_CLOEXEC, mode));
}

int OpenKeptAt(int dirFd, const char* name, int flags, mode_t mode)
{
    return KeepDescriptor(openat(dirFd, name, flags | O_CLOEXEC, mode));
}

StandardDescriptorsHeld::StandardDescriptorsHeld() : held_{false, false, false}
{
    const int saved = errno;
    for (int fd = 0; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int hold = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (hold < 0) break;
        // open takes the lowest free number, a standard one while any is closed.
        if (hold > STDERR_FILENO) {
            close(hold);
            break;
        }
        // Marks only what was opened here, so the destructor leaves other descriptors open.
        held_[hold] = true;
    }
    errno = saved;
}

StandardDescriptorsHeld::~StandardDescriptorsHeld()
{
    const int saved = errno;
    for (int fd = 0; fd <= STDERR_FILENO; ++fd)
        if (held_[fd]) close(fd);
    errno = saved;
}
