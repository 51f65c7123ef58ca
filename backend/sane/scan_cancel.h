// Cancelling a scan from any thread or from a signal handler, and the hold of the open
// handle that every call on it takes.
//
// Every call on the open handle holds it for its length (sane_start and sane_read as scan
// calls), and so does the cancel relay while it ends a job. sane_cancel may run in a
// signal handler that interrupted any of them, the allocator or code that holds any lock;
// it only records the cancel (one atomic operation) and wakes whoever takes it: a scan call
// stops the page and the job on its own thread and answers SANE_STATUS_CANCELLED; any other
// call ends the job when it lets the handle go; with no call running the relay ends it
// (cancel_relay.h), and a call that begins first ends it before its own work. So nothing of
// a job's end ever runs in the caller of sane_cancel, and nothing races a job's end.
#pragma once

#include <sane/sane.h>

// The handle sane_cancel acts on from now on; endJob ends its job for a cancel that came
// while no scan call ran.
void OpenCancelTarget(SANE_Handle handle, void (*endJob)(SANE_Handle));

// sane_cancel stops acting on the open handle; returns once no sane_cancel is still inside.
// The caller holds the handle; what the cancels asked is dropped (the caller ends the job).
void CloseCancelTarget();

// The cancel of sane_cancel: async-signal-safe, keeps errno; nothing for a handle that is
// not the open one.
void RequestCancel(SANE_Handle handle);

// Holds the handle for a call that is not a scan call: waits while another call or a job's
// end holds it, then ends a job whose cancel is pending.
void HoldHandle();

// Lets the handle go, ending first a job whose cancel came while it was held.
void ReleaseHandle();

// Lets the handle go without ending any job (the close, which ended it itself).
void DropHandle();

// Holds the handle for the length of a call that is not a scan call.
class HandleCall {
public:
    HandleCall() { HoldHandle(); }
    ~HandleCall() { ReleaseHandle(); }
    HandleCall(const HandleCall&) = delete;
    HandleCall& operator=(const HandleCall&) = delete;
};

// The relay's part: ends the job of a pending cancel unless a call holds the handle (that
// call then ends it).
void EndPendingJob();

// Starts a scan call, holding the handle as HoldHandle does; false when another scan call
// has begun. A cancel from the call's first instruction on cancels the call.
bool BeginScanCall();

// A cancel has come since the running scan call began.
bool ScanCallCancelled();

// What a scan call answers that could not start: another one runs.
SANE_Status RefusedScanCall();

// Ends the scan call. False when it ended; true when a cancel came and is still pending:
// the caller then stops the page and the job and calls FinishStop.
bool EndScanCall();

// Ends a stop taken over through EndScanCall, letting the handle go.
void FinishStop();

// The image call-back has stored a delivery.
void WakeScanCall();

// Waits until a delivery was stored or a cancel came (or a signal interrupted the
// wait); the caller looks again at what it waits for.
void WaitForWake();

// Drops wake-ups of earlier deliveries before a page starts.
void DropStaleWakes();

// Sleeps the given microseconds unless a cancel comes first; false when cancelled.
bool PauseUnlessCancelled(unsigned microseconds);
