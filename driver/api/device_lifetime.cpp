// First-time set-up of a device under its device lock: inquiry, hardware image-process
// detection, default gamma tables, post-imprinter; and its release.
#include "driver/api/device_lifetime.h"

#include <cstring>

#include "driver/api/job_context.h"
#include "driver/api/nvm.h"
#include "driver/device/models/device_data_offsets.h"
#include "driver/device/models/inquiry_view.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/models/scanner.h"
#include "driver/job/imprinter_job.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

namespace {

// Sets a device up and releases it again, each inside one IoLockStart/IoLockEnd pair on the
// context's IoObject. Set-up first hands the inquiry answer to the model object, because the later
// choices (hardware processing, NVM block, gamma entry width, imprinter) are read back from there.
// Failures come out as a 0 result with a status in lStatusCode. The release leaves the gamma
// tables alone; the next set-up replaces them.
constexpr DWORD kInquiryBufferSize = 512;

// Two sets of four identity channel tables, the second set at wGammaTableSize.
void ReplaceGammaTables(CScannerManagerScannerItem* pItem, const InquiryView& inquiry)
{
    delete[] pItem->pGammaTable;
    // Cleared before the new below, which can throw: the context is then left without a table
    // instead of with a freed pointer.
    pItem->pGammaTable = nullptr;
    const DWORD dwRamp = HasSixteenBitGamma(inquiry) ? 512 : 256;
    // Bytes of one set of four channels: 256 * 4 = 1024, or 512 * 4 = 2048 with 16-bit entries.
    // The buffer is twice that, and IntenalSetGamma reaches head 2 by adding this size.
    pItem->wGammaTableSize = static_cast<WORD>(dwRamp * 4);
    const DWORD dwBufferSize = dwRamp * 8;
    pItem->pGammaTable = new BYTE[dwBufferSize];
    for (DWORD k = 0; k < dwBufferSize; ++k) pItem->pGammaTable[k] = static_cast<BYTE>(k % dwRamp);
}

// The set-up steps between IoLockStart and IoLockEnd; false leaves lStatusCode set.
bool SetUpLockedDevice(CScannerManagerScannerItem* pItem)
{
    IoObject* pIo = pItem->pIoObject;
    CScanner* pScanner = pItem->pScanner;
    BYTE bInquiry[kInquiryBufferSize] = {};
    bool blRead = pIo->Inquiry(bInquiry, sizeof bInquiry);
    if (!blRead && pScanner->GetFeature(kFeatureRetryInquiry)) blRead = pIo->Inquiry(bInquiry, sizeof bInquiry);
    if (!blRead || !pScanner->SetInquiryData(bInquiry, sizeof bInquiry)) return false;

    // Built on the model object's data, so it must follow SetInquiryData.
    const InquiryView inquiry(pScanner->InquiryBytes(), pScanner->InquiryLength());
    if (DoesImageProcessing(inquiry)) {
        DbgPrintf(1, "Support ASIC do image processing.");
        pItem->blHWProcessSet = 1;
    }
    if (Has(inquiry, kInquiryNvmBlockReadable)) {
        BYTE bNVM[kNVMBufferSize];
        int nVersion = 0;
        DWORD dwLength = 0;
        if (!InternalReadNVMData_Full(pItem, bNVM, &nVersion, &dwLength)) return false;
        pScanner->SetNVMData(bNVM, static_cast<BYTE>(nVersion), static_cast<WORD>(dwLength));
    }
    ReleaseExtraBuffers(pItem);
    std::memset(pItem->JobImageVariables, 0, sizeof pItem->JobImageVariables);
    pItem->dwExtParam4 = 0;
    ReplaceGammaTables(pItem, inquiry);
    return SetUpImprinter(pItem, inquiry.Byte(kInquiryOptionFunctions));
}

}  // namespace

// Takes the device lock itself; QVResetDevice therefore calls it before creating its own
// DeviceLock.
int InternalInitializeScanner(CScannerManagerScannerItem* pItem)
{
    IoObject* pIo = pItem->pIoObject;
    bool blDone = false;
    try {
        blDone = pIo->IoLockStart() && SetUpLockedDevice(pItem);
        if (!blDone) pItem->lStatusCode = pIo->GetStatus();
    } catch (const std::bad_alloc&) {
        // The gamma table's new is one source of this; blDone is still false here, so the call
        // reports failure.
        pItem->lStatusCode = -MOKU_ALLOCATE_MEMORY_FAILED;
    }
    // A refused answer leaves the exchange's status at 0; the set-up still failed.
    if (!blDone && pItem->lStatusCode == 0) pItem->lStatusCode = -MOKU_SYSTEM_ERROR;
    // Reached after a failed lock or a caught allocation failure as well, since neither returns
    // early.
    pIo->IoLockEnd();
    return blDone ? 1 : 0;
}

int InternalTerminateScanner(CScannerManagerScannerItem* pItem)
{
    IoObject* pIo = pItem->pIoObject;
    int nResult = 1;
    if (pIo->IoLockStart()) {
        ReleaseExtraBuffers(pItem);
        ReleaseImprinter(pItem);
    } else {
        pItem->lStatusCode = pIo->GetStatus();
        nResult = 0;
    }
    pIo->IoLockEnd();
    return nResult;
}
