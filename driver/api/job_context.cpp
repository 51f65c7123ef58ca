// Creation and release of a job context's own state.
#include "driver/api/job_context.h"

#include <cstring>

#include "driver/api/default_jpeg_tables.h"
#include "driver/job/imprinter_job.h"

// Sets up and tears down a job context's own state: the set-up resets the record, fills in
// defaults and opens the signals, and the release closes the signals and frees the buffers. The
// set-up overwrites buffer pointers without freeing them, so a context in use must be released
// first.
void InternalInitializeItem(CScannerManagerScannerItem* pItem)
{
    static_cast<DeviceState&>(*pItem) = DeviceState{};
    static_cast<JobContextRecord&>(*pItem) = JobContextRecord{};
    static_cast<JobPlan&>(*pItem) = JobPlan{};
    CopyDefaultJpegTables(pItem);
    // Luma weights that add up to 1, so a grey pixel keeps its value.
    pItem->fYCCRPart = 0.299;
    pItem->fYCCGPart = 0.587;
    pItem->fYCCBPart = 0.114;
    std::memset(pItem->bPaddingValue, 220, 4);
    pItem->dwBackgroundKeyXRes = 0xFFFFFFFF;
    pItem->dwBackgroundKeyScanMode = 0xFFFFFFFF;
    pItem->dwBackgroundKeyScanMethod = 0xFFFFFFFF;
    pItem->dwBackgroundKeyLines = 0xFFFFFFFF;
    OpenJobSignals(pItem);
}

void ReleaseExtraBuffers(CScannerManagerScannerItem* pItem)
{
    if (pItem->pExtraBuffers) {
        for (BYTE i = 0; i < pItem->bExtraBufferCount; ++i) delete[] pItem->pExtraBuffers[i];
        delete[] pItem->pExtraBuffers;
    }
    // With the pointer null and the count 0, a second call finds nothing to free.
    pItem->pExtraBuffers = nullptr;
    pItem->bExtraBufferCount = 0;
}

void InternalDeleteItem(CScannerManagerScannerItem* pItem)
{
    CloseJobSignals(pItem);
    delete[] pItem->pGammaTable;
    pItem->pGammaTable = nullptr;
    delete[] pItem->pSendImageData;
    pItem->pSendImageData = nullptr;
    pItem->dwSendImageSize = 0;
    ReleaseExtraBuffers(pItem);
    ReleaseImprinter(pItem);
}

int GetLastStatusCode(const CScannerManagerScannerItem* pItem, bool* pblMessage, long* plResult)
{
    // A status outranks a message: status 0 with message 3 gives 3 and true, while status -5 gives
    // -5 and false whatever the message.
    const bool blMessage = pItem->lStatusCode == 0;
    *plResult = blMessage ? pItem->lMessageCode : pItem->lStatusCode;
    if (pblMessage) *pblMessage = blMessage;
    return 1;
}
