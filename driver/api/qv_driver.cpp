// Exported driver-wide calls: QVInitializeDriver, QVTerminateDriver, QVGetDeviceList.
#include <cstring>

#include "driver/api/api_frame.h"
#include "qv/qv_api.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/pipeline/bridge/veltro_bridge.h"
#include "driver/support/debug_log.h"
#include "driver/support/memory_table.h"

CScannerManager* pManager = nullptr;

DWORD HandleValue(const void* pHDevice)
{
    DWORD dwHandle = 0;
    if (pHDevice) std::memcpy(&dwHandle, pHDevice, sizeof dwHandle);
    return dwHandle;
}

CScannerManagerScannerItem* FindJobContext(const void* pHDevice)
{
    if (!pManager || !pHDevice) return nullptr;
    return pManager->GetTargetScannerItem(HandleValue(pHDevice));
}

namespace {

// The control ID: the identifier's low 16 bits, or its high 16 bits when those are 0.
WORD ControlIDOf(DWORD callerId)
{
    const WORD wLow = static_cast<WORD>(callerId & 0xFFFF);
    return wLow != 0 ? wLow : static_cast<WORD>(callerId >> 16);
}

// Leaves the driver absent: running jobs first (their threads use the bridge and the
// memory table), then the bridge, the memory table and the manager.
void TearDownDriver()
{
    if (pManager) pManager->TerminateAllJobAndDevice();
    DeleteVeltroBridge();
    delete pMemManager;
    pMemManager = nullptr;
    if (pManager) {
        DeleteIPAddressList();
        delete pManager;
        pManager = nullptr;
    }
}

long InitializeDriverSteps(DWORD callerId)
{
    const WORD wCtrlID = ControlIDOf(callerId);
    CScannerManager::CtrlID = wCtrlID;
    PutBigEndian16(IoObject::bInquiryCommand + 1, wCtrlID);

    if (pManager)
        pManager->RefreshItemList();
    else
        pManager = new CScannerManager();

    // A repeated call replaces the memory table: records handed out before become
    // invalid, as do the handles.
    delete pMemManager;
    pMemManager = new CLLDMemoryManager();

    // A repeated call replaces the bridge too.
    if (!CreateVeltroBridge()) return -MOKU_SYSTEM_ERROR;
    return 0;
}

}  // namespace

extern "C" long QVInitializeDriver(DWORD callerId)
{
    InitializeDbg(nullptr);
    DbgPrintf(1, "=> QVInitializeDriver ");
    long lResult = RunExportSteps([&] { return InitializeDriverSteps(callerId); });
    if (lResult != 0) TearDownDriver();
    DbgPrintf(1, "<= QVInitializeDriver ret=%d", static_cast<int>(lResult));
    return lResult;
}

extern "C" long QVTerminateDriver(DWORD)
{
    DbgPrintf(1, "=> QVTerminateDriver");
    RunExportSteps([] {
        TearDownDriver();
        return 0L;
    });
    DbgPrintf(1, "<= QVTerminateDriver ret=%d", 0);
    TerminateDbg();
    return 0;
}

extern "C" long QVGetDeviceList(DWORD, void** ppList, DWORD* pCount)
{
    DbgPrintf(1, "=> QVGetDeviceList ");
    long lResult = -MOKU_PARAMETER_CHECK_ERROR;
    if (ppList && pCount) {
        CScannerManager* pTemporary = nullptr;
        lResult = RunExportSteps([&] {
            CScannerManager* pLister = pManager ? pManager : (pTemporary = new CScannerManager());
            return pLister->GetDeviceInformationArray(reinterpret_cast<DEVLIST**>(ppList), pCount);
        });
        delete pTemporary;
        if (lResult != 0) *pCount = 0;
    }
    DbgPrintf(1, "<= QVGetDeviceList ret=%d", static_cast<int>(lResult));
    return lResult;
}
