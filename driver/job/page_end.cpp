// StartPage and EndPage: the bracket of every page of a job. StartPage sets the read
// hand-over up for a front or a rear page; EndPage consumes what is left of the page in
// the read pipes up to the release-unit packet that closes the sheet, takes the status
// and message the packets carry, carries a duplex multifeed from a front page over to its
// rear page, and decides whether the job goes on (blScanning).
//
// Both run on the thread of the API call. EndPage runs while the pipeline threads still
// run and blocks in pipe reads until the sheet's release-unit packet arrives; in the EOF
// and ZA310 duplex styles one writer fills both read pipes, so a front page that ends in
// error or cancel drains the rear pipe, and a cancelled rear page with paper left drains
// the front pipe, lest the writer wait for ever on the pipe nobody reads.
#include <cstdio>

#include "driver/api/job_context.h"
#include "driver/api/job_steps.h"
#include "driver/build_identity.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/models/scan_format.h"
#include "driver/device/models/scanner.h"
#include "driver/pipeline/delivery/read_handover.h"
#include "driver/job/page_packets.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

namespace {

constexpr DWORD kRawNameSize = 256;
constexpr DWORD kMultiFeedStyleFront = 0;
constexpr DWORD kMultiFeedStyleForward = 1;
constexpr DWORD kMultiFeedStyleBoth = 2;
constexpr DWORD kForwardStatus = 0;
constexpr DWORD kForwardMessage = 1;
constexpr DWORD kStopAndEjectMask = 0x30;
constexpr DWORD kStopAndEject = 0x10;

struct PageEnd {
    SCANPARAMETER_VER200 application;
    SCANPARAMETER_VER200 device;
    int nResult = 1;
    bool blStatusSeen = false;
    bool blMessageSeen = false;
    // No status came with the page's data: only its release may carry one.
    bool blSheetWhole = true;
};

bool EOFOrZA310Style(const CScannerManagerScannerItem* pItem)
{
    return pItem->blEOFStyle || pItem->blEOFStyleRear;
}

// A status in a header ends the page with it; otherwise a message is kept.
void TakeStatus(CScannerManagerScannerItem* pItem, const CExtPipe_PacketHeader& header, PageEnd* pEnd,
                const char* pszStatusText, const char* pszMessageText)
{
    if (header.lStatusLong != 0) {
        pItem->lStatusCode = header.lStatusLong;
        pEnd->nResult = 0;
        pEnd->blStatusSeen = true;
        DbgPrintf(1, pszStatusText, static_cast<int>(header.lStatusLong));
    } else if (header.lMessageStatusLong != 0) {
        pItem->lMessageCode = header.lMessageStatusLong;
        pEnd->blMessageSeen = true;
        DbgPrintf(1, pszMessageText, static_cast<int>(header.lMessageStatusLong));
    }
}

void TakeReleaseStatus(CScannerManagerScannerItem* pItem, const CExtPipe_PacketHeader& header, PageEnd* pEnd)
{
    TakeStatus(pItem, header, pEnd, "  EndPage release unit packet get status %d.",
               "  EndPage release unit packet get message %d.");
}

void TakeImageStatus(CScannerManagerScannerItem* pItem, const CExtPipe_PacketHeader& header, PageEnd* pEnd)
{
    if (header.lStatusLong != 0) pEnd->blSheetWhole = false;
    TakeStatus(pItem, header, pEnd, "  EndPage ImagePacket before ReleaseUnit packet get status %d.",
               "  EndPage: ImagePacket before ReleaseUnit packet get message %d.");
}

// Reads headers from a pipe, dropping their payloads, up to and including a release-unit
// packet (one with blJobFinished when asked). Only image payloads have rear bytes in step.
CExtPipe_PacketHeader DrainToRelease(CExtPipe* pPipe, CExtPipe* pInStep, const char* pszSide, bool blJobEnd)
{
    for (;;) {
        const CExtPipe_PacketHeader header = ReadTracedHeader(pPipe, pszSide);
        if (header.dwSize != 0) {
            pPipe->Read(header.dwSize, nullptr);
            if (pInStep && header.dwType == PIPE_PACKET_IMAGE) pInStep->Read(header.dwSize, nullptr);
        }
        if (header.dwType == PIPE_PACKET_EOP || header.dwType == PIPE_PACKET_EOF || header.dwType == PIPE_PACKET_EOS)
            pPipe->DecreasePageCount();
        if (header.dwType == PIPE_PACKET_RELEASE && (!blJobEnd || header.blJobFinished)) return header;
    }
}

void SetIOPageCount(CScannerManagerScannerItem* pItem, const char* pszEOFText)
{
    // Without the cancel lock the I/O thread stops by itself (ReadCancelFlag).
    QvLock lock(&pItem->csCancel);
    if (!lock.Held()) return;
    if (pItem->blContinuousNoPaper || pItem->blEOFStyle) {
        DbgPrintf(1, pszEOFText, static_cast<int>(pItem->dwPageEndCount));
        pItem->dwIOPageCount = pItem->dwPageEndCount;
    } else {
        pItem->dwIOPageCount = pItem->dwPageCount;
    }
}

void FeederTest(CScannerManagerScannerItem* pItem, BYTE bADFStatus)
{
    if (!(bADFStatus & 1) || pItem->blCancel || pItem->lStatusCode != 0) pItem->blScanning = 0;
}

void Forward(CScannerManagerScannerItem* pItem, DWORD dwKind)
{
    // A forward the read hand-over did not see comes at the end of the rear page.
    if (!pItem->dwPageReadState) pItem->dwReadForwardOffset = pItem->dwReadFrontPageBytes;
    pItem->dwPageReadState = 1;
    pItem->dwPageReadKind = dwKind;
    pItem->lPageReadCode = -MOKU_MULTI_FEED;
    pItem->dwReadForwardRaises = 0;
}

// The front page's release-unit packet, or none when the job had already finished.
struct ReleaseHeader {
    bool blRead;
    CExtPipe_PacketHeader header;
};

ReleaseHeader ReadFrontPageEnd(CScannerManagerScannerItem* pItem, PageEnd* pEnd)
{
    DbgPrintf(1, "  EndPage withdraw image data in pipe.");
    ReadScanWithdrawBuffer(pItem);
    DbgPrintf(1, "  EndPage wait release unit packet.");
    SetIOPageCount(pItem, "  In EOF flow ending page (%d)");

    CExtPipe* pFront = pItem->pFrontReadPipe;
    CExtPipe* pRear = pItem->pRearReadPipe;
    const bool blStyle = EOFOrZA310Style(pItem);
    CExtPipe_PacketHeader header;
    for (;;) {
        header = ReadTracedHeader(pFront, "");
        if (header.dwType == PIPE_PACKET_IMAGE) {
            TakeImageStatus(pItem, header, pEnd);
            if (pItem->blDuplex && !pItem->blDuplexInterleave && !pItem->blCancel)
                pItem->dwReadFrontPageBytes += PacketImageBytes(header);
        } else if (header.dwType == PIPE_PACKET_MICR) {
            ReadMICRData(pItem, pFront);
        } else if (header.dwType == PIPE_PACKET_EOP) {
            pFront->DecreasePageCount();
        }
        if (header.dwSize != 0 && header.dwType != PIPE_PACKET_MICR) {
            pFront->Read(header.dwSize, nullptr);
            // The rear side runs in step with the front image data.
            if (pItem->blDuplex && !blStyle && (pItem->blCancel || pItem->blDuplexInterleave) && pRear &&
                header.dwType == PIPE_PACKET_IMAGE)
                pRear->Read(header.dwSize, nullptr);
        }
        if (header.dwType != PIPE_PACKET_RELEASE) continue;
        if (blStyle) {
            const bool blClean = header.lStatusLong == 0 && pItem->lStatusCode == 0;
            // Only the release or media check after a whole sheet failed: the rear page
            // the scanner sent stays in its pipe for its own page.
            const bool blAfterSheet = !blClean && pItem->lStatusCode == 0 && pEnd->blSheetWhole &&
                                      header.lStatusLong != -MOKU_MULTI_FEED;
            bool blClearRear = false;
            if (pItem->blCancel) DbgPrintf(1, "  Cancel in (front) Page.");
            if (!pItem->blCancel && blAfterSheet) break;
            if (!pItem->blCancel && blClean) {
                if (header.lMessageStatusLong != 0) {
                    pItem->lMessageCode = header.lMessageStatusLong;
                    pEnd->blMessageSeen = true;
                    DbgPrintf(1, "  EndPage release unit packet get message %d.",
                              static_cast<int>(header.lMessageStatusLong));
                }
                return {true, header};
            }
            if (pItem->blCancel && blClean) {
                blClearRear = true;
            } else {
                DbgPrintf(1, "  Error in (front) Page.");
                const DWORD dwStyle = pItem->pScanner->GetDuplexMultiFeedStyle();
                if (header.lStatusLong == -MOKU_MULTI_FEED &&
                    (dwStyle == kMultiFeedStyleForward || dwStyle == kMultiFeedStyleBoth))
                    DbgPrintf(1, "  EOF duplex mode + forward multi-feed to rear, don't clear rear pipe.");
                else
                    blClearRear = true;
            }
            if (blClearRear && pRear) {
                DbgPrintf(1, "  EOF/ZA310 duplex mode clear rear pipe data to prevent dead lock.");
                if (DrainToRelease(pRear, nullptr, " (Rear)", false).blJobFinished) break;
            }
        }
        if (!pItem->blCancel || header.blJobFinished) break;
    }
    TakeReleaseStatus(pItem, header, pEnd);
    return {true, header};
}

// What a duplex front page leaves for its rear page.
void DuplexFrontOutcome(CScannerManagerScannerItem* pItem, const CExtPipe_PacketHeader& header, PageEnd* pEnd)
{
    const DWORD dwStyle = pItem->pScanner->GetDuplexMultiFeedStyle();
    if (pEnd->blStatusSeen && pItem->lStatusCode == -MOKU_MULTI_FEED) {
        if (dwStyle == kMultiFeedStyleForward) {
            DbgPrintf(1, "  duplex multi-feed: forward to rear page. (status)");
            pItem->dwPageState = 1;
            pItem->bJobFlags = header.bADFStatus;
            Forward(pItem, kForwardStatus);
            pEnd->nResult = 1;
            if (EOFOrZA310Style(pItem)) {
                DbgPrintf(1, "  EOF/ZA310 duplex mode, reset status.");
                pItem->lStatusCode = 0;
                pItem->lMessageCode = -MOKU_MULTI_FEED;
                pItem->blJobStarted = 1;
            }
        } else if (dwStyle == kMultiFeedStyleBoth) {
            DbgPrintf(1, "  duplex multi-feed: set both page. (status)");
            pItem->dwPageState = 1;
            Forward(pItem, kForwardStatus);
            pItem->bJobFlags = header.bADFStatus;
            DbgPrintf(1, "  set front page error as message. (status)");
            pItem->lStatusCode = 0;
            pItem->lMessageCode = -MOKU_MULTI_FEED;
            pItem->lStopScanResult = 1;
            pItem->blJobStarted = 1;
            pEnd->nResult = 1;
            // The older build keeps the unit until the job ends.
            if ((pEnd->device.ExtParam0 & kStopAndEjectMask) == kStopAndEject && !qvlld::IsOlderBuild()) {
                pItem->pIoObject->ReleaseUnit(2);
                pItem->pIoObject->IoLockEnd();
            }
        } else {
            pItem->blScanning = 0;
            pEnd->nResult = 0;
        }
    } else if (pEnd->blMessageSeen && pItem->lMessageCode == -MOKU_MULTI_FEED) {
        pItem->dwPageState = 1;
        pItem->bJobFlags = header.bADFStatus;
        if (dwStyle == kMultiFeedStyleFront) {
            pItem->lStopScanResult = 1;
        } else if (dwStyle == kMultiFeedStyleBoth) {
            pItem->lStopScanResult = 1;
            DbgPrintf(1, "  duplex multi-feed: forward to rear page. (message)");
            Forward(pItem, kForwardMessage);
        } else {
            pItem->lStopScanResult = 0;
            DbgPrintf(1, "  duplex multi-feed: forward to rear page. (message) Reset front page message.");
            Forward(pItem, kForwardMessage);
        }
    } else if (pItem->lStatusCode != 0 && pEnd->blSheetWhole && !pItem->blCancel) {
        // The release or media check after the sheet failed: the rear page already lies
        // in its pipe and goes out before the status ends the job.
        DbgPrintf(1, "  status %d after a whole sheet: held for the rear page.", static_cast<int>(pItem->lStatusCode));
        pItem->lSheetEndStatus = pItem->lStatusCode;
        pItem->lStatusCode = 0;
        pItem->dwPageState = 1;
        pItem->bJobFlags = header.bADFStatus;
        // The styled rear page still has its own release-unit packet to read.
        if (EOFOrZA310Style(pItem)) pItem->blJobStarted = 1;
    } else if (pItem->lStatusCode != 0) {
        pItem->blScanning = 0;
        pEnd->nResult = 0;
    } else {
        pItem->dwPageState = 1;
        pItem->bJobFlags = header.bADFStatus;
    }
}

void EndFrontPage(CScannerManagerScannerItem* pItem, PageEnd* pEnd)
{
    pItem->lSheetEndStatus = 0;
    // A status the delivery already took from the page's data.
    pEnd->blSheetWhole = pItem->lStatusCode == 0;
    ReleaseHeader release{false, MakePacketHeader(PIPE_PACKET_RELEASE, pItem->bADFStatus)};
    if (pItem->blJobStarted) {
        release = ReadFrontPageEnd(pItem, pEnd);
        if (!(pItem->blEOFStyleRear && !pItem->blCancel && pItem->lStatusCode == 0))
            pItem->blJobStarted = release.header.blJobFinished ? 0 : 1;
    }
    if (pEnd->blMessageSeen && pItem->lMessageCode == -MOKU_MULTI_FEED && !pItem->blDuplex) {
        pItem->lStopScanResult = 1;
        DbgPrintf(1, "  simplex multi-feed (message)");
    }
    if (!pItem->blDuplex || pItem->blDuplexInterleave || pItem->blCancel) {
        FeederTest(pItem, release.header.bADFStatus);
        // A status the delivery already took from the data (the sheet's closing packets
        // may carry none) still fails the page.
        if (pItem->lStatusCode != 0 && !pItem->blCancel) pEnd->nResult = 0;
    } else {
        DuplexFrontOutcome(pItem, release.header, pEnd);
    }
}

// A status held from the front page's release fails the rear page once it is whole.
void RaiseSheetEndStatus(CScannerManagerScannerItem* pItem, PageEnd* pEnd)
{
    if (pItem->lSheetEndStatus == 0) return;
    DbgPrintf(1, "  status %d of the sheet's release in rear Page.", static_cast<int>(pItem->lSheetEndStatus));
    if (pItem->lStatusCode == 0) pItem->lStatusCode = pItem->lSheetEndStatus;
    pItem->lSheetEndStatus = 0;
    pEnd->nResult = 0;
}

// The rear page of the EOF and ZA310 styles: its own release-unit packet in the rear pipe.
void EndStyledRearPage(CScannerManagerScannerItem* pItem, PageEnd* pEnd)
{
    DbgPrintf(1, "  (EOF/ZA310 duplex mode) EndPage wait release unit packet.");
    {
        QvLock lock(&pItem->csCancel);
        DbgPrintf(1, "  (EOF/ZA310 duplex mode) Ending page (%d)", static_cast<int>(pItem->dwPageEndCount));
        if (lock.Held() && pItem->blEOFStyle) {
            DbgPrintf(1, "  In EOF flow ending page (%d)", static_cast<int>(pItem->dwPageEndCount));
            pItem->dwIOPageCount = pItem->dwPageEndCount;
        } else if (lock.Held()) {
            pItem->dwIOPageCount = pItem->dwPageCount;
        }
    }

    CExtPipe* pRear = pItem->pRearReadPipe;
    CExtPipe_PacketHeader header;
    for (;;) {
        header = ReadTracedHeader(pRear, " (Rear)");
        if (header.dwType == PIPE_PACKET_IMAGE) {
            TakeImageStatus(pItem, header, pEnd);
        } else if (header.dwType == PIPE_PACKET_MICR) {
            ReadMICRData(pItem, pRear);
        } else if (header.dwType == PIPE_PACKET_EOP) {
            pRear->DecreasePageCount();
        }
        if (header.dwSize != 0 && header.dwType != PIPE_PACKET_MICR) pRear->Read(header.dwSize, nullptr);
        if (header.dwType != PIPE_PACKET_RELEASE) continue;
        if (pItem->blCancel && header.bADFStatus != 0) {
            DbgPrintf(1, "  Cancel in (rear) Page.");
            DbgPrintf(1, "  Has next Page.");
            DbgPrintf(1, "  ZA310 duplex mode clear front pipe data to prevent dead lock.");
            DrainToRelease(pItem->pFrontReadPipe, nullptr, " (Front)", false);
        }
        if (!pItem->blCancel || header.blJobFinished) break;
    }
    TakeReleaseStatus(pItem, header, pEnd);
    pItem->blJobStarted = header.blJobFinished ? 0 : 1;
    if (!pItem->blCancel) RaiseSheetEndStatus(pItem, pEnd);
    FeederTest(pItem, pItem->bADFStatus);
}

void EndRearPage(CScannerManagerScannerItem* pItem, PageEnd* pEnd)
{
    DbgPrintf(1, "  EndPage rear page.");
    DbgPrintf(1, "  EndPage withdraw rear image data in pipe.");
    ReadScanWithdrawBuffer(pItem);
    pItem->dwPageState = 0;
    pItem->bADFStatus = pItem->bJobFlags;
    if (EOFOrZA310Style(pItem)) {
        if (pItem->blJobStarted) EndStyledRearPage(pItem, pEnd);
        else FeederTest(pItem, pItem->bADFStatus);
        return;
    }
    if (pItem->blCancel) {
        if ((pItem->bADFStatus & 1) && (!pItem->dwPageReadState || pItem->dwPageReadKind == kForwardMessage) &&
            pItem->blJobStarted) {
            DbgPrintf(1, "  Cancel in (rear) Page wait release unit.");
            DrainToRelease(pItem->pFrontReadPipe, pItem->pRearReadPipe, "", true);
        }
        pItem->lStatusCode = 0;
        pItem->lMessageCode = 0;
        pItem->blJobStarted = 0;
    } else if (pItem->lSheetEndStatus != 0) {
        RaiseSheetEndStatus(pItem, pEnd);
    } else if (pItem->dwPageReadState) {
        pItem->dwPageReadState = 0;
        if (pItem->dwPageReadKind == kForwardMessage) {
            DbgPrintf(1, "  forward message(%d) in rear Page.", static_cast<int>(pItem->lPageReadCode));
            pItem->lStopScanResult = 1;
            pItem->lMessageCode = pItem->lPageReadCode;
        } else {
            DbgPrintf(1, "  forward status(%d) in rear Page.", static_cast<int>(pItem->lPageReadCode));
            pItem->lStatusCode = pItem->lPageReadCode;
            pEnd->nResult = 0;
        }
    } else if (pItem->lStatusCode != 0) {
        // The read hand-over has raised a forwarded status in the rear page's data.
        pEnd->nResult = 0;
    }
    pItem->lSheetEndStatus = 0;
    FeederTest(pItem, pItem->bADFStatus);
}

// A thread of the job that failed has ended the job. Its status, not the cancel that
// stopped the job's other threads (which reads as the caller's own), ends it: a job cut
// short must not read as one whose feeder ran empty.
void EndJobOfFailedThread(CScannerManagerScannerItem* pItem, PageEnd* pEnd)
{
    const int32_t lFailure = pItem->lThreadFailure.load();
    if (lFailure == 0) return;
    DbgPrintf(1, "  a thread of the job failed with %d: the job ends", static_cast<int>(lFailure));
    pItem->blScanning = 0;
    if (pItem->lStatusCode == 0 || pItem->lStatusCode == -MOKU_READ_ABORT) pItem->lStatusCode = lFailure;
    pEnd->nResult = 0;
}

void ResetPageRead(CScannerManagerScannerItem* pItem, DWORD dwStage)
{
    pItem->dwReadStage = dwStage;
    pItem->dwReadForwardRaises = 0;
    pItem->blReadEOP = 0;
    pItem->blReadMessagePending = 0;
    pItem->lReadMessage = 0;
    pItem->blReadShortData = 0;
    pItem->bReadADFStatus = pItem->bADFStatus;
}

}  // namespace

int StartPage(CScannerManagerScannerItem* pItem)
{
    DbgPrintf(1, "=>StartPage()");
    pItem->blPageOpen = 1;
    if (pItem->blContinuousScan) {
        DbgPrintf(1, "Start Page Do nothing in continous mode");
    } else if (pItem->dwPageState != 0) {
        DbgPrintf(1, "StartPage rear page do nothing");
        // The forwarding record and the front page's byte count stay for this page.
        ResetPageRead(pItem, 4);
    } else {
        DbgPrintf(1, " StartPage (1) Reset variable");
        ResetPageRead(pItem, 0);
        // The pieces of a long front page add up to what its rear page takes.
        if (!pItem->blPieceContinues) pItem->dwReadFrontPageBytes = 0;
        pItem->dwReadForwardOffset = 0;
        pItem->dwReadSkipSize = 0;
        pItem->dwReadFillerSize = 0;
        pItem->dwReadPrevPacketType = PIPE_PACKET_EOP;
        pItem->dwReadCurPacketType = PIPE_PACKET_EOP;
        pItem->pReadPipeFront = pItem->pFrontReadPipe;
        pItem->pReadPipeRear = pItem->pRearReadPipe;
        pItem->dwPageReadState = 0;
        pItem->blCancel = 0;
    }
    if (gdwDebugLevel > 2) {
        SCANPARAMETER_UNION application;
        pItem->pScanner->GetAPScanParameter(&application);
        const DWORD dwFormat = application.V200.ScanMode >> 24;
        const char* pszExtension = IsJpegFormat(dwFormat) ? "jpg" : "raw";
        const std::string prefix = SafeFileNamePart(pItem->DeviceRecord.szSerialNumber);
        const int nPage = static_cast<int>(pItem->dwPageCount + 1);
        std::snprintf(pItem->szAPRawFileName, kRawNameSize, "%s-APRawFront%03d.%s", prefix.c_str(), nPage, pszExtension);
        std::snprintf(pItem->szAPRawFileName + kRawNameSize, kRawNameSize, "%s-APRawRear%03d.%s", prefix.c_str(), nPage,
                      pszExtension);
        DeleteDebugRawFile(pItem->szAPRawFileName);
        if (pItem->blDuplexInterleave) DeleteDebugRawFile(pItem->szAPRawFileName + kRawNameSize);
    }
    DbgPrintf(1, "<=StartPage() ret=%d", 1);
    return 1;
}

int EndPage(CScannerManagerScannerItem* pItem)
{
    PageEnd end;
    SCANPARAMETER_UNION parameter;
    pItem->pScanner->GetAPScanParameter(&parameter);
    end.application = parameter.V200;
    pItem->pScanner->GetNewScanParameter(&parameter);
    end.device = parameter.V200;
    DbgPrintf(1, "=>EndPage");
    // A stop that follows a stop (one that reported a multifeed while the job goes on)
    // has no page to wait for; a cancel still ends the job.
    if (!pItem->blPageOpen && !pItem->blCancel) {
        DbgPrintf(1, "<=EndPage no page started, Ret=%d", 1);
        return 1;
    }
    pItem->blPageOpen = 0;

    if (pItem->blContinuousScan || (pItem->blPieceContinues != 0 && !pItem->blCancel && pItem->lStatusCode == 0)) {
        // The delivery thread still owes lines of this page, or the stream has no pages.
        if (!(pItem->bADFStatus & 1) || pItem->blCancel || pItem->lStatusCode != 0) pItem->blScanning = 0;
        DbgPrintf(1, "<=EndPage Ret=%d", 1);
        return 1;
    }
    const bool blEOFCount = pItem->blContinuousNoPaper || pItem->blEOFStyle;
    // Counted for every page, so that the count is right when the first end-of-file
    // segment of a later sheet switches the job over to it.
    ++pItem->dwPageEndCount;

    if (pItem->dwPageState == 1) EndRearPage(pItem, &end);
    else EndFrontPage(pItem, &end);

    const DWORD dwPages = blEOFCount ? pItem->dwPageEndCount : pItem->dwPageCount;
    if (dwPages == end.application.JobPages || dwPages == end.device.JobPages) pItem->blScanning = 0;
    EndJobOfFailedThread(pItem, &end);
    DbgPrintf(1, "<=EndPage Ret=%d", end.nResult);
    return end.nResult;
}
