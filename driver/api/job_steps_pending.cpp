// The job steps until the job pipeline is linked in: a job cannot start, so no page,
// page end or delivery thread is ever reached. The pipeline's own definitions replace
// this file.
#include "driver/api/job_steps.h"

#include "driver/api/job_context.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

int StartJob(CScannerManagerScannerItem* pItem)
{
    DbgPrintf(1, "=>StartJob()");
    pItem->lStatusCode = -MOKU_SYSTEM_ERROR;
    pItem->blScanning = 0;
    DbgPrintf(1, "<=StartJob() ret=%d", 0);
    return 0;
}

int StartPage(CScannerManagerScannerItem*)
{
    return 1;
}

int EndPage(CScannerManagerScannerItem* pItem)
{
    pItem->blScanning = 0;
    return 1;
}

int EndJob(CScannerManagerScannerItem* pItem)
{
    pItem->blScanning = 0;
    pItem->blJobStarted = 0;
    return 1;
}

void* APReadThread(void*)
{
    return nullptr;
}
