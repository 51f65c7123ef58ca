// QVResetDevice: ends any job, sets the scanner up anew and sends it the reset command.
#include "driver/api/device_call.h"
#include "driver/api/device_lifetime.h"
#include "qv/qv_api.h"

namespace {

long ResetDeviceSteps(CScannerManagerScannerItem* pItem, DWORD callerId, void* pHDevice)
{
    if (QVStopJob(callerId, pHDevice) != 0) return LastStatusOf(pItem);
    if (!InternalTerminateScanner(pItem) || !InternalInitializeScanner(pItem)) return LastStatusOf(pItem);
    DeviceLock lock(pItem);
    // The device answers the reset as it drops its state; the answer tells nothing.
    if (lock.Held()) pItem->pIoObject->ResetScanner();
    return 0;
}

}  // namespace

extern "C" long QVResetDevice(DWORD callerId, void* pHDevice)
{
    DbgPrintf(1, "=> QVResetDevice");
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return ResetDeviceSteps(pItem, callerId, pHDevice);
    });
    DbgPrintf(1, "<= QVResetDevice ret=%d", static_cast<int>(lResult));
    return lResult;
}
