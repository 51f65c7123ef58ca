// Scripted job steps for this test program: they stand in for the job pipeline, so the
// scan control calls can be driven through a whole job without a device.
#include "tests/driver/api/job_steps_script.h"

#include <unistd.h>

#include "driver/api/job_context.h"
#include "driver/api/job_steps.h"

JobStepScript gJobSteps;

int StartJob(CScannerManagerScannerItem* pItem)
{
    ++gJobSteps.nStartJob;
    if (!gJobSteps.blStartJobSucceeds) {
        pItem->lStatusCode = gJobSteps.lStartJobStatus;
        return 0;
    }
    pItem->blScanning = 1;
    return 1;
}

int StartPage(CScannerManagerScannerItem*)
{
    ++gJobSteps.nStartPage;
    return 1;
}

int EndPage(CScannerManagerScannerItem* pItem)
{
    ++gJobSteps.nEndPage;
    if (gJobSteps.blEndPageWaitsForCancel) {
        gJobSteps.blEndPageWaiting = true;
        for (int i = 0; i < 10000 && !pItem->blCancel; ++i) usleep(1000);
        gJobSteps.blEndPageSawCancel = pItem->blCancel != 0;
    }
    if (gJobSteps.blEndPageEndsJob) pItem->blScanning = 0;
    if (gJobSteps.blEndPageReportsMultifeed) {
        pItem->lMessageCode = -3101;
        pItem->lStopScanResult = 1;
    }
    return 1;
}

int EndJob(CScannerManagerScannerItem* pItem)
{
    ++gJobSteps.nEndJob;
    pItem->blScanning = 0;
    return 1;
}

void* APReadThread(void* pContext)
{
    auto* pItem = static_cast<CScannerManagerScannerItem*>(pContext);
    // Delivers until QVStopScan asks the thread to stop.
    while (!pItem->blStopAPRead) usleep(1000);
    gJobSteps.nDeliveryThreads.fetch_add(1);
    return nullptr;
}

void APReadThreadFailed(void*, long) {}
