// Non-blocking, type- and size-checked opening of configuration files.
#include "pelvox/config_file.h"

#include <cerrno>
#include <cstdint>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A read stream that ends after the bound, for files whose size says nothing (those
// under /proc report 0).
struct BoundedReader {
    int fd;
    size_t left;
};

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

int CloseBounded(void* cookie)
{
    auto* reader = static_cast<BoundedReader*>(cookie);
    int result = close(reader->fd);
    delete reader;
    return result;
}

FILE* BoundedStream(int fd, size_t maxBytes)
{
    auto* reader = new (std::nothrow) BoundedReader{fd, maxBytes ? maxBytes : SIZE_MAX};
    if (!reader) {
        errno = ENOMEM;
        return nullptr;
    }
    cookie_io_functions_t functions{ReadBounded, nullptr, nullptr, CloseBounded};
    FILE* file = fopencookie(reader, "r", functions);
    if (!file) delete reader;
    return file;
}

void Tell(ConfigFileOutcome outcome, int error, ConfigFileOutcome* pOutcome, int* pError)
{
    if (pOutcome) *pOutcome = outcome;
    if (pError) *pError = error;
}

}  // namespace

bool KeepRegularFile(int fd, size_t maxBytes, ConfigFileOutcome* pOutcome, int* pError)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        Tell(ConfigFileOutcome::Failed, errno, pOutcome, pError);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        Tell(ConfigFileOutcome::NotRegular, 0, pOutcome, pError);
        return false;
    }
    if (maxBytes != 0 && uint64_t(st.st_size) > maxBytes) {
        Tell(ConfigFileOutcome::TooLarge, 0, pOutcome, pError);
        return false;
    }
    // Reads of a regular file never wait; the flag only kept open() from blocking.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        Tell(ConfigFileOutcome::Failed, errno, pOutcome, pError);
        return false;
    }
    Tell(ConfigFileOutcome::Opened, 0, pOutcome, pError);
    return true;
}

FILE* OpenConfigFile(const std::string& path, size_t maxBytes, ConfigFileOutcome* pOutcome, int* pError)
{
    // O_NONBLOCK: a FIFO in the file's place must not wait for a writer.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        const bool missing = error == ENOENT || error == ENOTDIR;
        Tell(missing ? ConfigFileOutcome::Missing : ConfigFileOutcome::Failed, error, pOutcome, pError);
        return nullptr;
    }
    if (!KeepRegularFile(fd, maxBytes, pOutcome, pError)) {
        close(fd);
        return nullptr;
    }
    FILE* file = BoundedStream(fd, maxBytes);
    if (!file) {
        Tell(ConfigFileOutcome::Failed, errno, pOutcome, pError);
        close(fd);
    }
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
    return "failed";
}
