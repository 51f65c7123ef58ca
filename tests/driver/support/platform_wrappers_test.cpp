// Byte order and the thread, mutex and condition wrappers.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "driver/support/byte_order.h"
#include "driver/support/qv_thread.h"
#include "driver/support/status_codes.h"

// The device sends the most significant byte first: 01 02 03 04 stands for 0x01020304. Converting
// twice restores the value, so the same function serves both directions.
TEST(ByteOrder, DeviceBytesBecomeHostValuesAndBack)
{
    const BYTE device32[4] = {0x01, 0x02, 0x03, 0x04};
    DWORD dwValue;
    std::memcpy(&dwValue, device32, 4);
    EXPECT_EQ(DeviceToHostDWORD(dwValue), 0x01020304u);
    EXPECT_EQ(DeviceToHostDWORD(DeviceToHostDWORD(dwValue)), dwValue);

    const BYTE device16[2] = {0x01, 0x02};
    WORD wValue;
    std::memcpy(&wValue, device16, 2);
    EXPECT_EQ(DeviceToHostWORD(wValue), 0x0102u);
    EXPECT_EQ(DeviceToHostWORD(DeviceToHostWORD(wValue)), wValue);
}

// Fields of byte-packed records sit at odd addresses; the in-place forms must cope.
TEST(ByteOrder, InPlaceFormsWorkOnUnalignedFields)
{
    // The QWORD lies at offsets 1 to 8, the WORD at 9 and 10, the DWORD at 11 to 14. The 0xEE
    // bytes at both ends must survive, which shows that no conversion reaches beyond its field.
    BYTE record[16] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0A, 0x0B, 0x11, 0x12, 0x13, 0x14, 0xEE};
    DeviceToHostQWORDPtr(reinterpret_cast<QWORD*>(record + 1));
    DeviceToHostWORDPtr(reinterpret_cast<WORD*>(record + 9));
    DeviceToHostDWORDPtr(reinterpret_cast<DWORD*>(record + 11));
    const BYTE expected[16] = {0xEE, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x0B, 0x0A, 0x14, 0x13, 0x12, 0x11, 0xEE};
    EXPECT_EQ(0, std::memcmp(record, expected, sizeof record));

    QWORD qwValue;
    std::memcpy(&qwValue, expected + 1, 8);
    // The form for pointers also returns the converted value. The first call turns the bytes 08 to
    // 01 into 0x0807060504030201, and the second swaps the stored field back to qwValue.
    std::memcpy(record, expected + 1, 8);
    EXPECT_EQ(DeviceToHostQWORDPtr(reinterpret_cast<QWORD*>(record)), 0x0807060504030201ull);
    EXPECT_EQ(DeviceToHostQWORDPtr(reinterpret_cast<QWORD*>(record)), qwValue);
}

namespace {
// The mutex guards blReady and dwWorkerId. The flag is needed beside the condition because a
// signal sent while nobody waits is lost.
struct Handshake {
    QV_MUTEX mutex;
    QV_CONDITION condition;
    bool blReady = false;
    QWORD dwWorkerId = 0;
};

void* Worker(void* pArgument)
{
    Handshake* pShake = static_cast<Handshake*>(pArgument);
    LockQvMutex(&pShake->mutex);
    // Stored before the flag is raised and under the same lock, so whoever sees blReady also sees
    // the id.
    pShake->dwWorkerId = GetCurrentQvThreadId();
    pShake->blReady = true;
    SignalQvCondition(&pShake->condition);
    UnlockQvMutex(&pShake->mutex);
    // Ends the thread here, after the mutex has been released; a thread ending with the lock held
    // would block the waiting test.
    ExitQvThread();
    return nullptr;
}
} // namespace

TEST(QvThread, HandleLifecycleAndConditionHandshake)
{
    Handshake shake;
    ASSERT_TRUE(CreateQvMutex(&shake.mutex));
    ASSERT_TRUE(CreateQvCondition(&shake.condition));

    QV_THREAD hThread = 0x1234;
    InitialInvalidQvThread(&hThread);
    EXPECT_FALSE(IsValidQvThread(hThread));

    // Starts at a value other than 0 to show that CreateQvThread writes it. The thread's real id
    // comes from the worker, through dwWorkerId.
    QWORD dwId = 99;
    ASSERT_TRUE(CreateQvThread(&hThread, Worker, &shake, &dwId));
    EXPECT_TRUE(IsValidQvThread(hThread));
    EXPECT_EQ(dwId, 0u);

    // Taken before blReady is read. If the worker was faster, the flag is already set and the loop
    // does not wait; otherwise the loop also copes with a wake-up that has no signal behind it.
    LockQvMutex(&shake.mutex);
    while (!shake.blReady) EXPECT_EQ(WaitQvCondition(&shake.condition, &shake.mutex), 0);
    UnlockQvMutex(&shake.mutex);

    // Once the thread has ended, dwWorkerId can be read without the lock, and the condition and
    // mutex can be destroyed with no user left.
    EXPECT_TRUE(WaitQvThread(hThread));
    EXPECT_EQ(shake.dwWorkerId, hThread);
    EXPECT_NE(shake.dwWorkerId, GetCurrentQvThreadId());
    EXPECT_TRUE(DestroyQvThread(&hThread));
    EXPECT_FALSE(IsValidQvThread(hThread));

    EXPECT_TRUE(DestroyQvCondition(&shake.condition));
    EXPECT_TRUE(DestroyQvMutex(&shake.mutex));
}

// However a thread's routine ends, the thread ends alone: an exception goes to the thread's
// failure step with the status it stands for, and the thread's exit (an unwind that is no
// exception of the routine's) unwinds on without it.
TEST(QvThread, AnExceptionEndingTheRoutineReachesTheFailureStepWithItsStatus)
{
    struct Ending {
        const char* pszName;
        void* (*pRoutine)(void*);
        long lStatus;  // 0: the failure step is not called
    };
    // bad_array_new_length derives from bad_alloc and shares its status. The int is no
    // std::exception at all, yet must be reported like any other failure.
    const Ending endings[] = {
        {"return", [](void*) -> void* { return nullptr; }, 0},
        {"thread exit", [](void*) -> void* { ExitQvThread(); return nullptr; }, 0},
        {"bad_alloc", [](void*) -> void* { throw std::bad_alloc(); }, -MOKU_ALLOCATE_MEMORY_FAILED},
        {"bad_array_new_length", [](void*) -> void* { throw std::bad_array_new_length(); }, -MOKU_ALLOCATE_MEMORY_FAILED},
        {"runtime_error", [](void*) -> void* { throw std::runtime_error("x"); }, -MOKU_SYSTEM_ERROR},
        {"int", [](void*) -> void* { throw 5; }, -MOKU_SYSTEM_ERROR},
    };
    // Static so that the failure step, a lambda without captures, can reach it. It is written on
    // the other thread and read only after WaitQvThread, so it needs no lock.
    static long s_lReported;
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.pszName);
        s_lReported = 0;
        QV_THREAD hThread = 0;
        ASSERT_TRUE(CreateQvThread(&hThread, e.pRoutine, nullptr, nullptr,
                                   [](void*, long lStatus) { s_lReported = lStatus; }));
        EXPECT_TRUE(WaitQvThread(hThread));
        EXPECT_EQ(s_lReported, e.lStatus);
    }
}

// The increment is a read, an addition and a write; without the section two threads could read the
// same value and lose a count. 4 threads with 10000 rounds must give exactly 40000.
TEST(QvThread, CriticalSectionSerialisesWriters)
{
    struct Shared {
        QV_CRITICAL_SECTION cs;
        long lCount = 0;
    } shared;
    ASSERT_TRUE(CreateQvCriticalSection(&shared.cs));
    auto body = [](void* p) -> void* {
        Shared* s = static_cast<Shared*>(p);
        for (int i = 0; i < 10000; ++i) {
            EnterQvCriticalSection(&s->cs);
            ++s->lCount;
            LeaveQvCriticalSection(&s->cs);
        }
        return nullptr;
    };
    QV_THREAD threads[4];
    for (QV_THREAD& h : threads) ASSERT_TRUE(CreateQvThread(&h, body, &shared, nullptr));
    for (QV_THREAD& h : threads) EXPECT_TRUE(WaitQvThread(h));
    EXPECT_EQ(shared.lCount, 40000);
    EXPECT_TRUE(DestroyQvCriticalSection(&shared.cs));
}
