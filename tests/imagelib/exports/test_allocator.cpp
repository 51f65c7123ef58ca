// The library allocator with the system allocator and with application functions, its
// 64-bit size checks and the memory statistics.
#include <malloc.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imagelib/exports/lifecycle.h"
#include "imagelib/services/block_registry.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

// Application functions that count their calls and remember their blocks' sizes.
struct AppCalls {
    int alloc = 0, release = 0, realloc = 0, usable = 0;
    std::map<void*, size_t> sizes;
};
AppCalls gApp;

void* AppAlloc(size_t size)
{
    ++gApp.alloc;
    void* p = std::malloc(size);
    std::memset(p, 0xEE, size);
    gApp.sizes[p] = size;
    return p;
}
void AppFree(void* p)
{
    ++gApp.release;
    gApp.sizes.erase(p);
    std::free(p);
}
void* AppRealloc(void* p, size_t size)
{
    ++gApp.realloc;
    gApp.sizes.erase(p);
    void* q = std::realloc(p, size);
    gApp.sizes[q] = size;
    return q;
}
size_t AppUsable(void* p)
{
    ++gApp.usable;
    return gApp.sizes[p];
}

// A pool shared by all threads that hands the slot released last out first, as a shared
// application heap may: the address one thread gives back is the next one another gets.
// Growth always moves to another slot.
namespace lifo {
constexpr size_t kSlots = 16, kSlotBytes = 256;
std::mutex gLock;
alignas(16) uint8_t gBytes[kSlots][kSlotBytes];
size_t gHeld[kSlots];
std::vector<size_t> gFree;

size_t SlotOf(void* p) { return size_t(static_cast<uint8_t*>(p) - gBytes[0]) / kSlotBytes; }

void Reset()
{
    gFree.clear();
    for (size_t i = kSlots; i-- > 0;) gFree.push_back(i);
}

void* TakeLocked(size_t size)
{
    if (size > kSlotBytes || gFree.empty()) return nullptr;
    size_t slot = gFree.back();
    gFree.pop_back();
    gHeld[slot] = size;
    return gBytes[slot];
}

void* Alloc(size_t size)
{
    std::lock_guard<std::mutex> hold(gLock);
    return TakeLocked(size);
}
void Free(void* p)
{
    std::lock_guard<std::mutex> hold(gLock);
    gFree.push_back(SlotOf(p));
}
void* Realloc(void* p, size_t size)
{
    void* moved;
    {
        std::lock_guard<std::mutex> hold(gLock);
        moved = TakeLocked(size);
        if (!moved) return nullptr;
        std::memcpy(moved, p, gHeld[SlotOf(p)]);
        gFree.push_back(SlotOf(p));
    }
    // Lets the other thread take the old slot before this growth returns.
    std::this_thread::yield();
    return moved;
}
size_t Usable(void* p)
{
    std::lock_guard<std::mutex> hold(gLock);
    return gHeld[SlotOf(p)];
}
}  // namespace lifo

class AllocatorTest : public LibraryStateTest {
protected:
    void SetUp() override
    {
        LibraryStateTest::SetUp();
        gApp = AppCalls{};
    }
};

bool AllZero(const void* p, size_t n)
{
    auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

TEST_F(AllocatorTest, ZeroFillCoversNewGrownAndReusedBlocks)
{
    auto* p = static_cast<uint8_t*>(AllocateMemory(nullptr, 100, kAllocZeroFill));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 100));
    std::memset(p, 0xAB, 100);
    // A block large enough is reused and zeroed over the request only.
    EXPECT_EQ(AllocateMemory(p, 50, kAllocZeroFill), p);
    EXPECT_TRUE(AllZero(p, 50));
    EXPECT_EQ(p[50], 0xAB);
    std::memset(p, 0xAB, 100);
    p = static_cast<uint8_t*>(AllocateMemory(p, 100000, kAllocZeroFill));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 100000));
    EXPECT_EQ(FreeMemory(p), 0);
    EXPECT_EQ(FreeMemory(nullptr), 0);
}

TEST_F(AllocatorTest, SizesThatDoNotFitFailInsteadOfWrapping)
{
    // 4 GiB + 16 would be 16 bytes when cut to 32 bits.
    const uint64_t wraps = (uint64_t(1) << 32) + 16;
    void* small = AllocateMemory(nullptr, 16, 0);
    ASSERT_NE(small, nullptr);
    for (uint64_t size : {wraps, kAllocMaxSize + 1, ~uint64_t(0)}) {
        EXPECT_EQ(AllocateMemory(nullptr, size, kAllocZeroFill), nullptr) << size;
        EXPECT_EQ(AllocateMemory(small, size, kAllocZeroFill), nullptr) << size;
        EXPECT_EQ(AllocateMemoryInternal(nullptr, size, 0), nullptr) << size;
    }
    EXPECT_GE(malloc_usable_size(small), 16u);  // the old block is still allocated
    FreeMemory(small);

    ASSERT_EQ(SetAllocFunctions(AppAlloc, AppFree, AppRealloc, AppUsable), 1);
    EXPECT_EQ(AllocateMemory(nullptr, wraps, 0), nullptr);
    EXPECT_EQ(gApp.alloc, 0);
}

TEST_F(AllocatorTest, ApplicationFunctionsServeEveryCallWhenAllFourAreSet)
{
    ASSERT_EQ(SetAllocFunctions(AppAlloc, AppFree, AppRealloc, AppUsable), 1);
    auto* p = static_cast<uint8_t*>(AllocateMemory(nullptr, 64, kAllocZeroFill));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(gApp.alloc, 1);
    EXPECT_TRUE(AllZero(p, 64));
    EXPECT_EQ(AllocateMemory(p, 32, 0), p);  // fits: kept
    EXPECT_EQ(gApp.realloc, 0);
    p = static_cast<uint8_t*>(AllocateMemory(p, 128, kAllocZeroFill));
    EXPECT_EQ(gApp.realloc, 1);
    EXPECT_TRUE(AllZero(p, 128));
    FreeMemory(p);
    FreeMemory(nullptr);
    EXPECT_EQ(gApp.release, 1);
    EXPECT_TRUE(gApp.sizes.empty());
}

TEST_F(AllocatorTest, APartialSetOfFunctionsRefusesToWork)
{
    void* before = AllocateMemory(nullptr, 8, 0);
    EXPECT_EQ(SetAllocFunctions(AppAlloc, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(AllocateMemory(nullptr, 8, 0), nullptr);
    EXPECT_EQ(gApp.alloc, 0);
    EXPECT_EQ(FreeMemory(before), 0);  // releases nothing
    EXPECT_EQ(UsableMemorySize(before), 0u);
    SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
    EXPECT_GE(UsableMemorySize(before), 8u);
    FreeMemory(before);
}

TEST_F(AllocatorTest, StatisticsTrackBlocksWithTheirNodeSize)
{
    void* untracked = AllocateMemory(nullptr, 1000, 0);
    SetDebugLevel(kDebugMemoryStats);
    void* a = AllocateMemory(nullptr, 100, 0);
    EXPECT_EQ(MemoryUsage_Current(), 124u);
    EXPECT_EQ(AllocateMemory(a, 50, kAllocZeroFill), a);  // reuse keeps the tracked size
    EXPECT_EQ(MemoryUsage_Current(), 124u);
    a = AllocateMemory(a, 200, 0);  // growth adds the difference
    EXPECT_EQ(MemoryUsage_Current(), 224u);
    void* b = AllocateMemory(nullptr, 10, 0);
    EXPECT_EQ(MemoryUsage_Current(), 258u);
    FreeMemory(a);
    EXPECT_EQ(MemoryUsage_Current(), 34u);
    EXPECT_EQ(MemoryUsage_Max(), 258u);
    FreeMemory(untracked);  // allocated before tracking: no change
    EXPECT_EQ(MemoryUsage_Current(), 34u);
    FreeMemory(b);
    EXPECT_EQ(MemoryUsage_Current(), 0u);
}

TEST_F(AllocatorTest, LastTerminateLogsAndClearsTheStatistics)
{
    LogInto(kDebugMemoryStats | 1);
    SetInitializeStatus(2);
    void* p = AllocateMemory(nullptr, 76, 0);
    TerminateLib();
    EXPECT_EQ(MemoryUsage_Current(), 100u);
    TerminateLib();
    EXPECT_EQ(MemoryUsage_Current(), 0u);
    EXPECT_EQ(MemoryUsage_Max(), 0u);
    std::string log = Log();
    EXPECT_NE(log.find("Out: Current memory usage: 100\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Out: Maximum memory usage: 100\n"), std::string::npos);
    FreeMemory(p);
}

TEST_F(AllocatorTest, SettingFunctionsOnAnOpenLibraryWarnsButInstalls)
{
    LogInto(1);
    SetInitializeStatus(1);
    EXPECT_EQ(SetAllocFunctions(AppAlloc, AppFree, AppRealloc, AppUsable), 1);
    EXPECT_NE(Log().find("Warning!!Should be called before InitializeLib() and after TerminateLib()."),
              std::string::npos);
    FreeMemory(AllocateMemory(nullptr, 4, 0));
    EXPECT_EQ(gApp.alloc, 1);
}

// Exports take a caller's *pDes only when it is a live block of the library, at the size
// the record holds: every path that hands out, grows, moves or releases a block keeps it.
TEST_F(AllocatorTest, TheBlockRecordFollowsEveryAllocationGrowthAndRelease)
{
    int onStack = 0;
    void* callers = std::malloc(64);
    uint64_t size = 0;
    EXPECT_FALSE(FindLibraryBlock(nullptr, &size));
    EXPECT_FALSE(FindLibraryBlock(&onStack, &size));
    EXPECT_FALSE(FindLibraryBlock(callers, &size));

    for (bool application : {false, true}) {
        SCOPED_TRACE(application ? "application functions" : "system allocator");
        if (application) {
            ASSERT_EQ(SetAllocFunctions(AppAlloc, AppFree, AppRealloc, AppUsable), 1);
        }
        void* p = AllocateMemory(nullptr, 100, 0);
        ASSERT_TRUE(FindLibraryBlock(p, &size));
        EXPECT_EQ(size, 100u);
        EXPECT_EQ(AllocateMemory(p, 40, 0), p);  // kept: still holds the larger size
        ASSERT_TRUE(FindLibraryBlock(p, &size));
        EXPECT_EQ(size, 100u);
        void* grown = AllocateMemory(p, 1 << 20, 0);
        ASSERT_NE(grown, nullptr);
        ASSERT_TRUE(FindLibraryBlock(grown, &size));
        EXPECT_EQ(size, uint64_t(1) << 20);
        if (grown != p) {
            EXPECT_FALSE(FindLibraryBlock(p, &size));
        }
        FreeMemory(grown);
        EXPECT_FALSE(FindLibraryBlock(grown, &size));
    }
    SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);

    void* internal = AllocateMemoryInternal(nullptr, 24, 0);
    EXPECT_TRUE(FindLibraryBlock(internal, &size));
    // The block that holds an address: its start, a byte inside, not the byte past its end.
    const auto* bytes = static_cast<const uint8_t*>(internal);
    const void* start = nullptr;
    for (int at : {0, 1, 23}) {
        EXPECT_TRUE(FindLibraryBlockHolding(bytes + at, &start, &size)) << at;
        EXPECT_EQ(start, internal);
        EXPECT_EQ(size, 24u);
    }
    EXPECT_FALSE(FindLibraryBlockHolding(bytes + 24, &start, &size) && start == internal);
    EXPECT_FALSE(FindLibraryBlockHolding(&onStack, &start, &size));
    FreeMemoryInternal(internal);
    EXPECT_FALSE(FindLibraryBlock(internal, &size));
    std::free(callers);
}

// Two threads allocate, grow and release over one shared pool that reuses a released
// address at once: one thread's growth or release must never drop the block another
// thread has just been handed at the old address.
TEST_F(AllocatorTest, TheBlockRecordKeepsEveryThreadsBlocksOverASharedPool)
{
    lifo::Reset();
    ASSERT_EQ(SetAllocFunctions(lifo::Alloc, lifo::Free, lifo::Realloc, lifo::Usable), 1);
    std::atomic<bool> failed{false};
    // Each thread keeps up to three blocks: it allocates one, grows its oldest one step
    // and releases the oldest once fully grown, checking all its blocks after each step.
    auto run = [&failed](std::string* problem) {
        std::vector<std::pair<void*, uint64_t>> live;
        auto allRecorded = [&](const char* step) {
            for (auto& [block, want] : live) {
                uint64_t size = 0;
                if (FindLibraryBlock(block, &size) && size == want) continue;
                *problem = std::string("a live block is not in the record at its size after ") + step;
                failed = true;
                return false;
            }
            return true;
        };
        for (int round = 0; round < 20000 && !failed; ++round) {
            if (live.size() < 3) {
                if (void* p = AllocateMemory(nullptr, 32, 0)) live.emplace_back(p, 32);
                if (!allRecorded("an allocation")) break;
            }
            if (live.empty()) continue;
            auto& [oldest, size] = live.front();
            if (size < 200) {
                const uint64_t next = size == 32 ? 96 : 200;
                if (void* grown = AllocateMemory(oldest, next, 0)) live.front() = {grown, next};
                if (!allRecorded("a growth")) break;
            } else {
                FreeMemory(oldest);
                live.erase(live.begin());
                if (!allRecorded("a release")) break;
            }
        }
        for (auto& block : live) FreeMemory(block.first);
    };
    std::string problems[2];
    std::thread other(run, &problems[1]);
    run(&problems[0]);
    other.join();
    EXPECT_EQ(problems[0], "");
    EXPECT_EQ(problems[1], "");
}

}  // namespace
