// The failed-allocation sweep: an export at a depth on its page (a subject), called again
// and again with its Nth allocation failing, over the crop engine's own work buffers, the
// library allocator (the application's functions) or the system path (malloc and operator
// new, as under a memory limit). A call whose allocation failed answers out of memory or
// exactly what the call with memory answers, never success with another page; it lets no
// exception out, leaves the page and the caller's block as given and takes back every
// block it made; the next call with memory answers as the first.
// N takes every index of the work buffers, each made by a call of its own. Over the other
// two, a call with memory is recorded first: an allocation's shape is the chain of calls
// that made it, and N takes the first and second allocation of each shape (the 2nd block
// of a loop fails with the 1st to give back), then every index past the recorded ones
// until the call makes no Nth.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/imagelib/exports/crop_export_fixture.h"

using Answer = CropAnswer;

// One export call on its page; what it hands out is copied and released. callerWritten
// tells whether the page changed, or the caller's block when the call failed.
using PageCall = std::function<Answer(bool* callerWritten)>;

// An export at a depth; its page is laid when the test runs.
struct Subject {
    const char* name;
    int bits;  // 1, 8 or 24
    std::function<PageCall()> lay;
    bool pageOut = true;  // false: the answer is the message and status alone
};

// The export call of a PageCall, with the sweep's failure armed around it alone: the
// test's own copies of the page and the output are never numbered.
int64_t Armed(const std::function<int64_t()>& exportCall);

uint64_t RowBytes(uint32_t width, int bits);

// A page of width x lines at dpi in the mode of its depth, no region, OutMode its own.
NIDATA PageRecord(int bits, uint32_t width, uint32_t lines, uint16_t dpi, uint8_t scanType);

// The answer of a call that hands out a block of the library (out, released here).
Answer Collected(int64_t msg, int64_t status, const NIDATA& ni, void* out, uint64_t bytesPerLine);
// The answer of a call that wrote the caller's block.
Answer Written(int64_t msg, int64_t status, const NIDATA& ni, const uint8_t* block, uint64_t bytesPerLine);

enum class Failing { kWorkBuffer, kLibraryAllocation, kSystem };

struct SweepCase {
    Subject subject;
    Failing failing;
};

std::string CaseName(const SweepCase& c);
void PrintTo(const SweepCase& c, std::ostream* os);
// The name generator of a table of sweep cases.
inline std::string SweepCaseTestName(const ::testing::TestParamInfo<SweepCase>& info) { return CaseName(info.param); }

class FailedAllocationSweep : public CropExportTest, public ::testing::WithParamInterface<SweepCase> {
protected:
    void SetUp() override;
    void TearDown() override;

    // The parameter's call with each allocation to fail failing in turn.
    void SweepCallShapes();

private:
    struct Outcome {
        Answer answer;
        bool callerWritten = false, failed = false, threw = false;
        uint32_t memoryLeft = 0;  // bytes of the library's blocks
        uint64_t blocksLeft = 0;  // blocks of the system path (Failing::kSystem)
    };
    Outcome Call(const PageCall& call, uint64_t failAt, bool afresh = true);
    // The call afresh with no allocation failing, the shape of each allocation recorded in
    // shapes (nullptr: none).
    Outcome RecordedCall(const PageCall& call, std::vector<uint64_t>* shapes);
};
