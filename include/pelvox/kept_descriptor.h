// Descriptors the stack opens live in a front end's process, which may have closed its
// standard descriptors (a daemon) and may start children mid-scan. A descriptor that
// took 0, 1 or 2 would receive what the front end or a library writes to stdout or
// stderr, and one without close-on-exec would reach the children. Every descriptor the
// three libraries open goes through here.
#pragma once

#include <sys/types.h>

// fd moved above 2 and close-on-exec; -1 (fd closed, errno set) when it cannot be, or
// when fd is -1.
int KeepDescriptor(int fd);

// open(2) and openat(2), close-on-exec and above 2.
int OpenKept(const char* path, int flags, mode_t mode = 0);
int OpenKeptAt(int dirFd, const char* name, int flags, mode_t mode = 0);

// For a library that opens descriptors of its own (libusb): while one lives, each of the
// standard descriptors that is closed is held on /dev/null, so nothing opened meanwhile
// can take it; they are closed again at its end.
class StandardDescriptorsHeld {
public:
    StandardDescriptorsHeld();
    ~StandardDescriptorsHeld();
    StandardDescriptorsHeld(const StandardDescriptorsHeld&) = delete;
    StandardDescriptorsHeld& operator=(const StandardDescriptorsHeld&) = delete;

private:
    bool held_[3];
};

// f() with the standard descriptors held.
template <class F>
auto WithStandardDescriptorsHeld(F f)
{
    StandardDescriptorsHeld held;
    return f();
}
