// The page-mode event of a job context: page by page, the I/O thread waits on it between
// sheets, and the next page start (or a cancel) releases it. Both sides announce every
// change of the flags under mtxPageMode on condPageMode, so neither polls.
#pragma once

#include "driver/api/job_context.h"

// I/O thread: waits until a page start releases it; returns once it has acknowledged.
void WaitForPageStart(CScannerManagerScannerItem* pItem);

// I/O thread: marks its end, so that a page start no longer waits for it.
void MarkIOThreadEnded(CScannerManagerScannerItem* pItem);

// Page start: waits until the I/O thread waits or has ended, releases a waiting thread
// and returns once it has woken. Returns at once when no page start will come.
void ReleasePageModeWait(CScannerManagerScannerItem* pItem);

// Cancel and job end: no page start will come for this job. Wakes a waiting I/O thread,
// and one that comes to wait later does not wait; never blocks on the thread.
void EndPageModeWaits(CScannerManagerScannerItem* pItem);
