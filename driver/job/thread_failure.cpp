// The end of a job after a thread failed (see thread_failure.h).
#include "driver/job/thread_failure.h"

#include "driver/api/job_context.h"
#include "driver/api/scan_control.h"
#include "driver/job/thread_plan.h"
#include "driver/support/debug_log.h"

// Stores the status in the job context before it touches the pipes, and cancels last.
void EndJobAfterThreadFailure(void* item, long lStatus)
{
    auto* pItem = static_cast<CScannerManagerScannerItem*>(item);
    DbgPrintf(1, "A thread of the job failed (status %ld): the job ends", lStatus);
    int32_t lNone = 0;
    // The exchange succeeds only while the field holds 0, so a second failing thread leaves the
    // first status in place.
    pItem->lThreadFailure.compare_exchange_strong(lNone, static_cast<int32_t>(lStatus));
    FailJobPipes(pItem, static_cast<int32_t>(lStatus));
    DoCancel(pItem);
}
