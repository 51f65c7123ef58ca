// The page-mode event (see page_mode_event.h). The flags are atomic: they are also read
// without the mutex (whether a page start must release at all). A lock or
// wait that fails (it is logged) ends the wait: a side that waits on a broken event would
// never wake, while one that goes on meets the cancel flag.
#include "driver/api/page_mode_event.h"

namespace {

// Under mtxPageMode; wakes whichever side waits for this change.
void Announce(CScannerManagerScannerItem* pItem, std::atomic<BYTE>* pbFlag, BYTE bValue)
{
    *pbFlag = bValue;
    WakeAll(&pItem->condPageMode);
}

}  // namespace

void WaitForPageStart(CScannerManagerScannerItem* pItem)
{
    QvLock lock(&pItem->mtxPageMode);
    if (!lock.Held()) return;
    Announce(pItem, &pItem->blIOThreadWaiting, 1);
    // The releasing side clears the flag before it wakes us: a wake-up with it still set
    // is spurious, or meant for the releasing side.
    while (pItem->blIOThreadWaiting && !pItem->blNoMorePages && lock.Wait(&pItem->condPageMode)) {
    }
    pItem->blIOThreadWaiting = 0;
    Announce(pItem, &pItem->blIOThreadAck, 1);
}

void MarkIOThreadEnded(CScannerManagerScannerItem* pItem)
{
    QvLock lock(&pItem->mtxPageMode);
    // Announced even without the lock: the releasing side must not wait for this thread.
    Announce(pItem, &pItem->blIOThreadEnded, 1);
}

void ReleasePageModeWait(CScannerManagerScannerItem* pItem)
{
    QvLock lock(&pItem->mtxPageMode);
    if (!lock.Held()) return;
    while (!pItem->blIOThreadWaiting && !pItem->blIOThreadEnded && !pItem->blNoMorePages &&
           lock.Wait(&pItem->condPageMode)) {
    }
    if (pItem->blIOThreadWaiting) {
        Announce(pItem, &pItem->blIOThreadWaiting, 0);
        // An I/O thread that ends instead of waking never acknowledges.
        while (!pItem->blIOThreadAck && !pItem->blIOThreadEnded && !pItem->blNoMorePages &&
               lock.Wait(&pItem->condPageMode)) {
        }
        pItem->blIOThreadAck = 0;
    }
}

void EndPageModeWaits(CScannerManagerScannerItem* pItem)
{
    QvLock lock(&pItem->mtxPageMode);
    // Announced even without the lock: the I/O thread must not wait on.
    Announce(pItem, &pItem->blNoMorePages, 1);
}
