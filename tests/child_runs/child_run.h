// Runs a piece of a test in a child process, so that a crash, a hang, a thread left running
// or memory lost ends only that run and is reported as what it is.
#pragma once

#include <cstring>
#include <functional>
#include <string>

namespace pelvox::child_runs {

struct ChildOutcome {
    bool finished = false;  // the child handed over its record and exited with 0
    std::string how;        // otherwise: the signal, exit status or the hang, and its messages
    std::string record;     // the bytes the body handed over
};

// Runs body in a child killed after boundSeconds. The body ends with sane_exit: after it
// the child checks that no thread but its own is left and that LeakSanitizer (when the
// program runs under it) finds no memory lost.
ChildOutcome RunInChild(const std::function<std::string()>& body, int boundSeconds);

// A plain record as bytes, and back: false when the bytes are not one record.
template <typename Record>
std::string RecordBytes(const Record& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

template <typename Record>
bool TakeRecord(const std::string& bytes, Record* record)
{
    if (bytes.size() != sizeof(Record))
        return false;
    std::memcpy(static_cast<void*>(record), bytes.data(), sizeof(Record));
    return true;
}

}  // namespace pelvox::child_runs
