// Status recording shared by the exported device calls.
#include "driver/api/device_call.h"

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
