// QVReadPushButton: the scanner's push-button report from its interrupt endpoint.
#include <cstring>

#include "driver/api/device_call.h"
#include "qv/qv_api.h"
#include "driver/api/service_records.h"
#include "driver/support/memory_table.h"

namespace {

long ReadPushButtonSteps(CScannerManagerScannerItem* pItem, void** ppStatus)
{
    if (!ppStatus) return RecordRefusal(pItem);
    if (!*ppStatus) {
        *ppStatus = pMemManager ? pMemManager->NewMem(sizeof(BUTTONSTATUS_VER200)) : nullptr;
        if (!*ppStatus) {
            DbgPrintf(1, "memory allocation failed : %s", "BUTTONSTATUS_VER200");
            return RecordRefusal(pItem, -MOKU_ALLOCATE_MEMORY_FAILED);
        }
    }
    BUTTONSTATUS_VER200* pStatus = static_cast<BUTTONSTATUS_VER200*>(*ppStatus);
    std::memset(pStatus, 0, sizeof *pStatus);
    // A job owns the device; the button is not read under it.
    if (pItem->blScanning) return 0;
    pStatus->Version = 200;
    pStatus->Size = sizeof *pStatus;
    DeviceLock lock(pItem);
    if (!lock.Held() || !pItem->pIoObject->GetButtonStatus(pStatus->Report)) {
        // A report that did not come in time leaves status 0: no press.
        pItem->lStatusCode = pItem->pIoObject->GetStatus();
        return LastStatusOf(pItem);
    }
    return 0;
}

}  // namespace

extern "C" long QVReadPushButton(DWORD, void* pHDevice, void** ppStatus)
{
    return LoggedDeviceCall("QVReadPushButton", pHDevice,
                            [&](CScannerManagerScannerItem* pItem) { return ReadPushButtonSteps(pItem, ppStatus); });
}
