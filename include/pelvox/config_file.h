// Opening a configuration file for reading. An administrator's slip (a FIFO, a device
// such as /dev/zero, a folder or a huge file in the file's place) must never block or
// flood the reader: the file is opened without waiting for a writer and kept only when
// it is a regular file of at most maxBytes. The model file, QVLLD.conf, Debug.conf and
// Veltro.ini are all read through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

enum class ConfigFileOutcome {
    Opened,      // a regular file within the bound
    Missing,     // no such file (ENOENT or ENOTDIR): the next folder may hold it
    NotRegular,  // a folder, FIFO, device or socket: passed over
    TooLarge,    // a regular file over the bound: passed over
    Failed,      // open or fstat failed otherwise (errno kept in *pError)
};

// The bound that every configuration file of the stack is read under.
constexpr size_t kConfigFileMaxBytes = 1024 * 1024;

// A stream reading the file at path, or NULL with the reason in *pOutcome (and errno
// in *pError for Failed); either pointer may be NULL.
FILE* OpenConfigFile(const std::string& path, size_t maxBytes, ConfigFileOutcome* pOutcome, int* pError);

// A short text of the outcome for log lines: "opened", "missing", "not a regular
// file", "larger than the bound", "failed".
const char* ConfigFileOutcomeText(ConfigFileOutcome outcome);

// Checks an open descriptor as OpenConfigFile checks the file it opened: a regular file
// of at most maxBytes (0: no bound); clears O_NONBLOCK. False leaves fd open.
bool KeepRegularFile(int fd, size_t maxBytes, ConfigFileOutcome* pOutcome, int* pError);
