// One case of the blank-page truth table: the page of a seed in its eight turns and
// mirrors, at 1, 8 and 24 bits (rows padded or not), through BlankPageDetection's
// histogram method and its code-size method; every verdict the page's truth forbids, or
// any failure, is a line of the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace blank_truth {

struct CaseResult {
    std::string page;                   // the page's description
    std::vector<std::string> failures;  // one a wrong verdict
};

CaseResult RunCase(uint64_t seed);

// The seed of case `index` of the sample drawn from `sampleSeed`.
uint64_t CaseSeed(uint64_t sampleSeed, uint64_t index);

}  // namespace blank_truth
