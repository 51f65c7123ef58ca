// Exported device calls: QVInitializeDevice, QVTerminateDevice, QVDeviceStatus.
#include "pelvox/ascii_case.h"

#include "driver/api/api_frame.h"
#include "driver/api/device_lifetime.h"
#include "qv/qv_api.h"
#include "driver/device/transport/io_object.h"
#include "driver/support/debug_log.h"

namespace {

// Opens, closes and polls a scanner through a handle kept in the caller's DWORD.
// QVInitializeDevice looks the target up, stores the handle and initialises the device; the other
// two calls find the item again from that handle. QVInitializeDriver must have run first, since it
// creates the manager that owns the lookup. Failures below the lookup are reported through the
// item's last status, which this helper turns into the return value.
long LastStatus(const CScannerManagerScannerItem* pItem)
{
    long lResult = 0;
    GetLastStatusCode(pItem, nullptr, &lResult);
    return lResult;
}

long InitializeDeviceSteps(DWORD callerId, char* targetId, void* pHDevice)
{
    if (!pHDevice) return -MOKU_PARAMETER_CHECK_ERROR;
    // Only the first six characters are compared, in either case. The address is listed before the
    // lookup below, so that the target is already known when it is searched for.
    if (targetId && AsciiCompareNoCase(targetId, "tcpip:", 6) == 0) AddInIPAddressList(targetId);
    DWORD dwHandle = 0;
    // On failure the lookup's code is returned unchanged and the caller's handle is left as it
    // was.
    if (const long lFound = pManager->FindDeviceHandle(targetId, &dwHandle); lFound != 0) return lFound;
    *static_cast<DWORD*>(pHDevice) = dwHandle;
    DbgPrintf(1, " *******> Get Device Handle = %d", dwHandle);
    CScannerManagerScannerItem* pItem = pManager->GetTargetScannerItem(dwHandle);
    if (pItem->blDeviceInitialized) {
        // Opening an initialised device again resets it: the general write of tag 0x4014
        // with eight zero bytes. Its result is ignored.
        BYTE abyReset[8] = {};
        // Relies on the handle stored above, as this export reads its device from pHDevice.
        QVGeneralOperation(callerId, pHDevice, 2, 0x4014, static_cast<DDS_DATA_TYPE>(6), sizeof abyReset, abyReset);
        return 0;
    }
    if (!InternalInitializeScanner(pItem)) {
        // Undoes a partial initialisation; it also finds the device through the handle already
        // stored in pHDevice.
        QVTerminateDevice(callerId, pHDevice);
        return LastStatus(pItem);
    }
    // Set only after success, so a failed attempt does not make the next call take the reset path.
    pItem->blDeviceInitialized = 1;
    return 0;
}

}  // namespace

extern "C" long QVInitializeDevice(DWORD callerId, char* targetId, void* pHDevice)
{
    DbgPrintf(1, "=> QVInitializeDevice *******> Target ID = %s", targetId ? targetId : "(null)");
    // Stays the answer when the driver has not been initialised and there is no manager.
    long lResult = -MOKU_NOT_FOUND_SCANNER;
    if (pManager && !pManager->LockListOperate()) {
        lResult = -MOKU_SYSTEM_ERROR;
    } else if (pManager) {
        lResult = RunExportSteps([&] { return InitializeDeviceSteps(callerId, targetId, pHDevice); });
        // Reached only if the lock was obtained; the early returns inside the steps all lead back
        // here, so none of them leaves the list locked.
        pManager->UnlockListOperate();
    }
    DbgPrintf(1, "<= QVInitializeDevice ret=%d", static_cast<int>(lResult));
    return lResult;
}

extern "C" long QVTerminateDevice(DWORD, void* pHDevice)
{
    DbgPrintf(1, "=> QVTerminateDevice -------> HDevice = %d", HandleValue(pHDevice));
    long lResult = 0;
    // Without a manager there is nothing to close and the call answers 0, whereas
    // QVInitializeDevice reports an error in that case.
    if (pManager) {
        CScannerManagerScannerItem* pItem = FindJobContext(pHDevice);
        if (!pItem)
            lResult = -MOKU_NOT_FOUND_SCANNER;
        else if (!InternalTerminateScanner(pItem))
            lResult = LastStatus(pItem);
    }
    DbgPrintf(1, "<= QVTerminateDevice ret=%d", static_cast<int>(lResult));
    return lResult;
}

extern "C" long QVDeviceStatus(DWORD, void* pHDevice)
{
    DbgPrintf(1, "=> QVDeviceStatus -------> HDevice = %d", HandleValue(pHDevice));
    long lResult = RunExportSteps([&] {
        CScannerManagerScannerItem* pItem = FindJobContext(pHDevice);
        // The casts give each return the type long, which the lambda needs to deduce a single
        // return type.
        if (!pItem) return -static_cast<long>(MOKU_NOT_FOUND_SCANNER);
        // The device belongs to the job's threads while a job runs.
        if (pItem->blScanning) return -static_cast<long>(MOKU_SCANNER_BUSY);
        IoObject* pIo = pItem->pIoObject;
        long lStatus = 0;
        // When the lock fails, the short circuit keeps the sense request from being sent, and the
        // status comes from the lock attempt.
        if (!pIo->IoLockStart() || !pIo->RequestSense(1)) {
            pItem->lStatusCode = pIo->GetStatus();
            lStatus = LastStatus(pItem);
        }
        pIo->IoLockEnd();
        return lStatus;
    });
    DbgPrintf(1, "<= QVDeviceStatus ret=%d", static_cast<int>(lResult));
    return lResult;
}
