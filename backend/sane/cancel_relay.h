// Carries a cancel to the driver while the scan call waits inside it, and ends the job of a
// cancel that came while no call ran.
//
// sane_cancel, perhaps from a signal handler that interrupted the scan call's own thread,
// can only mark the call cancelled (scan_cancel.h); a scan call blocked in a driver call
// (the release of a page, the media check of a job start) would see the mark only when
// that call returns. The relay is a thread of its own, with the front end's signals
// blocked, that sane_cancel wakes through an eventfd (one write: async-signal-safe, no lock,
// no allocation); it then asks the driver to cancel, which ends the driver call's waits on
// the device. Until the scan call takes the cancel (SettleCancelRelay) the relay asks again
// every little while: a cancel that came just before the scan call entered a driver call
// would not reach that call's waits. A cancel between calls (between pages, after the
// last page, in the front end's own code) the relay takes itself: it holds the handle and
// ends the job (EndPendingJob), so that the scanner stops without waiting for the front
// end's next call.
#pragma once

// Starts the relay once; cancel is what it calls for each cancel of a running scan call.
// False when the thread could not be started (a cancel then waits for the driver call).
bool StartCancelRelay(void (*cancel)());

// Wakes the relay for the cancel just marked. Async-signal-safe.
void WakeCancelRelay();

// A scan call has begun: a cancel from now until SettleCancelRelay is carried to the driver.
void ArmCancelRelay();

// Waits until the relay has finished with every cancel woken so far, and drops those it
// has not begun: the scan call's own stop follows, and nothing of this cancel may reach a
// later job.
void SettleCancelRelay();

// Ends the relay thread (it is started again by the next StartCancelRelay).
void StopCancelRelay();

// What the relay calls while a scan call runs: the driver's own cancel of the job's waits.
void CancelInDriver();
