// Runs any number of blank-page truth cases (truth_case.h) and prints each failing case
// with its seed; PELVOX_BLANK_CASE=SEED veltro_blank_truth_tests runs one again.
//   blank_truth_sweep [--seed N] [--cases N] [--first K] [--jobs N] [--quiet]
// Without --seed the sample's seed is drawn and printed; --first K begins at case K (case
// K of a seed is the same case whichever case a run begins at). Exits 1 when a case failed.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/imagelib/blankpage/truth_case.h"

namespace {

// The cases of one job: first + job, first + job + jobs, ...; returns the failed count.
int RunJobCases(uint64_t seed, uint64_t first, uint64_t cases, int jobs, int job, bool quiet)
{
    int failed = 0;
    for (uint64_t i = first + uint64_t(job); i < cases; i += uint64_t(jobs)) {
        const uint64_t caseSeed = blank_truth::CaseSeed(seed, i);
        const blank_truth::CaseResult r = blank_truth::RunCase(caseSeed);
        if (r.failures.empty()) continue;
        ++failed;
        std::string text = "FAIL case " + std::to_string(i) + " seed " + std::to_string(caseSeed) + ": " + r.page + "\n";
        for (size_t k = 0; k < r.failures.size() && (!quiet || k < 3); ++k) text += "  " + r.failures[k] + "\n";
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }
    return failed;
}

}  // namespace

int main(int argc, char** argv)
{
    uint64_t seed = std::random_device{}(), cases = 1000, first = 0;
    int jobs = 1;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--seed") && more)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--cases") && more)
            cases = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--first") && more)
            first = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--jobs") && more)
            jobs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--quiet"))
            quiet = true;
        else {
            std::fprintf(stderr, "usage: %s [--seed N] [--cases N] [--first K] [--jobs N] [--quiet]\n", argv[0]);
            return 2;
        }
    }
    std::printf("blank-page truth sweep: --seed %llu --cases %llu --first %llu\n", (unsigned long long)seed,
                (unsigned long long)cases, (unsigned long long)first);
    std::fflush(stdout);
    std::vector<pid_t> children;
    for (int job = 1; job < jobs; ++job) {
        const pid_t pid = fork();
        if (pid == 0) std::_Exit(RunJobCases(seed, first, cases, jobs, job, quiet) ? 1 : 0);
        children.push_back(pid);
    }
    bool failed = RunJobCases(seed, first, cases, jobs, 0, quiet) > 0;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    std::printf("cases %llu to %llu of seed %llu: %s\n", (unsigned long long)first, (unsigned long long)cases - 1,
                (unsigned long long)seed,
                failed ? "some failed (FAIL lines above)" : "none failed");
    return failed ? 1 : 0;
}
