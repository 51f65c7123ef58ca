// What the stand-in libraries of the open and close tests answer, and what they were
// asked. The libraries reach it through the hooks in fakes/fake_hooks.h, which the
// test program exports.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backend/older_driver_api.h"
#include "driver/api/qv_api.h"

struct FakeWorld {
    std::vector<std::string> journal;          // calls in order; tag reads as "tag N"
    std::map<std::string, long> results;       // injected results by call name
    std::map<unsigned, long> tagResults;       // injected results by tag
    std::map<unsigned, uint32_t> tagValues;
    DEVICEABILITY_VER200 ability{};
    std::vector<uint8_t> nvm;
    std::vector<LONGPAGELENGTHINDEX> longPageTable;
    SCANNERABILITYEX abilityEx{};
    NVMDATA olderNvm{};
    std::vector<std::pair<uint32_t, std::string>> debugModes;

    // A duplex feeder scanner with vertical overscan limits and a long-page table.
    void Reset();
};

extern FakeWorld g_world;

// The journal as one line: "a b c".
std::string Journal();
