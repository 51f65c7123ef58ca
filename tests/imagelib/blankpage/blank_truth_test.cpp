// Pages with known marks (truth_page.h) through BlankPageDetection in every turn and
// mirror, at 1, 8 and 24 bits, by both methods: no page whose marks reach past the margin
// is blank, and no page with nothing but marks in the margin and specks is content.
// A few random cases a run, others each time (tests/sampling/run_seed.h: PELVOX_TEST_SEED=N
// repeats them); PELVOX_BLANK_CASES=N runs more, PELVOX_BLANK_CASE=N one case.
// blank_truth_sweep runs as many as asked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/imagelib/blankpage/truth_case.h"
#include "tests/sampling/run_seed.h"

namespace {

uint64_t FromEnvironment(const char* name, uint64_t otherwise)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

// A failure is followed by the run seed's note too (run_seed.h) when it came from the sample.
void Check(uint64_t caseSeed)
{
    const blank_truth::CaseResult r = blank_truth::RunCase(caseSeed);
    for (const std::string& f : r.failures)
        ADD_FAILURE() << f << "\n  page: " << r.page << "\n  PELVOX_BLANK_CASE=" << caseSeed
                      << " runs this case alone";
}

TEST(BlankTruth, PagesGetTheirMarksVerdict)
{
    if (const uint64_t one = FromEnvironment("PELVOX_BLANK_CASE", 0)) return Check(one);
    const uint64_t seed = run_seed::For(0);
    const uint64_t cases = FromEnvironment("PELVOX_BLANK_CASES", 6);
    std::printf("blank-page truth sample: %llu cases (%s)\n", (unsigned long long)cases, run_seed::Note().c_str());
    for (uint64_t i = 0; i < cases; ++i) Check(blank_truth::CaseSeed(seed, i));
}

}  // namespace
