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
    const long lStatus = pItem->pIoObject->GetStatus();
    pItem->lStatusCode = lStatus != 0 ? lStatus : -MOKU_SYSTEM_ERROR;
    return pItem->lStatusCode;
}

long RecordRefusal(CScannerManagerScannerItem* pItem, long lStatus)
{
    pItem->lStatusCode = lStatus;
    return lStatus;
}
