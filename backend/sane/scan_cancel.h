// Cancelling a scan from any thread or from a signal handler.
//
// sane_start and sane_read run as a scan call. A sane_cancel that comes while a scan
// call runs only marks it cancelled and wakes it (an atomic flag and a semaphore post,
// both async-signal-safe); the scan call then stops the page and the job on its own
// thread and returns SANE_STATUS_CANCELLED (a driver call it waits in is ended by the
// cancel relay, cancel_relay.h). A sane_cancel that comes while no scan call
// runs does the stop itself. Either way the stop runs once, on an ordinary thread
// context whenever the cancel came from a handler that interrupted a scan call.
#pragma once

#include <sane/sane.h>

// Starts a scan call; false when another scan call or a stop is running.
bool BeginScanCall();

// A cancel has come during the current scan call, or a stop is running.
bool ScanCallCancelled();

// What a scan call answers that could not start: cancelled while a stop runs, busy
// while another scan call runs.
SANE_Status RefusedScanCall();

// Ends the scan call. False when it ended; true when a cancel came and is still
// pending: the caller then stops the page and the job and calls FinishStop.
bool EndScanCall();

// Ends a stop taken over through EndScanCall or RequestCancel.
void FinishStop();

// The cancel of sane_cancel; async-signal-safe. True when no scan call runs: the caller
// must then stop the page and the job itself and call FinishStop. False when a running
// scan call will do it.
bool RequestCancel();

// The image call-back has stored a delivery.
void WakeScanCall();

// Waits until a delivery was stored or a cancel came (or a signal interrupted the
// wait); the caller looks again at what it waits for.
void WaitForWake();

// Drops wake-ups of earlier deliveries before a page starts.
void DropStaleWakes();

// Sleeps the given microseconds unless a cancel comes first; false when cancelled.
bool PauseUnlessCancelled(unsigned microseconds);
