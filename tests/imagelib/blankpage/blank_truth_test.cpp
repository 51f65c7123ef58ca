// Pages with known marks (truth_page.h) through BlankPageDetection in every turn and
// mirror, at 1, 8 and 24 bits, by both methods: no page whose marks reach past the margin
// is blank, and no page with nothing but marks in the margin and specks is content.
// A sample of cases from a seed that changes from run to run; PELVOX_BLANK_SEED=N runs a
// sample again, PELVOX_BLANK_CASES=N sets its size, PELVOX_BLANK_CASE=N runs one case.
// blank_truth_sweep runs any number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "tests/imagelib/blankpage/truth_case.h"

namespace {

uint64_t FromEnvironment(const char* name, uint64_t otherwise)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

void Check(uint64_t caseSeed, const std::string& sample)
{
    const blank_truth::CaseResult r = blank_truth::RunCase(caseSeed);
    for (const std::string& f : r.failures)
        ADD_FAILURE() << f << "\n  page: " << r.page << "\n  PELVOX_BLANK_CASE=" << caseSeed
                      << " runs this case alone" << sample;
}

TEST(BlankTruth, PagesGetTheirMarksVerdict)
{
    if (const uint64_t one = FromEnvironment("PELVOX_BLANK_CASE", 0)) return Check(one, "");
    const uint64_t seed = FromEnvironment("PELVOX_BLANK_SEED", std::random_device{}());
    const uint64_t cases = FromEnvironment("PELVOX_BLANK_CASES", 6);
    const std::string sample = "; PELVOX_BLANK_SEED=" + std::to_string(seed) + " runs the sample";
    std::printf("blank-page truth sample: PELVOX_BLANK_SEED=%llu, %llu cases\n", (unsigned long long)seed,
                (unsigned long long)cases);
    for (uint64_t i = 0; i < cases; ++i) Check(blank_truth::CaseSeed(seed, i), sample);
}

}  // namespace
