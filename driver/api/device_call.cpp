// Status recording shared by the exported device calls.
#include "driver/api/device_call.h"

namespace {

// The exported calls this thread has running, of any device: a call nested in another
// (QVStopJob's QVStopScan) is the same caller's.
thread_local DWORD tdwOwnCalls = 0;

}  // namespace

DeviceCallScope::DeviceCallScope(CScannerManagerScannerItem* pItem) : pItem_(pItem)
{
    QvLock lock(&pItem->csCancel);
    ++pItem->dwDeviceCalls;
    ++tdwOwnCalls;
}

DeviceCallScope::~DeviceCallScope()
{
    QvLock lock(&pItem_->csCancel);
    --pItem_->dwDeviceCalls;
    --tdwOwnCalls;
    if (pItem_->dwDeviceCalls != 0 || !pItem_->blCallsStopped) return;
    pItem_->blCallsStopped = 0;
    // A live job's stop is undone by its job end.
    if (!pItem_->blJobLive && pItem_->pIoObject) pItem_->pIoObject->ResumeWaiting();
}

bool OtherDeviceCallsRunning(const CScannerManagerScannerItem* pItem)
{
    return pItem->dwDeviceCalls > tdwOwnCalls;
}

long LastStatusOf(const CScannerManagerScannerItem* pItem)
{
    long lResult = 0;
    GetLastStatusCode(pItem, nullptr, &lResult);
    return lResult;
}

long RecordIoFailure(CScannerManagerScannerItem* pItem)
{
    pItem->lStatusCode = IoFailureStatus(pItem);
    return pItem->lStatusCode;
}

long RecordRefusal(CScannerManagerScannerItem* pItem, long lStatus)
{
    pItem->lStatusCode = lStatus;
    return lStatus;
}
