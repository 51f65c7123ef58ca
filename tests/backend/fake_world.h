// What the stand-in libraries of the open and close tests answer, and what they were
// asked. The libraries reach it through the hooks in fakes/fake_hooks.h, which the
// test program exports.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "backend/binding/older_driver_api.h"
#include "qv/qv_api.h"
#include "tests/backend/fakes/fake_hooks.h"

// One call of the image call-back: bytes (or a status-only call), lines, pixels and
// the status list.
struct ScriptedDelivery {
    std::vector<uint8_t> bytes;
    std::vector<long long> status;
    long lines = -1;
    long pixels = -1;
    bool statusOnly = false;
    uint32_t statusOnlySize = 0;  // 0 or 0xFFFFFFFF
};
using ScriptedPage = std::vector<ScriptedDelivery>;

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
    std::map<std::string, std::vector<long>> resultSequences;  // taken before `results`
    std::map<std::string, std::vector<uint8_t>> recordsIn;     // last record handed in
    std::deque<ScriptedPage> pages;  // what each QVStartScan delivers
    int feederPaper = -1;            // -1: paper while scripted pages remain
    IMAGEINFORMATION_VER200 imageInfo{};
    // What the next JPEG stream holds (width, lines, bits per pixel); width 0: the page
    // the caller describes.
    struct StreamFacts {
        uint32_t width, lines, bits;
    } jpegStream{};
    // The page being delivered (the stand-in driver's thread reads it).
    std::vector<FakeDelivery> delivering;
    ScriptedPage deliveringPage;

    // A duplex feeder scanner with vertical overscan limits and a long-page table.
    void Reset();
};

extern FakeWorld g_world;

// The journal as one line: "a b c".
std::string Journal();
