// The hold of a device's scan-control calls (see job_call_hold.h).
#include "driver/api/job_call_hold.h"

#include <pthread.h>

// Takes the device's call mutex for this thread, or only deepens the count when this thread
// already has it; the destructor releases it at depth zero.
JobCallHold::JobCallHold(CScannerManagerScannerItem* pItem, bool blWait) : pItem_(pItem), blHeld_(false)
{
    const QWORD dwSelf = GetCurrentQvThreadId();
    // Only the thread itself stores its id here, so a match proves it holds the mutex and may
    // change the plain depth.
    if (pItem->dwJobCallThread.load() == dwSelf) {
        ++pItem->dwJobCallDepth;
        blHeld_ = true;
        return;
    }
    const int nResult = blWait ? LockQvMutex(&pItem->mtxJobCall) : pthread_mutex_trylock(&pItem->mtxJobCall);
    if (nResult != 0) return;
    pItem->dwJobCallThread = dwSelf;
    pItem->dwJobCallDepth = 1;
    blHeld_ = true;
}

JobCallHold::~JobCallHold()
{
    if (!blHeld_ || --pItem_->dwJobCallDepth != 0) return;
    // Cleared before the unlock, so that it cannot wipe the next holder's id.
    pItem_->dwJobCallThread = 0;
    UnlockQvMutex(&pItem_->mtxJobCall);
}
