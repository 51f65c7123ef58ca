// The page-mode event (see page_mode_event.h). The flags are also read without the
// mutex (whether a page start must release at all), hence the atomic stores. A lock or
// wait that fails (it is logged) ends the wait: a side that waits on a broken event would
// never wake, while one that goes on meets the cancel flag.
#include "driver/api/page_mode_event.h"

namespace {

BYTE Flag(const BYTE* pbFlag)
{
    return __atomic_load_n(pbFlag, __ATOMIC_ACQUIRE);
}

// Under mtxPageMode; wakes whichever side waits for this change.
void Announce(CScannerManagerScannerItem* pItem, BYTE* pbFlag, BYTE bValue)
{
    __atomic_store_n(pbFlag, bValue, __ATOMIC_RELEASE);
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
    while (Flag(&pItem->blIOThreadWaiting) && lock.Wait(&pItem->condPageMode)) {
    }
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
    while (!Flag(&pItem->blIOThreadWaiting) && !Flag(&pItem->blIOThreadEnded) && lock.Wait(&pItem->condPageMode)) {
    }
    if (Flag(&pItem->blIOThreadWaiting)) {
        Announce(pItem, &pItem->blIOThreadWaiting, 0);
        // An I/O thread that ends instead of waking never acknowledges.
        while (!Flag(&pItem->blIOThreadAck) && !Flag(&pItem->blIOThreadEnded) && lock.Wait(&pItem->condPageMode)) {
        }
        __atomic_store_n(&pItem->blIOThreadAck, 0, __ATOMIC_RELEASE);
    }
}
