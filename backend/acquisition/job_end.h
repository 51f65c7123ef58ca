// Ending a scan job and releasing the page buffer; used by cancel, a failed start and
// close.
#pragma once

#include "backend/backend_records.h"

// Stops a running page (cancelling when unread bytes remain, or always when the user
// cancelled) and the job; the results are only logged. Clears start_scan and
// start_scan_job.
void DoEndJob(Qorvane_Scanner* s, bool userCancel = false);

// Frees the page buffer and clears its record.
void FreeDriverBuffer(Qorvane_Scanner* s);

// What cancel and a failed start do: no page is ready any more, the job ends and the
// page buffer goes.
void EndScanAndFreeBuff(Qorvane_Scanner* s, bool userCancel = false);
