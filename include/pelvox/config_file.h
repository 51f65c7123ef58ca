// Opening a configuration or log file. An administrator's slip (a FIFO, a device such
// as /dev/zero, a folder or a huge file in the file's place) must never block or flood
// the caller: the file is opened without waiting for a peer and kept only when it is a
// regular file, and what is read of it is bounded. The model file, QVLLD.conf,
// Debug.conf, Veltro.ini and the logs and dumps are all opened through here (the trusted
// ones through trusted_file.h, which builds on OpenRegularFileAt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>

enum class ConfigFileOutcome {
    Opened,      // a regular file within the bound
    Missing,     // no such file (ENOENT or ENOTDIR): the next folder may hold it
    NotRegular,  // a folder, FIFO, device, socket or (with O_NOFOLLOW) a link: passed over
    TooLarge,    // a regular file over the bound: passed over
    Failed,      // open or fstat failed otherwise (errno kept in *pError)
};

// The bound that every configuration file of the stack is read under.
constexpr size_t kConfigFileMaxBytes = 1024 * 1024;

// A stream reading the file at path that ends after maxBytes (0: no bound), or NULL
// with the reason in *pOutcome (and errno in *pError for Failed); either pointer may
// be NULL. A file found larger than maxBytes is not opened at all.
FILE* OpenConfigFile(const std::string& path, size_t maxBytes, ConfigFileOutcome* pOutcome, int* pError);

// A short text of the outcome for log lines: "opened", "missing", "not a regular
// file", "larger than the bound", "unreadable".
const char* ConfigFileOutcomeText(ConfigFileOutcome outcome);

// Opens name in the folder dirFd (AT_FDCWD: a path) as openat(2) would with flags and
// mode, but never blocks: whatever is there is looked at first and only a regular file
// of at most maxBytes (0: no bound) is opened (with O_NOFOLLOW in flags, a link is not
// followed). Returns the descriptor (blocking again, close-on-exec) or -1 with the
// reason as OpenConfigFile gives it.
int OpenRegularFileAt(int dirFd, const char* name, int flags, mode_t mode, size_t maxBytes,
                      ConfigFileOutcome* pOutcome, int* pError);

// Checks an open descriptor as OpenRegularFileAt checks the file it opened: a regular
// file of at most maxBytes (0: no bound); clears O_NONBLOCK. False leaves fd open.
bool KeepRegularFile(int fd, size_t maxBytes, ConfigFileOutcome* pOutcome, int* pError);

// A read stream of fd that ends after maxBytes (0: no bound), for files whose size
// says nothing (those under /proc report 0) or that grow while read. Takes fd: it is
// closed with the stream, or at once when no stream could be made (NULL, errno set).
FILE* BoundedReadStream(int fd, size_t maxBytes);
