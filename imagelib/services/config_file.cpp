// Non-blocking, type- and size-checked opening of configuration and log files.
#include "pelvox/config_file.h"
#include "pelvox/kept_descriptor.h"

#include <cerrno>
#include <cstdint>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens files by name only when they are regular and within a size bound, and can wrap the
// descriptor in a stdio stream that stops at that bound. OpenRegularFileAt judges the name, opens
// it without blocking, then passes the descriptor to KeepRegularFile, which judges the open file
// again and restores blocking mode. OpenConfigFile adds BoundedReadStream, whose cookie owns the
// descriptor from then on. Results reach the caller through Tell, which accepts null for either
// output.
struct BoundedReader {
    int fd;
    size_t left;
};

// Caps each read at what is left of the bound, so a file that grows after its size check still
// ends there. With 10 bytes left and a size of 4096, at most 10 are read; at 0 left the stream
// sees end of file.
ssize_t ReadBounded(void* cookie, char* buffer, size_t size)
{
    auto* reader = static_cast<BoundedReader*>(cookie);
    if (size > reader->left) size = reader->left;
    if (size == 0) return 0;
    ssize_t n;
    do n = read(reader->fd, buffer, size);
    while (n < 0 && errno == EINTR);
    if (n > 0) reader->left -= size_t(n);
    return n;
}

// Runs when the stream is closed; it ends the life of both the descriptor and the cookie, so
// neither may be released elsewhere.
int CloseBounded(void* cookie)
{
    auto* reader = static_cast<BoundedReader*>(cookie);
    int result = close(reader->fd);
    delete reader;
    return result;
}

void Tell(ConfigFileOutcome outcome, int error, ConfigFileOutcome* pOutcome, int* pError)
{
    if (pOutcome) *pOutcome = outcome;
    if (pError) *pError = error;
}

ConfigFileOutcome OutcomeOfError(int error)
{
    return error == ENOENT || error == ENOTDIR ? ConfigFileOutcome::Missing : ConfigFileOutcome::Failed;
}

// What st says of the file: Opened when it may be used.
ConfigFileOutcome Judge(const struct stat& st, size_t maxBytes)
{
    if (!S_ISREG(st.st_mode)) return ConfigFileOutcome::NotRegular;
    // A maxBytes of 0 means no bound, and a file of exactly maxBytes still passes.
    if (maxBytes != 0 && uint64_t(st.st_size) > maxBytes) return ConfigFileOutcome::TooLarge;
    return ConfigFileOutcome::Opened;
}

}  // namespace

// Leaves fd open on failure; closing it is the caller's part, as OpenRegularFileAt does.
bool KeepRegularFile(int fd, size_t maxBytes, ConfigFileOutcome* pOutcome, int* pError)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        Tell(ConfigFileOutcome::Failed, errno, pOutcome, pError);
        return false;
    }
    const ConfigFileOutcome outcome = Judge(st, maxBytes);
    if (outcome != ConfigFileOutcome::Opened) {
        Tell(outcome, 0, pOutcome, pError);
        return false;
    }
    // Reads and writes of a regular file never wait; the flag only kept open() from blocking.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        Tell(ConfigFileOutcome::Failed, errno, pOutcome, pError);
        return false;
    }
    Tell(ConfigFileOutcome::Opened, 0, pOutcome, pError);
    return true;
}

int OpenRegularFileAt(int dirFd, const char* name, int flags, mode_t mode, size_t maxBytes,
                      ConfigFileOutcome* pOutcome, int* pError)
{
    // Looked at before opening: opening some devices acts on them.
    struct stat st;
    // Under O_NOFOLLOW a link is judged itself, as open will treat it; otherwise its target is
    // judged. With O_CREAT a failed look is not final, since the file may not exist yet, and the
    // open decides.
    if (fstatat(dirFd, name, &st, (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0) == 0) {
        const ConfigFileOutcome outcome = Judge(st, maxBytes);
        if (outcome != ConfigFileOutcome::Opened) {
            Tell(outcome, 0, pOutcome, pError);
            return -1;
        }
    } else if (!(flags & O_CREAT)) {
        const int error = errno;
        Tell(OutcomeOfError(error), error, pOutcome, pError);
        return -1;
    }
    // Checked again once open, as the file may have been swapped meanwhile; O_NONBLOCK
    // keeps a FIFO put there from waiting for a peer.
    int fd = OpenKeptAt(dirFd, name, flags | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) {
        const int error = errno;
        // O_NOFOLLOW's ELOOP: a link where a file was asked for.
        Tell(error == ELOOP && (flags & O_NOFOLLOW) ? ConfigFileOutcome::NotRegular : OutcomeOfError(error),
             error, pOutcome, pError);
        return -1;
    }
    if (!KeepRegularFile(fd, maxBytes, pOutcome, pError)) {
        close(fd);
        return -1;
    }
    return fd;
}

FILE* BoundedReadStream(int fd, size_t maxBytes)
{
    // No bound becomes SIZE_MAX, so ReadBounded needs no special case.
    auto* reader = new (std::nothrow) BoundedReader{fd, maxBytes ? maxBytes : SIZE_MAX};
    if (!reader) {
        // The descriptor is taken over even on failure, so the caller must not close it after a
        // null return. errno is set after close, which could change it.
        close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    cookie_io_functions_t functions{ReadBounded, nullptr, nullptr, CloseBounded};
    FILE* file = fopencookie(reader, "r", functions);
    if (!file) {
        const int error = errno;
        delete reader;
        close(fd);
        errno = error;
    }
    return file;
}

FILE* OpenConfigFile(const std::string& path, size_t maxBytes, ConfigFileOutcome* pOutcome, int* pError)
{
    int fd = OpenRegularFileAt(AT_FDCWD, path.c_str(), O_RDONLY, 0, maxBytes, pOutcome, pError);
    if (fd < 0) return nullptr;
    FILE* file = BoundedReadStream(fd, maxBytes);
    // Replaces the Opened that OpenRegularFileAt has already told.
    if (!file) Tell(ConfigFileOutcome::Failed, errno, pOutcome, pError);
    return file;
}

const char* ConfigFileOutcomeText(ConfigFileOutcome outcome)
{
    switch (outcome) {
    case ConfigFileOutcome::Opened: return "opened";
    case ConfigFileOutcome::Missing: return "missing";
    case ConfigFileOutcome::NotRegular: return "not a regular file";
    case ConfigFileOutcome::TooLarge: return "larger than the bound";
    case ConfigFileOutcome::Failed: break;
    }
    return "unreadable";
}
