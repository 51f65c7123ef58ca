// Runs one job of the table in a child process, so that a crash or a hang ends only that
// run and is reported as what it is.
#pragma once

#include <cstdint>
#include <string>

#include "tests/alloc_failures/sane_front_end.h"

namespace alloc_failures {

struct ChildResult {
    bool finished = false;  // the child handed over its record and exited with 0
    std::string how;        // otherwise: the signal, exit status or the hang, and its messages
    RunRecord run{};
};

// RunShape(shape, point) in a child, killed after `boundSeconds`.
ChildResult RunInChild(const JobShape& shape, const FailurePoint& point, int boundSeconds);

}  // namespace alloc_failures
