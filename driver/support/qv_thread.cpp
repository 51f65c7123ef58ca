// POSIX implementation of the thread, mutex, critical-section and condition wrappers.
#include "driver/support/qv_thread.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <new>
#include <unistd.h>

#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

static_assert(sizeof(pthread_t) <= sizeof(QV_THREAD), "a thread handle must hold a pthread_t");

namespace {
// The log writer takes locks of its own: a failure inside it is not logged again.
thread_local bool tlsReportingFailure = false;

// Every signal but those a fault raises in the thread that caused it.
sigset_t AsynchronousSignals()
{
    sigset_t set;
    sigfillset(&set);
    for (int nSignal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&set, nSignal);
    return set;
}

struct ThreadStart {
    QvThreadRoutine pRoutine;
    void* pArgument;
    QvThreadFailure pOnFailure;
};

// The status the exception being handled stands for.
long StatusOfCurrentException()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return -MOKU_ALLOCATE_MEMORY_FAILED;
    } catch (...) {
        return -MOKU_SYSTEM_ERROR;
    }
}

// The frame every thread starts in: an exception that ends the routine would end the
// whole process (the caller's front end with it), so it ends the thread instead.
void* ThreadTop(void* pStart)
{
    const ThreadStart start = *static_cast<ThreadStart*>(pStart);
    delete static_cast<ThreadStart*>(pStart);
    long lStatus = 0;
    try {
        return start.pRoutine(start.pArgument);
    } catch (...) {
        // The thread's exit or cancellation is an unwind that must go on: it carries no
        // C++ object, so current_exception() is empty for it alone. (Its thrown type or a
        // reference to abi::__forced_unwind would be read from an object that is not there.)
        if (!std::current_exception()) throw;
        lStatus = StatusOfCurrentException();
    }
    try {
        DbgPrintf(1, "thread %llu ended by an exception: status %ld",
                  static_cast<unsigned long long>(GetCurrentQvThreadId()), lStatus);
        if (start.pOnFailure) start.pOnFailure(start.pArgument, lStatus);
        DbgDelThread(GetCurrentQvThreadId());
    } catch (...) {
    }
    return nullptr;
}

}  // namespace

bool CheckQvResult(const char* pszCall, int nResult)
{
    if (nResult == 0) return true;
    if (!tlsReportingFailure) {
        tlsReportingFailure = true;
        char szText[64];
        DbgPrintf(1, "%s failed: %d (%s)", pszCall, nResult, strerror_r(nResult, szText, sizeof szText));
        tlsReportingFailure = false;
    }
    return false;
}

bool CreateQvThread(QV_THREAD* phThread, QvThreadRoutine pRoutine, void* pArgument,
                    QWORD* pdwThreadId, QvThreadFailure pOnFailure)
{
    if (pdwThreadId) *pdwThreadId = 0;
    if (!phThread || !pRoutine) {
        errno = EINVAL;
        return false;
    }
    auto* pStart = new (std::nothrow) ThreadStart{pRoutine, pArgument, pOnFailure};
    if (!pStart) {
        errno = ENOMEM;
        return false;
    }
    // The caller's signals (a Ctrl-C) are never handled on a driver thread: a handler that
    // ends the job there would end the thread's own job under it and could not join it.
    // The new thread inherits the mask.
    const sigset_t blocked = AsynchronousSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    pthread_t thread;
    const int nResult = pthread_create(&thread, nullptr, ThreadTop, pStart);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (nResult != 0) {
        delete pStart;
        errno = nResult;
        return false;
    }
    *phThread = static_cast<QV_THREAD>(thread);
    return true;
}

long ThreadStartStatus()
{
    return errno == ENOMEM || errno == EAGAIN ? -MOKU_ALLOCATE_MEMORY_FAILED : -MOKU_SYSTEM_ERROR;
}

bool WaitQvThread(QV_THREAD hThread)
{
    return pthread_join(static_cast<pthread_t>(hThread), nullptr) == 0;
}

bool DestroyQvThread(QV_THREAD* phThread)
{
    if (phThread) *phThread = 0;
    return true;
}

void InitialInvalidQvThread(QV_THREAD* phThread)
{
    if (phThread) *phThread = 0;
}

bool IsValidQvThread(QV_THREAD hThread) { return hThread != 0; }

void ExitQvThread() { pthread_exit(nullptr); }

QWORD GetCurrentQvThreadId() { return static_cast<QWORD>(pthread_self()); }

DWORD GetCurrentQvProcessId() { return static_cast<DWORD>(getpid()); }

bool CreateQvMutex(QV_MUTEX* pMutex) { return pthread_mutex_init(pMutex, nullptr) == 0; }
bool DestroyQvMutex(QV_MUTEX* pMutex) { return pthread_mutex_destroy(pMutex) == 0; }
int LockQvMutex(QV_MUTEX* pMutex) { return pthread_mutex_lock(pMutex); }
int UnlockQvMutex(QV_MUTEX* pMutex) { return pthread_mutex_unlock(pMutex); }
void InitialInvalidQvMutex(QV_MUTEX*) {}
bool IsValidQvMutex(QV_MUTEX*) { return true; }

bool CreateQvCriticalSection(QV_CRITICAL_SECTION* pSection) { return CreateQvMutex(pSection); }
bool DestroyQvCriticalSection(QV_CRITICAL_SECTION* pSection) { return DestroyQvMutex(pSection); }
int EnterQvCriticalSection(QV_CRITICAL_SECTION* pSection) { return LockQvMutex(pSection); }
int LeaveQvCriticalSection(QV_CRITICAL_SECTION* pSection) { return UnlockQvMutex(pSection); }
void InitialInvalidQvCriticalSection(QV_CRITICAL_SECTION*) {}
bool IsValidQvCriticalSection(QV_CRITICAL_SECTION*) { return true; }

bool CreateQvCondition(QV_CONDITION* pCondition) { return pthread_cond_init(pCondition, nullptr) == 0; }
bool DestroyQvCondition(QV_CONDITION* pCondition) { return pthread_cond_destroy(pCondition) == 0; }
int SignalQvCondition(QV_CONDITION* pCondition) { return pthread_cond_signal(pCondition); }
int BroadcastQvCondition(QV_CONDITION* pCondition) { return pthread_cond_broadcast(pCondition); }
int WaitQvCondition(QV_CONDITION* pCondition, QV_MUTEX* pMutex) { return pthread_cond_wait(pCondition, pMutex); }
void InitialInvalidQvCondition(QV_CONDITION*) {}
bool IsValidQvCondition(QV_CONDITION*) { return true; }

QvLock::QvLock(QV_MUTEX* pMutex_) : pMutex(pMutex_), blHeld(CheckQvResult("lock", LockQvMutex(pMutex_))) {}

bool QvLock::Wait(QV_CONDITION* pCondition)
{
    return blHeld && CheckQvResult("condition wait", WaitQvCondition(pCondition, pMutex));
}

void QvLock::Unlock()
{
    if (!blHeld) return;
    blHeld = false;
    CheckQvResult("unlock", UnlockQvMutex(pMutex));
}

bool WakeOne(QV_CONDITION* pCondition) { return CheckQvResult("condition signal", SignalQvCondition(pCondition)); }
bool WakeAll(QV_CONDITION* pCondition) { return CheckQvResult("condition broadcast", BroadcastQvCondition(pCondition)); }

bool JoinQvThread(QV_THREAD hThread) { return CheckQvResult("thread join", pthread_join(static_cast<pthread_t>(hThread), nullptr)); }
