// The stand-in libraries' answers (see fake_world.h) and the hooks they call.
#include "tests/backend/fake_world.h"
#include "tests/backend/fakes/fake_hooks.h"

#include <cstring>

FakeWorld g_world;

// Assigning a fresh world drops all scripts, results and journal entries of the previous test; a
// test therefore sets its own values after this call, on top of the defaults below.
void FakeWorld::Reset()
{
    *this = FakeWorld{};
    ability.Version = 200;
    ability.Size = sizeof ability;
    ability.DeviceType = 0x04;
    ability.ScanMethod = 0x10;
    ability.OpticalRes = 600;
    ability.LongPageLengthIndex = 2;
    ability.ScannerCapability1 = 1u << 20;
    NVMDATA_VER200 block{};
    block.Version = 200;
    block.Size = sizeof block;
    block.PadScanCount = 77;
    nvm.assign(reinterpret_cast<const uint8_t*>(&block),
               reinterpret_cast<const uint8_t*>(&block) + sizeof block);
    longPageTable = {{1, 30, 17000}, {2, 60, 34000}};
}

std::string Journal()
{
    std::string line;
    for (const std::string& call : g_world.journal)
        line += (line.empty() ? "" : " ") + call;
    return line;
}

extern "C" {

long FakeLibraryCall(const char* name) { return FakeLibraryCallWith(name, ""); }

long FakeLibraryCallWith(const char* name, const char* args)
{
    // Journaled before the result is chosen, so a call scripted to fail shows up too.
    g_world.journal.push_back(*args ? std::string(name) + " " + args : std::string(name));
    auto seq = g_world.resultSequences.find(name);
    // A sequence is used up from the front, then the fixed result takes over: with {-1, 0} queued
    // and 5 fixed, the calls return -1, 0, 5, 5. A name with neither returns 0.
    if (seq != g_world.resultSequences.end() && !seq->second.empty()) {
        const long rc = seq->second.front();
        seq->second.erase(seq->second.begin());
        return rc;
    }
    auto it = g_world.results.find(name);
    return it == g_world.results.end() ? 0 : it->second;
}

void FakeLibraryRecordIn(const char* name, const void* bytes, size_t size)
{
    const auto* b = static_cast<const uint8_t*>(bytes);
    g_world.recordsIn[name].assign(b, b + size);
}

int FakeLibraryFeederHasPaper(void)
{
    // A negative feederPaper leaves the answer to the page queue; zero or more is returned as it
    // stands, whatever is queued.
    return g_world.feederPaper >= 0 ? g_world.feederPaper : !g_world.pages.empty();
}

size_t FakeLibraryNextPage(const FakeDelivery** deliveries)
{
    g_world.delivering.clear();
    if (g_world.pages.empty()) {
        // An empty queue still gives one delivery, without data and with -2015 as its first
        // status.
        g_world.deliveringPage = {ScriptedDelivery{{}, {-2015}, -1, -1, true, 0}};
    } else {
        // The page moves into g_world before it leaves the queue, because the deliveries built
        // below point at its bytes.
        g_world.deliveringPage = std::move(g_world.pages.front());
        g_world.pages.pop_front();
    }
    for (const ScriptedDelivery& d : g_world.deliveringPage) {
        FakeDelivery f{};
        f.data = d.statusOnly ? nullptr : d.bytes.data();
        f.size = d.statusOnly ? d.statusOnlySize : static_cast<uint32_t>(d.bytes.size());
        f.lines = d.lines;
        f.pixels = d.pixels;
        // At most six statuses are copied and the rest stay zero: {7} arrives as 7, 0, 0, 0, 0, 0.
        for (size_t k = 0; k < d.status.size() && k < 6; ++k)
            f.status[k] = d.status[k];
        g_world.delivering.push_back(f);
    }
    *deliveries = g_world.delivering.data();
    return g_world.delivering.size();
}

const void* FakeLibraryRecord(const char* name, size_t* size)
{
    const std::string which = name;
    if (which == "ability") {
        *size = sizeof g_world.ability;
        return &g_world.ability;
    }
    if (which == "nvm") {
        *size = g_world.nvm.size();
        return g_world.nvm.data();
    }
    if (which == "ability_ex") {
        *size = sizeof g_world.abilityEx;
        return &g_world.abilityEx;
    }
    if (which == "image_info") {
        *size = sizeof g_world.imageInfo;
        return &g_world.imageInfo;
    }
    // A stream record of zero width counts as absent and falls through to the null answer with
    // size 0.
    if (which == "jpeg_stream" && g_world.jpegStream.width != 0) {
        *size = sizeof g_world.jpegStream;
        return &g_world.jpegStream;
    }
    if (which == "older_nvm") {
        *size = sizeof g_world.olderNvm;
        return &g_world.olderNvm;
    }
    *size = 0;
    return nullptr;
}

long FakeLibraryTagRead(unsigned tag, void* buffer, unsigned count)
{
    g_world.journal.push_back("tag " + std::to_string(tag));
    auto failed = g_world.tagResults.find(tag);
    // An entry here ends the read with its result, even a zero one, and leaves the buffer
    // untouched.
    if (failed != g_world.tagResults.end())
        return failed->second;
    if (tag == TAG_LONG_PAGE_LENGTH_TABLE) {
        const size_t bytes = g_world.longPageTable.size() * sizeof(LONGPAGELENGTHINDEX);
        std::memcpy(buffer, g_world.longPageTable.data(), count < bytes ? count : bytes);
        return 0;
    }
    const uint32_t value = g_world.tagValues.count(tag) ? g_world.tagValues[tag] : 0;
    if (tag == 11) {  // the older interface's maximum page length, a 32-bit value
        std::memcpy(buffer, &value, sizeof value);
    } else {
        // Only the low 16 bits are written, so 70000 reads back as 4464. Neither this copy nor the
        // 32-bit one looks at count: the buffer must have room for it.
        const uint16_t word = static_cast<uint16_t>(value);
        std::memcpy(buffer, &word, sizeof word);
    }
    return 0;
}

void FakeLibraryDebugMode(uint32_t level, const char* path)
{
    g_world.debugModes.emplace_back(level, path);
}

}  // extern "C"
