// The JPEG jobs' records kept across a library life: a page left after its first call,
// the last TerminateLib and an InitializeLib, then the same page begun again with a
// record of its own. The kept record's next call never joins the new page's job (its id
// must not come round with the new library), and the new page goes on as it would have.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imagelib/services/result_codes.h"
#include "tests/imagelib/exports/stream_life_table.h"

namespace {

// The registered JPEG jobs whose later calls continue a stream the first call began.
std::vector<const StreamJob*> JpegStreamJobs()
{
    std::vector<const StreamJob*> jobs;
    for (const StreamJob& job : StreamLifeJobs())
        if (job.name.rfind("Jpeg", 0) == 0 && job.slots > 0 && job.calls > 1 && job.afterReset == AfterReset::kRefused)
            jobs.push_back(&job);
    return jobs;
}

TEST(JpegRecordKeptAcrossLibraryLife, NeverJoinsTheNewLibrarysPage)
{
    const std::vector<const StreamJob*> jobs = JpegStreamJobs();
    ASSERT_FALSE(jobs.empty());
    for (const StreamJob* job : jobs) {
        OpenFreshLibrary();
        std::vector<StreamCall> reference;
        {
            std::unique_ptr<StreamRun> fresh = job->start();
            for (int i = 0; i < job->calls; ++i) reference.push_back(fresh->Call(i));
        }
        OpenFreshLibrary();
        std::unique_ptr<StreamRun> kept = job->start();
        kept->Call(0);
        OpenFreshLibrary();
        std::unique_ptr<StreamRun> page = job->start();
        EXPECT_EQ(page->Call(0), reference[0]) << job->name << ": the new page's first call";
        const StreamCall stale = kept->Call(1);
        EXPECT_TRUE(stale.msg == SS_ILLEGALDATA && stale.status == ERR_STREAMENDED)
            << job->name << ": the kept record's next call answered " << stale;
        for (int i = 1; i < job->calls; ++i)
            EXPECT_EQ(page->Call(i), reference[size_t(i)]) << job->name << ": the new page's call " << i;
    }
    OpenFreshLibrary();
}

}  // namespace
