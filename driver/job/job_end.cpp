// EndJob: ends every pipeline thread of the job and joins it, then frees the job's
// buffers, pipes and chains, ends the imprinter's part and releases the device.
//
// Every pipeline thread ends after forwarding the release-unit packet that finishes the
// job. The I/O thread writes it at the end of every job; when that thread never ran, no
// thread would ever see one, so the job end writes it into each pipe of the job itself
// (they are empty then, so the writes cannot block). A thread may still wait on a pipe
// whose other side has stopped, so the job end closes the pipes (CExtPipe::Close): a
// waiting writer returns, a waiting reader takes what is left and then reads the end of
// the job. A job may also end while its I/O thread still runs (a page failed after its
// sheet was read, a stop with sheets left): no page start will come, so the job end
// cancels the thread and ends each of its waits (the next page start, a silent device, a
// full pipe) before it joins it. Threads are joined from the source of the data to its end, and only then is
// anything they use freed.
#include "driver/api/job_steps.h"
#include "driver/api/page_mode_event.h"
#include "driver/device/transport/device_lock.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/models/scanner.h"
#include "driver/pipeline/delivery/read_handover.h"
#include "driver/job/imprinter_job.h"
#include "driver/job/page_packets.h"
#include "driver/job/thread_plan.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/pipeline/stages/image_process.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

namespace {

constexpr DWORD kStopAndEjectMask = 0x30;
constexpr DWORD kStopAndEject = 0x10;

void EndThreadsWithoutSource(CScannerManagerScannerItem* pItem)
{
    const CExtPipe_PacketHeader header = JobFinishedPacket();
    for (CExtPipe* pPipe : pItem->pPipes) {
        if (!pPipe) break;
        WritePacket(pPipe, header, nullptr);
    }
}

void ClosePipe(CExtPipe* pPipe)
{
    if (pPipe) pPipe->Close();
}

void ClosePipes(CScannerManagerScannerItem* pItem)
{
    for (CExtPipe* pPipe : pItem->pPipes) {
        if (!pPipe) break;
        pPipe->Close();
    }
}

// The I/O thread has not finished the job: it is cancelled, and whatever it waits on
// returns. What is left in the pipes is the abandoned job's; nothing reads it.
void AbandonIOThread(CScannerManagerScannerItem* pItem)
{
    DbgPrintf(1, "  EndJob cancels the I/O thread, which has not finished the job.");
    {
        // Without the lock the I/O thread reads a cancel anyway (ReadCancelFlag).
        QvLock lock(&pItem->csCancel);
        pItem->blCancel = 1;
    }
    pItem->pIoObject->StopWaiting();
    EndPageModeWaits(pItem);
    ClosePipes(pItem);
}

// A continuous scan leaves the rest of its stream in the read pipes up to the release
// unit; its status is the job's result.
int WithdrawContinuousScan(CScannerManagerScannerItem* pItem)
{
    DbgPrintf(1, "  EndJob continuous scan withdraw image data in pipe.");
    ReadScanWithdrawBuffer(pItem);
    CExtPipe* pFront = pItem->pFrontReadPipe;
    CExtPipe* pRear = pItem->blDuplexInterleave ? pItem->pRearReadPipe : nullptr;
    CExtPipe_PacketHeader header;
    do {
        header = ReadTracedHeader(pFront, "");
        if (header.dwSize != 0) {
            pFront->Read(header.dwSize, nullptr);
            if (pRear && header.dwType == PIPE_PACKET_IMAGE) pRear->Read(header.dwSize, nullptr);
        }
    } while (header.dwType != PIPE_PACKET_RELEASE);
    pItem->blJobStarted = 0;
    pItem->lStatusCode = header.lStatusLong;
    return header.lStatusLong == 0 ? 1 : 0;
}

void JoinThread(QV_THREAD* phThread)
{
    if (!IsValidQvThread(*phThread)) return;
    JoinQvThread(*phThread);
    DestroyQvThread(phThread);
}

template <typename T>
void FreeArray(T** ppBuffer)
{
    delete[] *ppBuffer;
    *ppBuffer = nullptr;
}

void DeleteChain(CImageProcess** ppChain)
{
    delete *ppChain;
    *ppChain = nullptr;
}

void FreeJobMemory(CScannerManagerScannerItem* pItem)
{
    FreeArray(&pItem->pAllocBuffer);
    FreeArray(&pItem->pIRUVAllocBuffer);
    FreeArray(&pItem->pJpegDecodeBuffer);
    FreeArray(&pItem->pJpegEncodeBuffer);
    FreeArray(&pItem->pAPBuffer);
    pItem->pIOBufferFront = pItem->pIOBufferRear = pItem->pImageBufferFront = nullptr;
    pItem->pIRUVBuffer0 = pItem->pIRUVBuffer1 = pItem->pIRUVBuffer2 = nullptr;
    pItem->dwPageState = 0;
    pItem->dwPageCount = 0;
    pItem->dwPageEndCount = 0;
    pItem->blCancel = 0;
    pItem->blAPBufferSizeFixed = 0;
    pItem->blPageModeWait = 0;
    pItem->blIOThreadWaiting = 0;
    pItem->blIOThreadAck = 0;
    pItem->blIOThreadEnded = 0;

    {
        // A cancel from another thread walks the list (CancelJobPipes).
        QvLock lock(&pItem->csCancel);
        for (CExtPipe*& pPipe : pItem->pPipes) {
            if (!pPipe) break;
            delete pPipe;
            pPipe = nullptr;
        }
    }
    // No pointer into a deleted pipe outlives the job.
    CExtPipe** ppSlots[] = {&pItem->pFrontIOPipe, &pItem->pRearIOPipe, &pItem->pFrontReadPipe,
                            &pItem->pRearReadPipe, &pItem->pFrontDeDuplexPipe, &pItem->pRearDeDuplexPipe,
                            &pItem->pIRPipe, &pItem->pUVPipe, &pItem->pImageProcessInputPipe,
                            &pItem->pFrontJpegDecodePipe, &pItem->pRearJpegDecodePipe, &pItem->pFrontJpegEncodePipe,
                            &pItem->pRearJpegEncodePipe, &pItem->pReadPipeFront, &pItem->pReadPipeRear};
    for (CExtPipe** ppSlot : ppSlots) *ppSlot = nullptr;
    ClearThreadPipes(pItem);
    pItem->dwReadSkipSize = 0;
    pItem->dwReadFillerSize = 0;

    DeleteChain(&pItem->pImageProcessFront);
    DeleteChain(&pItem->pImageProcessRear);
    DeleteChain(&pItem->pImageProcessIRUV);
}

}  // namespace

int EndJob(CScannerManagerScannerItem* pItem)
{
    DbgPrintf(1, "=>EndJob()");
    int nResult = 1;
    const bool blIOThread = IsValidQvThread(pItem->hIOThread);
    if (!blIOThread) EndThreadsWithoutSource(pItem);
    if (pItem->blContinuousScan && blIOThread && pItem->pFrontReadPipe) nResult = WithdrawContinuousScan(pItem);
    const bool blUserCancel = pItem->blCancel != 0;
    if (blIOThread && !pItem->blIOThreadEnded) AbandonIOThread(pItem);
    // Nobody reads the read pipes any more: a thread that waits to write into them goes
    // on, so what lies behind it drains and the I/O thread can finish.
    ClosePipe(pItem->pFrontReadPipe);
    ClosePipe(pItem->pRearReadPipe);

    JoinThread(&pItem->hIOThread);
    // Every packet of the job is written now; a thread still waiting for one ends.
    ClosePipes(pItem);
    JoinThread(&pItem->hDeIRUVThread);
    JoinThread(&pItem->hDeDuplexThread);
    JoinThread(&pItem->hJpegDecodeThread);
    JoinThread(&pItem->hJpegEncodeThread);
    JoinThread(&pItem->hImageProcessThread);
    JoinThread(&pItem->hAPReadThread);

    // A duplex sheet stopped on a multifeed stays in the unit so that it can be ejected.
    SCANPARAMETER_UNION device;
    pItem->pScanner->GetNewScanParameter(&device);
    const bool blKeepUnit = (device.V200.ExtParam0 & kStopAndEjectMask) == kStopAndEject && pItem->blDuplex &&
                            !pItem->blDuplexInterleave && !blUserCancel &&
                            pItem->lStatusCode == -MOKU_MULTI_FEED;
    FreeJobMemory(pItem);
    if (!EndImprinterForJob(pItem)) {
        pItem->lStatusCode = IoFailureStatus(pItem);
        nResult = 0;
    }
    // Whatever ended the job, the next QVStartScan starts a new one.
    pItem->blJobStarted = 0;
    pItem->blScanning = 0;
    if (!blKeepUnit) {
        pItem->pIoObject->ReleaseUnit(2);
        pItem->pIoObject->IoLockEnd();
    }
    pItem->pIoObject->FinishReadImage();
    // A cancel's stop reached the job's last exchange above; the next job waits again.
    {
        QvLock lock(&pItem->csCancel);
        pItem->pIoObject->ResumeWaiting();
        pItem->blJobLive = 0;
        pItem->blNoMorePages = 0;
    }
    DbgPrintf(1, "<=EndJob() ret=%d", nResult);
    return nResult;
}
