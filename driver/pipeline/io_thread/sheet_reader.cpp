// The I/O thread's read loop: one sheet (in some duplex styles one side) from the
// scanner into the I/O pipes, with the device's end marks, its warnings and cancel.
#include <algorithm>
#include <cstring>

#include "driver/api/job_context.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/models/window_descriptor.h"
#include "driver/calibration/calibration.h"
#include "driver/pipeline/io_thread/io_job.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

namespace {

CExtPipe* FrontPipe(IoJob& job)
{
    return job.pItem->pFrontIOPipe;
}

CExtPipe* RearPipe(IoJob& job)
{
    return job.pItem->pRearIOPipe;
}

// The pipe of the side the EOF or ZA310 style is on now.
CExtPipe* CurrentSidePipe(IoJob& job)
{
    bool blRear = false;
    if (job.style == SheetStyle::kEOF) blRear = job.dwSideCounter % 2 == 1;
    if (job.style == SheetStyle::kZA310) blRear = !job.blToggleFront;
    return blRear && RearPipe(job) ? RearPipe(job) : FrontPipe(job);
}

bool SideStyled(const IoJob& job)
{
    return job.style == SheetStyle::kEOF || job.style == SheetStyle::kZA310;
}

const char* SideText(IoJob& job)
{
    return CurrentSidePipe(job) == FrontPipe(job) ? "(Front)" : "(Rear)";
}

// One image packet of n bytes from the front buffer (and the rear bytes to the rear
// pipe in the both-buffers style), to the pipe of the style.
void WriteImage(IoJob& job, DWORD dwOffset, DWORD dwSize, DWORD dwEffective, bool blLast)
{
    CScannerManagerScannerItem* pItem = job.pItem;
    CExtPipe_PacketHeader h = IoPacket(job, PIPE_PACKET_IMAGE);
    h.dwSize = dwSize;
    h.dwEffectiveSize = dwEffective;
    h.lMessageStatusLong = static_cast<int32_t>(pItem->lIOPendingMessage);
    pItem->lIOPendingMessage = 0;
    h.blLastImagePacket = blLast ? 1 : 0;
    CExtPipe* pPipe = SideStyled(job) ? CurrentSidePipe(job) : FrontPipe(job);
    if (job.pRoomFront && dwOffset == 0)
        CommitIoPacket(job, pPipe, h, job.pRoomFront);
    else
        WriteIoPacket(job, pPipe, h, pItem->pIOBufferFront + dwOffset);
    if (job.style == SheetStyle::kBothBuffers && RearPipe(job) && dwSize) {
        if (job.pRoomRear && dwOffset == 0)
            RearPipe(job)->CommitWrite(dwSize);
        else
            RearPipe(job)->Write(dwSize, pItem->pIOBufferRear + dwOffset);
    }
    job.pRoomFront = job.pRoomRear = nullptr;
}

// Room for the next transfer in the pipes themselves, so that the scanner's bytes are not
// copied over from the I/O buffers. Room that no packet commits is dropped: the next
// write begins at the same place.
void ReserveRooms(IoJob& job, DWORD dwSize)
{
    job.pRoomFront = job.pRoomRear = nullptr;
    if (!job.blReadsIntoPipes) return;
    job.pRoomFront = FrontPipe(job)->ReserveWrite(kPacketHeaderSize + dwSize);
    if (job.style == SheetStyle::kBothBuffers && RearPipe(job)) job.pRoomRear = RearPipe(job)->ReserveWrite(dwSize);
}

// Cuts a received size to whole lines where the data are lines of the window.
DWORD WholeLines(const IoJob& job, DWORD dwReceived, DWORD dwMaxMode)
{
    const bool blLines = (job.device.ScanMode & 0xFFFFFF) <= dwMaxMode && (job.device.ScanMode >> 24) == 0 &&
                         !job.pScanner->blHWProcessMayDeform;
    if (!blLines || job.dwBytesPerLine == 0) return dwReceived;
    return dwReceived / job.dwBytesPerLine * job.dwBytesPerLine;
}

void PassData(IoJob& job, DWORD dwSize)
{
    const bool blLast = !job.blNoCut && job.llRemaining == 0;
    if (job.style == SheetStyle::kEOF)
        DbgPrintf(1, "IOThread: EOF duplex write data to %s pipe.", SideText(job));
    if (job.style == SheetStyle::kZA310)
        DbgPrintf(1, "IOThread: ZA310 duplex write data to %s pipe.", SideText(job));
    // The filler read with the sheet's last bytes travels along, outside the image data.
    const DWORD dwEffective = blLast ? dwSize - std::min(dwSize, job.dwLastFiller) : dwSize;
    WriteImage(job, 0, dwSize, dwEffective, blLast);
    job.llDelivered += dwEffective;
    if (job.style == SheetStyle::kZA310 && !job.blFrontEnded && !job.blRearEnded) job.blToggleFront = !job.blToggleFront;
    DbgPrintf(1, "IOThread: get image OK");
}

// Whether the packet that ends a page or a piece carries its whole transfer, filler and
// all: the interleaved modes 2 and 3, whose splitter finds the rear's short last unit
// behind the front's (padded in mode 3), and the alternating style.
bool FillerTravels(const IoJob& job)
{
    return (job.style == SheetStyle::kInterleaved && (job.dwDuplexMode == 2 || job.dwDuplexMode == 3)) ||
           job.style == SheetStyle::kZA310;
}

void ContinuousPageTurn(IoJob& job, DWORD dwTransfer, DWORD dwReceived);

void ClosePage(IoJob& job, DWORD dwTransfer, DWORD dwReceived)
{
    CScannerManagerScannerItem* pItem = job.pItem;
    DbgPrintf(1, "IOThread: Get EOP/EOS size=%d", static_cast<int>(dwReceived));
    dwReceived = WholeLines(job, dwReceived, 5);
    const bool blWholeTransfer = FillerTravels(job);
    const bool blLast = job.style != SheetStyle::kZA310 || job.llRemaining == 0;
    if (job.style == SheetStyle::kEOF) DbgPrintf(1, "IOThread: EOF duplex write data to %s pipe.", SideText(job));
    WriteImage(job, 0, blWholeTransfer ? dwTransfer : dwReceived, dwReceived,
               job.style == SheetStyle::kZA310 ? blLast : true);
    job.llDelivered += dwReceived;
    if (job.blContinuous) {
        ContinuousPageTurn(job, dwTransfer, dwReceived);
        return;
    }
    WritePageEnd(job, SideStyled(job) ? CurrentSidePipe(job) : FrontPipe(job), job.blEOP ? PIPE_PACKET_EOP : PIPE_PACKET_EOS,
                 job.blBlank ? static_cast<int32_t>(QV_STATUS_BLANK_PAGE) : 0);
    if (job.style == SheetStyle::kEOF) {
        ++job.dwSideCounter;
        if (job.dwSideCounter % 2 == 1) {
            // The front ended: the rear follows, with marks of its own.
            job.blEOP = job.blBlank = false;
        } else {
            job.dwSideCounter = 0;
            job.llRemaining = 0;
        }
    } else if (job.style == SheetStyle::kZA310) {
        (job.blToggleFront ? job.blFrontEnded : job.blRearEnded) = true;
        if (!(job.blFrontEnded && job.blRearEnded)) {
            job.blEOP = job.blBlank = false;
            job.blToggleFront = !job.blFrontEnded;
        } else {
            job.blFrontEnded = job.blRearEnded = false;
            job.blToggleFront = true;
            job.llRemaining = 0;
        }
    } else {
        job.llRemaining = 0;
        if (pItem->blR2EOPStyle && dwTransfer > dwReceived) {
            job.dwCarryOffset = dwReceived;
            job.dwCarrySize = dwTransfer - dwReceived;
            DbgPrintf(1, "IOThread: R2 EOP Mark=> Shift from %d size %d", static_cast<int>(dwReceived),
                      static_cast<int>(job.dwCarrySize));
        }
    }
}

// The continuous scan goes from one page to the next inside the same read loop.
void ContinuousPageTurn(IoJob& job, DWORD dwTransfer, DWORD dwReceived)
{
    CScannerManagerScannerItem* pItem = job.pItem;
    IoObject* pIo = job.pIo;
    const bool blReserveEach = job.Feature(kFeatureContinuousNoTransferLimit) || job.Feature(kFeatureContinuousReleaseUnit);
    if (blReserveEach && !pIo->ReleaseUnit(0)) throw IOSTAGE_RELEASE;
    if (job.blEOP) {
        DbgPrintf(1, "IOThread: Continuous scan media check ");
        BYTE bMedia[5] = {};
        if (pIo->MediaCheck(bMedia, 5, 0)) {
            pItem->bIOADFStatus = bMedia[4];
        } else if (pIo->GetStatus() == -MOKU_MULTI_FEED && pItem->blMultiFeedContinue) {
            DbgPrintf(1, "IOThread: Continuous scan get multi feed and continue");
            pItem->lIOPendingMessage = -MOKU_MULTI_FEED;
            pItem->bIOADFStatus = bMedia[4];
        } else if (pIo->GetStatus() == -MOKU_SKEW_ERROR && pItem->blSkewDetect) {
            DbgPrintf(1, "IOThread: Continuous scan get skew error and continue");
            pItem->lIOPendingMessage = -MOKU_SKEW_ERROR;
            pItem->bIOADFStatus = bMedia[4];
        } else {
            throw job.stage;
        }
    }
    WritePageEnd(job, FrontPipe(job), job.blEOP ? PIPE_PACKET_EOP : PIPE_PACKET_EOS,
                 job.blBlank ? static_cast<int32_t>(QV_STATUS_BLANK_PAGE) : 0);
    const bool blKeepsRest = !(job.style == SheetStyle::kInterleaved && (job.dwDuplexMode == 2 || job.dwDuplexMode == 3)) &&
                             !(job.device.ScanMethod != 4 && job.Feature(kFeatureContinuousSimplexNoCarry));
    if (blKeepsRest && dwTransfer > dwReceived) WriteImage(job, dwReceived, dwTransfer - dwReceived, dwTransfer - dwReceived, false);
    if (pItem->bIOADFStatus & 1) {
        DbgPrintf(1, "IOThread: Continuous scan in EOP/EOS Wait Pipe");
        if (FrontPipe(job)->IsHighUsage()) FrontPipe(job)->WaitToLowUsage();
        ++job.dwPageCounter;
        if (blReserveEach) {
            if (job.Feature(kFeatureContinuousResendWindow)) {
                DbgPrintf(1, "IOThread: continuous scan simulate Set Window");
                BYTE window[kWindowDescriptorSize] = {};
                job.pScanner->GetWindowDescriptor(pItem, window);
                if (!pIo->SetWindow(window, sizeof window)) throw IOSTAGE_SHEET_SETUP;
                if (job.Feature(kFeatureContinuousRecalibrate) && !DoCalibration(pItem, nullptr)) throw IOSTAGE_SHEET_SETUP;
                const bool blMatrix = (job.device.ScanMode & 0xFFFFFF) == 6 || job.Feature(kFeatureYccMatrixAlways);
                if (blMatrix && !DoSendYCCMatrix(pItem)) throw IOSTAGE_SHEET_SETUP;
            }
            DbgPrintf(1, "IOThread: Reserve Unit");
            if (!pIo->ReserveUnit(0)) throw IOSTAGE_SHEET_SETUP;
        }
    }
    job.blEOP = job.blEOS = job.blBlank = false;
    job.stage = IOSTAGE_READ;
}

// Duplex mode 3, a piece of the sheet ended: its filler is owed on top of the sheet's
// bytes, and the sheet's last unit now lies where the rest of a side ends.
void TakePieceFiller(IoJob& job)
{
    const long long llUnit = job.pItem->dwDeMuxDuplexUnit;
    const long long llStream = job.llPieceStream;
    job.llPieceStream = 0;
    if (job.blNoCut || !(job.style == SheetStyle::kInterleaved && job.dwDuplexMode == 3 && llUnit != 0)) return;
    // A piece of P bytes a side is 2P bytes, or (2q + 1) units and r bytes for P = q units
    // and r bytes, its last front part padded to a whole unit.
    const long long llSpan = llStream % (2 * llUnit);
    const long long llSide = llSpan > llUnit ? llStream / (2 * llUnit) * llUnit + llSpan - llUnit : llStream / 2;
    const long long llFiller = llStream - 2 * llSide;
    job.llSideBefore += llSide;
    const long long llRest = std::max(0LL, job.pItem->llDevicePageSize - job.llSideBefore);
    const DWORD dwLast = static_cast<DWORD>((llUnit - llRest % llUnit) % llUnit);
    job.llRemaining += llFiller + dwLast - static_cast<long long>(job.dwLastFiller);
    job.dwLastFiller = dwLast;
}

void CloseSide(IoJob& job, DWORD dwTransfer, DWORD dwReceived)
{
    const bool blRear = job.style == SheetStyle::kEOF && job.dwSideCounter % 2 == 1;
    DbgPrintf(1, blRear ? "IOThread: Get EOF(R) size=%d" : "IOThread: Get EOF(F) size=%d", static_cast<int>(dwReceived));
    if (!blRear) job.llDelivered += dwReceived;
    dwReceived = WholeLines(job, dwReceived, 4);
    WriteImage(job, 0, FillerTravels(job) ? dwTransfer : dwReceived, dwReceived, true);
    WritePageEnd(job, job.style == SheetStyle::kEOF ? CurrentSidePipe(job) : FrontPipe(job), PIPE_PACKET_EOF, 0);
    TakePieceFiller(job);
    ++job.dwSideCounter;
    job.blEOF = false;
}

// Whether a side of the EOF or ZA310 style has had its page end in this sheet.
bool SideEnded(const IoJob& job, bool blRear)
{
    if (job.style == SheetStyle::kZA310) return blRear ? job.blRearEnded : job.blFrontEnded;
    return !blRear && job.dwSideCounter % 2 == 1;
}

// The status of a failed read, to the side it was read for. In the EOF and ZA310 styles
// the other side's page, unless it has ended, gets it too: the sheet's closing page end
// would otherwise pass its part as a whole page.
void WriteReadFailure(IoJob& job)
{
    CExtPipe_PacketHeader h = IoPacket(job, PIPE_PACKET_IMAGE);
    h.lStatusLong = static_cast<int32_t>(job.blMultiFeed ? -MOKU_MULTI_FEED : job.lDeviceStatus);
    CExtPipe* pSide = SideStyled(job) ? CurrentSidePipe(job) : FrontPipe(job);
    WriteIoPacket(job, pSide, h, nullptr);
    if (!SideStyled(job)) return;
    const bool blOtherRear = pSide == FrontPipe(job);
    CExtPipe* pOther = blOtherRear ? RearPipe(job) : FrontPipe(job);
    if (pOther && pOther != pSide && !SideEnded(job, blOtherRear)) WriteIoPacket(job, pOther, h, nullptr);
}

// Acts on a read that ended with a device status. False: the read failed.
bool TakeReadStatus(IoJob& job, DWORD* pdwReceived)
{
    CScannerManagerScannerItem* pItem = job.pItem;
    IoObject* pIo = job.pIo;
    const long lStatus = pIo->GetStatus();
    job.lDeviceStatus = lStatus;
    auto clear = [&] { pIo->SetStatus(0); };
    auto pendingMultiFeed = [&] {
        if (job.blForwardMultiFeed) {
            DbgPrintf(1, "IOThread: Foward multifeed to release uit");
            job.blMultiFeed = true;
        } else {
            pItem->lIOPendingMessage = -MOKU_MULTI_FEED;
            DbgPrintf(1, "IOThread: set multi feed message");
        }
    };
    switch (lStatus) {
    case QV_STATUS_BLANK_PAGE:
        DbgPrintf(1, "IOThread: Set BlankPaper as EOP");
        clear();
        job.blBlank = job.blEOP = true;
        return true;
    case -MOKU_END_OF_PAGE:
        DbgPrintf(1, "IOThread: Set EOP for get EOP");
        clear();
        job.blEOP = true;
        return true;
    case QV_STATUS_END_OF_SCAN:
        DbgPrintf(1, "IOThread: Set EOS for get EOS");
        clear();
        job.blEOS = true;
        return true;
    case QV_STATUS_END_OF_FILE:
        DbgPrintf(1, "IOThread: Set EOF for get EOF");
        clear();
        job.blEOF = true;
        // Every segment up to an end-of-file mark is a page start of its own: from now on the pages are counted by
        // their ends, on both sides of a duplex sheet as well.
        if (pItem->blContinuousNoPaper == 0) pItem->blContinuousNoPaper = 1;
        return true;
    case -MOKU_MULTI_FEED:
        DbgPrintf(1, "IOThread: Get multi feed in read image");
        if (pItem->blMultiFeedContinue) {
            clear();
            pendingMultiFeed();
            return true;
        }
        if (job.blForwardMultiFeed) {
            DbgPrintf(1, "IOThread: Foward multifeed status and virtual set EOP");
            *pdwReceived = 0;
            job.blMultiFeed = job.blEOP = true;
            return true;
        }
        return false;
    case QV_STATUS_EOP_MULTI_FEED:
        DbgPrintf(1, "IOThread: Get EOP with multi feed in read image");
        if (pItem->blMultiFeedContinue) {
            clear();
            pendingMultiFeed();
            job.blEOP = true;
            return true;
        }
        job.blMultiFeed = true;
        if (job.blForwardMultiFeed) {
            DbgPrintf(1, "IOThread: Foward multifeed status and virtual set EOP");
            job.blEOP = true;
            return true;
        }
        return false;
    case -MOKU_SKEW_ERROR:
        DbgPrintf(1, "IOThread: Get skew error in read image");
        if (!pItem->blSkewDetect) return false;
        clear();
        pItem->lIOPendingMessage = -MOKU_SKEW_ERROR;
        DbgPrintf(1, "IOThread: set skew error message");
        return true;
    default:
        return false;
    }
}

// The application's page at which it ended the scan, in this thread's counting.
DWORD ApplicationPageInThreadCounting(const IoJob& job, DWORD n)
{
    if (job.blPagePerSheet) n = (n + 1) / 2;
    const DWORD dwFormat = job.dwFormat;
    if (dwFormat == 8 || dwFormat == 9) n = (n + 1) / 2;
    if (dwFormat == 10) n = (n + 2) / 3;
    return n;
}

// The stop test after every transfer. True: the loop ends.
bool StopAfterTransfer(IoJob& job)
{
    CScannerManagerScannerItem* pItem = job.pItem;
    bool blStop = false;
    QvLock lock(&pItem->csCancel);
    // A job whose cancel lock is broken cannot be steered any more: it stops like a cancel.
    if (!lock.Held() || pItem->blCancel) {
        DbgPrintf(1, "IOThread: Remaining size=%lld *User Cancel", job.llRemaining);
        job.blUserCancel = true;
        if (job.llRemaining == 0 || job.Feature(kFeatureReleaseCarriesLink)) blStop = true;
    }
    if (!blStop) {
        if (!job.blContinuous || (pItem->bIOADFStatus & 1)) {
            if (job.llRemaining == 0) {
                DbgPrintf(1, "IOThread: Remaining size=0");
                blStop = true;
            } else if (!job.blReadGood) {
                if (job.lDeviceStatus == -MOKU_READ_ABORT) {
                    DbgPrintf(1, "IOThread: *user press HW cancel");
                    job.blHWCancel = true;
                } else {
                    DbgPrintf(1, "IOThread: *IoErrorCancel");
                    job.blIOError = true;
                }
                DbgPrintf(1, "IOThread: Remaining size=%lld *IoErrorCancel", job.llRemaining);
                job.blUserCancel = true;
                blStop = true;
            } else if (pItem->dwIOPageCount != 0) {
                const DWORD dwPage = ApplicationPageInThreadCounting(job, pItem->dwIOPageCount);
                bool blApplies = dwPage == job.dwPageCounter;
                if (job.style == SheetStyle::kZA310 && job.blFrontEnded && !job.blRearEnded) blApplies = false;
                if (job.style == SheetStyle::kEOF && job.dwSideCounter % 2 == 1) blApplies = false;
                if (blApplies) {
                    DbgPrintf(1, "IOThread: AP end current scanning page (page %d)", static_cast<int>(dwPage));
                    blStop = true;
                }
                pItem->dwIOPageCount = 0;
            }
        } else {
            DbgPrintf(1, "IOThread: Continuous scan no paper");
            blStop = true;
        }
    }
    return blStop;
}

}  // namespace

void ReadSheet(IoJob& job)
{
    CScannerManagerScannerItem* pItem = job.pItem;
    // Bytes of this sheet already at the start of the front buffer, read again with the
    // first transfer.
    DWORD dwLead = 0;
    if (pItem->blR2EOPStyle && job.dwCarrySize > 0) {
        DbgPrintf(1, "IOThread: R2 EOP Mark=> put last result in first block , from shift %d size %d",
                  static_cast<int>(job.dwCarryOffset), static_cast<int>(job.dwCarrySize));
        if (job.style == SheetStyle::kInterleaved) {
            // A packet of its own would break the unit pairs the de-multiplexer splits by:
            // the carry-over opens the first transfer instead, which keeps its alignment.
            std::memmove(pItem->pIOBufferFront, pItem->pIOBufferFront + job.dwCarryOffset, job.dwCarrySize);
            dwLead = job.dwCarrySize;
        } else {
            WriteImage(job, job.dwCarryOffset, job.dwCarrySize, job.dwCarrySize, false);
        }
        job.llRemaining -= std::min<long long>(job.llRemaining, job.dwCarrySize);
        DbgPrintf(1, "IOThread: Remain %lld bytes", job.llRemaining);
        job.dwCarrySize = 0;
    }
    job.blEOP = job.blEOS = job.blEOF = job.blBlank = job.blMultiFeed = false;
    job.blUserCancel = job.blIOError = job.blHWCancel = false;
    job.blReadGood = true;
    job.lDeviceStatus = 0;
    job.llDelivered = 0;
    job.stage = IOSTAGE_READ;

    BYTE* pFront = pItem->pIOBufferFront;
    BYTE* pRear = nullptr;
    if (job.device.ScanMethod == 5) {
        pRear = pFront;
        pFront = nullptr;
    } else if (job.style == SheetStyle::kBothBuffers) {
        pRear = pItem->pIOBufferRear;
    }
    for (;;) {
        DWORD dwSize = pItem->dwImageBufferSize - dwLead;
        // The styles that switch sides at end marks read until both sides' marks: one
        // remaining size shared by both sides would stop the loop inside the rear side.
        const bool blCut = !job.blNoCut && !SideStyled(job);
        if (blCut) {
            dwSize = static_cast<DWORD>(std::min<long long>(dwSize, std::max(0LL, job.llRemaining)));
            job.llRemaining -= dwSize;
        }
        DbgPrintf(1, "IOThread: Read image %d Bytes remain %lld bytes", static_cast<int>(dwSize), job.llRemaining);
        DWORD dwReceived = 0;
        job.lDeviceStatus = 0;
        ReserveRooms(job, dwSize);
        BYTE* pIntoFront = pFront && job.pRoomFront ? job.pRoomFront + kPacketHeaderSize : pFront;
        BYTE* pIntoRear = pRear && job.pRoomRear ? job.pRoomRear : pRear;
        job.blReadGood = job.pIo->ReadImage(pItem, pIntoFront ? pIntoFront + dwLead : nullptr, pIntoRear, dwSize,
                                            kDataTypeImage, &dwReceived) ||
                         TakeReadStatus(job, &dwReceived);
        dwSize += dwLead;
        dwReceived += dwLead;
        dwLead = 0;
        job.llPieceStream += dwReceived;
        if (job.blEOP || job.blEOS) {
            ClosePage(job, dwSize, dwReceived);
        } else if (job.blEOF) {
            // The page goes on after the mark: what this transfer did not bring is still owed.
            if (blCut) job.llRemaining += dwSize - dwReceived;
            CloseSide(job, dwSize, dwReceived);
        } else if (job.blReadGood) {
            PassData(job, dwSize);
        } else {
            WriteReadFailure(job);
        }
        job.pRoomFront = job.pRoomRear = nullptr;
        if (StopAfterTransfer(job)) break;
        if (job.blContinuous && !job.blReadGood) break;
    }
}
