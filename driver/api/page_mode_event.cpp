// The page-mode event (see page_mode_event.h). The flags are also read without the
// mutex (whether a page start must release at all), hence the atomic stores.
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
    BroadcastQvCondition(&pItem->condPageMode);
}

}  // namespace

void WaitForPageStart(CScannerManagerScannerItem* pItem)
{
    LockQvMutex(&pItem->mtxPageMode);
    Announce(pItem, &pItem->blIOThreadWaiting, 1);
    // The releasing side clears the flag before it wakes us: a wake-up with it still set
    // is spurious, or meant for the releasing side.
    while (Flag(&pItem->blIOThreadWaiting)) WaitQvCondition(&pItem->condPageMode, &pItem->mtxPageMode);
    Announce(pItem, &pItem->blIOThreadAck, 1);
    UnlockQvMutex(&pItem->mtxPageMode);
}

void MarkIOThreadEnded(CScannerManagerScannerItem* pItem)
{
    LockQvMutex(&pItem->mtxPageMode);
    Announce(pItem, &pItem->blIOThreadEnded, 1);
    UnlockQvMutex(&pItem->mtxPageMode);
}

void ReleasePageModeWait(CScannerManagerScannerItem* pItem)
{
    LockQvMutex(&pItem->mtxPageMode);
    while (!Flag(&pItem->blIOThreadWaiting) && !Flag(&pItem->blIOThreadEnded))
        WaitQvCondition(&pItem->condPageMode, &pItem->mtxPageMode);
    if (Flag(&pItem->blIOThreadWaiting)) {
        Announce(pItem, &pItem->blIOThreadWaiting, 0);
        // An I/O thread that ends instead of waking never acknowledges.
        while (!Flag(&pItem->blIOThreadAck) && !Flag(&pItem->blIOThreadEnded))
            WaitQvCondition(&pItem->condPageMode, &pItem->mtxPageMode);
        __atomic_store_n(&pItem->blIOThreadAck, 0, __ATOMIC_RELEASE);
    }
    UnlockQvMutex(&pItem->mtxPageMode);
}
