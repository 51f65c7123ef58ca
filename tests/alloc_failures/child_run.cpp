// A job of the table in a child process (see child_run.h).
#include "tests/alloc_failures/child_run.h"

#include "tests/child_runs/child_run.h"

namespace alloc_failures {

// Runs the shape in a child and carries its RunRecord back as bytes; a run counts as finished only
// if the child finished and its record could be taken.
ChildResult RunInChild(const JobShape& shape, const FailurePoint& point, int boundSeconds)
{
    // The comma expression runs PreloadLibraries once, in the parent, before the first child
    // starts.
    static const bool blPreloaded = (PreloadLibraries(), true);
    (void)blPreloaded;
    const pelvox::child_runs::ChildOutcome outcome = pelvox::child_runs::RunInChild(
        [&] { return pelvox::child_runs::RecordBytes(RunShape(shape, point)); }, boundSeconds);
    ChildResult result;
    result.how = outcome.how;
    result.finished = outcome.finished && pelvox::child_runs::TakeRecord(outcome.record, &result.run);
    // The child itself finished, so its outcome text explains nothing here; the record's size
    // does.
    if (outcome.finished && !result.finished)
        result.how = "a record of " + std::to_string(outcome.record.size()) + " bytes";
    return result;
}

}  // namespace alloc_failures
