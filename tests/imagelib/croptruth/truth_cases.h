// A case through the roads it is asked for, its failures as one-line reproducers, and
// its page and crops as PNM files for looking at.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/imagelib/croptruth/truth_roads.h"

namespace croptruth {

struct CaseFailure {
    uint64_t seed;
    Road road;
    Engine engine;
    std::string side;
    Finding finding;
};

struct AngleSample {
    Road road;
    Engine engine;
    double error;
};

struct CaseResult {
    uint64_t seed = 0;
    std::string what;  // Describe(spec)
    int runs = 0;      // sides judged
    std::vector<CaseFailure> failures;
    std::vector<AngleSample> angles;
};

std::vector<Road> AllRoads();
std::vector<Engine> AllEngines();

// Called with every road's outcome that failed.
using FailedOutcome = std::function<void(const CasePages&, const RoadOutcome&)>;

CaseResult RunCase(uint64_t seed, const std::vector<Road>& roads, const std::vector<Engine>& engines,
                   const std::string& folder, const FailedOutcome& failed = {});

// The command that runs this case on this road alone.
std::string Reproducer(uint64_t seed, Road road, Engine engine);
// The reproducer, then what failed.
std::string FailureLine(const CaseFailure& f);

// Writes the case's pages and what the road handed out into `dir`, named by the seed,
// road, engine and side; false when a file could not be written.
bool DumpOutcome(const std::string& dir, const CasePages& pages, const RoadOutcome& outcome);

}  // namespace croptruth
