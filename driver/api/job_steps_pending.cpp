// The job steps until the job pipeline provides them: a job cannot start, so no page,
// page end or delivery thread is ever reached. Each is a weak definition, so the
// pipeline's own definition of a step takes its place in the driver library; once the
// pipeline defines all five, this file goes.
#include "driver/api/job_steps.h"

#include "driver/api/job_context.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

__attribute__((weak)) int StartJob(CScannerManagerScannerItem* pItem)
{
    DbgPrintf(1, "=>StartJob()");
    pItem->lStatusCode = -MOKU_SYSTEM_ERROR;
    pItem->blScanning = 0;
    DbgPrintf(1, "<=StartJob() ret=%d", 0);
    return 0;
}

__attribute__((weak)) int StartPage(CScannerManagerScannerItem*)
{
    return 1;
}

__attribute__((weak)) int EndPage(CScannerManagerScannerItem* pItem)
{
    pItem->blScanning = 0;
    return 1;
}

__attribute__((weak)) int EndJob(CScannerManagerScannerItem* pItem)
{
    pItem->blScanning = 0;
    pItem->blJobStarted = 0;
    return 1;
}

__attribute__((weak)) void* APReadThread(void*)
{
    return nullptr;
}
