// Thin wrappers over POSIX threads, mutexes and condition variables through which all
// driver code reaches the platform. Create/destroy calls and WaitQvThread return true
// exactly when the POSIX call returned 0; lock, unlock, signal and wait return the
// POSIX result. The wrappers add no locking of their own. Driver code takes its locks
// through QvLock and wakes waiters through WakeOne/WakeAll, which check every result.
#pragma once

#include <pthread.h>

#include "qv/qv_types.h"

// A thread handle is the POSIX thread identifier; 0 means there is no thread.
typedef QWORD QV_THREAD;
// Mutexes pair with a condition; critical sections guard a stretch of shared state.
// Both are default POSIX mutexes.
typedef pthread_mutex_t QV_MUTEX;
typedef pthread_mutex_t QV_CRITICAL_SECTION;
typedef pthread_cond_t QV_CONDITION;

typedef void* (*QvThreadRoutine)(void* pArgument);
// What a thread does when its routine ends by an exception: called on that thread with the
// routine's argument and the status the exception stands for (-MOKU_ALLOCATE_MEMORY_FAILED
// for exhausted memory, -MOKU_SYSTEM_ERROR for anything else). Anything it throws is dropped.
typedef void (*QvThreadFailure)(void* pArgument, long lStatus);

// Starts a joinable thread that blocks every signal but those of a fault, so that the
// caller's signal handlers run on the caller's threads; *pdwThreadId (when given) is set
// to 0. No exception leaves the thread: one that ends its routine goes to pOnFailure (when
// given) and the thread ends. False when the thread could not start, with errno telling
// why (ThreadStartStatus).
bool CreateQvThread(QV_THREAD* phThread, QvThreadRoutine pRoutine, void* pArgument,
                    QWORD* pdwThreadId, QvThreadFailure pOnFailure = nullptr);
// The status of a failed CreateQvThread, from errno: a start that lacked memory or threads
// (ENOMEM, EAGAIN) is -MOKU_ALLOCATE_MEMORY_FAILED, any other -MOKU_SYSTEM_ERROR.
long ThreadStartStatus();
// Joins the thread. Always join before DestroyQvThread.
bool WaitQvThread(QV_THREAD hThread);
bool DestroyQvThread(QV_THREAD* phThread);
void InitialInvalidQvThread(QV_THREAD* phThread);
bool IsValidQvThread(QV_THREAD hThread);
void ExitQvThread();
QWORD GetCurrentQvThreadId();
DWORD GetCurrentQvProcessId();

bool CreateQvMutex(QV_MUTEX* pMutex);
bool DestroyQvMutex(QV_MUTEX* pMutex);
int LockQvMutex(QV_MUTEX* pMutex);
int UnlockQvMutex(QV_MUTEX* pMutex);
void InitialInvalidQvMutex(QV_MUTEX* pMutex);
bool IsValidQvMutex(QV_MUTEX* pMutex);

bool CreateQvCriticalSection(QV_CRITICAL_SECTION* pSection);
bool DestroyQvCriticalSection(QV_CRITICAL_SECTION* pSection);
int EnterQvCriticalSection(QV_CRITICAL_SECTION* pSection);
int LeaveQvCriticalSection(QV_CRITICAL_SECTION* pSection);
void InitialInvalidQvCriticalSection(QV_CRITICAL_SECTION* pSection);
bool IsValidQvCriticalSection(QV_CRITICAL_SECTION* pSection);

bool CreateQvCondition(QV_CONDITION* pCondition);
bool DestroyQvCondition(QV_CONDITION* pCondition);
// Wakes one waiter.
int SignalQvCondition(QV_CONDITION* pCondition);
// Wakes every waiter, so a stop reaches all of them.
int BroadcastQvCondition(QV_CONDITION* pCondition);
// The caller holds pMutex.
int WaitQvCondition(QV_CONDITION* pCondition, QV_MUTEX* pMutex);
void InitialInvalidQvCondition(QV_CONDITION* pCondition);
bool IsValidQvCondition(QV_CONDITION* pCondition);

// Holds a mutex or critical section for one scope and checks each call made on it: a
// lock, unlock or wait that fails is written to the driver log. When Held() is false the
// lock could not be taken and the caller must not touch what it guards.
class QvLock {
public:
    explicit QvLock(QV_MUTEX* pMutex);
    ~QvLock() { Unlock(); }
    QvLock(const QvLock&) = delete;
    QvLock& operator=(const QvLock&) = delete;

    bool Held() const { return blHeld; }
    // Waits on the condition (the lock held); false when the wait failed, after which
    // the lock still counts as held.
    bool Wait(QV_CONDITION* pCondition);
    // Lets go before the end of the scope.
    void Unlock();

private:
    QV_MUTEX* pMutex;
    bool blHeld;
};

// True when a wrapper's POSIX result is 0; otherwise writes "<call> failed" to the log.
bool CheckQvResult(const char* pszCall, int nResult);

// Signal and broadcast with their failure written to the driver log; true on success.
bool WakeOne(QV_CONDITION* pCondition);
bool WakeAll(QV_CONDITION* pCondition);
// Joins a thread, logging a failed join; true on success.
bool JoinQvThread(QV_THREAD hThread);
