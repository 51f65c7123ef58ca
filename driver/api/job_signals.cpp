// Creation and release of a job context's signals.
#include "driver/api/job_signals.h"

// Gives a job context's signals their idle values and creates their locks and conditions, which
// CloseJobSignals destroys. The flags are stored without a lock, as the locks come last, so no
// other thread may use the signals yet.
void OpenJobSignals(JobSignals* pSignals)
{
    pSignals->blCancel = 0;
    ClearPageModeSignals(pSignals);
    pSignals->blBackgroundReady = 0;
    pSignals->blBackgroundRequest = 0;
    pSignals->blStopAPRead = 0;
    pSignals->lThreadFailure = 0;
    pSignals->blJobLive = 0;
    pSignals->dwDeviceCalls = 0;
    pSignals->blCallsStopped = 0;
    pSignals->dwJobCallThread = 0;
    pSignals->dwJobCallDepth = 0;
    CreateQvMutex(&pSignals->mtxJobCall);
    CreateQvMutex(&pSignals->mtxBackground);
    CreateQvCondition(&pSignals->condBackground);
    CreateQvCriticalSection(&pSignals->csCancel);
    CreateQvMutex(&pSignals->mtxPageMode);
    CreateQvCondition(&pSignals->condPageMode);
}

// No thread may still hold or wait on any of these locks and conditions.
void CloseJobSignals(JobSignals* pSignals)
{
    DestroyQvMutex(&pSignals->mtxBackground);
    DestroyQvCondition(&pSignals->condBackground);
    DestroyQvCriticalSection(&pSignals->csCancel);
    DestroyQvMutex(&pSignals->mtxPageMode);
    DestroyQvCondition(&pSignals->condPageMode);
    DestroyQvMutex(&pSignals->mtxJobCall);
}

// Neither takes mtxPageMode nor announces the change, since OpenJobSignals calls it before that
// mutex exists.
void ClearPageModeSignals(JobSignals* pSignals)
{
    pSignals->blPageModeWait = 0;
    pSignals->blIOThreadWaiting = 0;
    pSignals->blIOThreadAck = 0;
    pSignals->blIOThreadEnded = 0;
    pSignals->blNoMorePages = 0;
}
