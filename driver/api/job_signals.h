// The signals between the caller's thread (the QV API calls) and a job's pipeline
// threads. Each flag is either atomic or guarded by the lock named beside it; the
// comment beside it names who writes it and who reads it.
#pragma once

#include <atomic>
#include <cstdint>

#include "driver/support/qv_thread.h"
#include "qv/qv_types.h"

struct JobSignals {
    // Cancel. Set by DoCancel (QVStopScan, QVStopJob; any caller thread) under csCancel;
    // cleared by the job start, the page end and the job end. Read by every pipeline
    // thread (under csCancel where a state change must not slip in between) and by the
    // page and job ends.
    std::atomic<BYTE> blCancel;
    QV_CRITICAL_SECTION csCancel;  // guards cancel and job-state changes

    // Page-mode hand-shake between QVStartScan and the I/O thread; every change is made
    // under mtxPageMode and announced on condPageMode (page_mode_event.h). The flags are
    // also read without the lock, to see whether a page start must release at all.
    QV_MUTEX mtxPageMode;
    QV_CONDITION condPageMode;
    std::atomic<BYTE> blPageModeWait;     // I/O thread: it holds between sheets; read by QVStartScan and DoCancel
    std::atomic<BYTE> blIOThreadWaiting;  // set by the I/O thread, cleared by the releasing page start
    std::atomic<BYTE> blIOThreadAck;      // set by the woken I/O thread, cleared by the releasing page start
    std::atomic<BYTE> blIOThreadEnded;    // set by the ending I/O thread; read by the releasing page start
    std::atomic<BYTE> blNoMorePages;      // set by a cancel or the job end: no page start will come; cleared
                                          // by the job end once its threads are joined

    // Background event, guarded by mtxBackground and announced on condBackground.
    QV_MUTEX mtxBackground;
    QV_CONDITION condBackground;
    BYTE blBackgroundReady;    // set by the background capture of the I/O thread's set-up; cleared by the job start
    BYTE blBackgroundRequest;  // a waiter for the background asks to be woken

    // From the job start until its job end has finished, under csCancel: a cancel then
    // has waits of the job to stop. Set by QVStartScan, cleared by the job end.
    BYTE blJobLive;

    // Exported device calls running on the device (RunDeviceCall), under csCancel. A cancel
    // with no live job ends the waits of the calls of other threads (blCallsStopped, under
    // csCancel); the last call to end lets the device wait again.
    DWORD dwDeviceCalls;
    BYTE blCallsStopped;

    // The status of the first thread of the job that an exception ended (0: none). Set by
    // that thread's end (thread_failure.h); cleared by the job start before its threads
    // start. Read by the page end, which ends the job with it.
    std::atomic<int32_t> lThreadFailure;

    // QVStopScan asks the delivery thread to stop; QVStartScan clears it before it starts
    // the thread. Read by the delivery thread between its reads.
    std::atomic<BYTE> blStopAPRead;

    // The scan-control calls of the device, one thread at a time (job_call_hold.h): the
    // holding thread (0 none) and how deeply its calls nest, both changed only by it.
    QV_MUTEX mtxJobCall;
    std::atomic<QWORD> dwJobCallThread;
    DWORD dwJobCallDepth;
};

// Creates the signals' locks and events and clears every flag.
void OpenJobSignals(JobSignals* pSignals);
// Destroys the locks and events.
void CloseJobSignals(JobSignals* pSignals);
// Clears the page-mode hand-shake for a new job (no thread of the job runs yet).
void ClearPageModeSignals(JobSignals* pSignals);
