// The resolutions a sweep over the offered ones runs at: every one of a range with
// PELVOX_RESOLUTION_SWEEP=full; otherwise the range's ends, the resolutions the scanner
// scans at and their neighbours, and one in every kSampleEvery of the rest, drawn from a
// seed (PELVOX_RESOLUTION_SEED sets it) that a failure names (Describe) so that it can be
// run again.
#pragma once

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "qv/qv_types.h"

namespace resolution_sample {

constexpr DWORD kSampleEvery = 6;
constexpr unsigned long kDefaultSeed = 7;

inline unsigned long Seed()
{
    const char* text = std::getenv("PELVOX_RESOLUTION_SEED");
    return text && *text ? std::strtoul(text, nullptr, 10) : kDefaultSeed;
}

// The resolutions from wFrom up to wTo, both included, that the sweep runs at.
inline std::vector<DWORD> Resolutions(DWORD wFrom, DWORD wTo)
{
    std::set<DWORD> chosen;
    const char* sweep = std::getenv("PELVOX_RESOLUTION_SWEEP");
    if (sweep && std::string(sweep) == "full") {
        for (DWORD dpi = wFrom; dpi <= wTo; ++dpi) chosen.insert(dpi);
        return {chosen.begin(), chosen.end()};
    }
    chosen = {wFrom, wTo};
    for (DWORD scanned : {200u, 300u, 600u})
        for (DWORD dpi = scanned - 1; dpi <= scanned + 1; ++dpi)
            if (dpi >= wFrom && dpi <= wTo) chosen.insert(dpi);
    std::mt19937 random(Seed() ^ (wFrom << 16) ^ wTo);
    std::uniform_int_distribution<DWORD> any(wFrom, wTo);
    const size_t wanted = chosen.size() + (wTo - wFrom + 1) / kSampleEvery;
    while (chosen.size() < wanted) chosen.insert(any(random));
    return {chosen.begin(), chosen.end()};
}

// What a failure says of the sample it failed in.
inline std::string Describe()
{
    const char* sweep = std::getenv("PELVOX_RESOLUTION_SWEEP");
    if (sweep && std::string(sweep) == "full") return "every resolution";
    return "resolutions sampled with PELVOX_RESOLUTION_SEED=" + std::to_string(Seed());
}

}  // namespace resolution_sample
