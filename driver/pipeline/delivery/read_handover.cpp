// Read hand-over from the read pipes to the delivery thread's buffer.
//
// Page scanning walks the stages 0 (front page), 1 (front end), 4 (rear page) and
// 5 (rear end); StartPage puts the stage at 0 or 4. A rear page whose pipe carries no
// headers of its own (the sides travel in step) is as long as its front page. A duplex
// multifeed of the front page may be forwarded: the rear page then reports it at the
// same byte offset. Continuous scanning cycles the stages 0 to 3 over one stream.
#include "driver/pipeline/delivery/read_handover.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "driver/api/job_context.h"
#include "driver/device/models/scanner.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"
#include "pelvox/ascii_case.h"

namespace {

constexpr DWORD kMICRRecordSize = 24;
constexpr DWORD kMICRCharactersSize = 80;
constexpr DWORD kMultiFeedStyleForward = 1;
constexpr DWORD kMultiFeedStyleBoth = 2;
constexpr DWORD kForwardStatus = 0;
constexpr DWORD kForwardMessage = 1;

SCANPARAMETER_VER200 APParameter(const CScannerManagerScannerItem* pItem)
{
    SCANPARAMETER_UNION parameter;
    pItem->pScanner->GetAPScanParameter(&parameter);
    return parameter.V200;
}

bool IsFeederMethod(DWORD dwMethod)
{
    return dwMethod == 1 || dwMethod == 4 || dwMethod == 5;
}

// A duplex job whose sheet is delivered as a front page and a rear page.
bool SidesReadSeparately(const CScannerManagerScannerItem* pItem)
{
    return pItem->blDuplex && !pItem->blDuplexInterleave && APParameter(pItem).ScanMethod == 4;
}

// The rear read pipe has headers of its own only where one writer fills both read pipes
// side by side.
bool RearHasHeaders(const CScannerManagerScannerItem* pItem)
{
    return pItem->blEOFStyle || pItem->blEOFStyleRear;
}

// The status of a read cut off inside a packet: the failure that ended the job, or the
// job's own end (its read pipes close before it joins the threads).
void FailCutRead(CScannerManagerScannerItem* pItem)
{
    int32_t lStatus = pItem->pReadPipeFront ? pItem->pReadPipeFront->FailureStatus() : 0;
    if (lStatus == 0 && pItem->pReadPipeRear) lStatus = pItem->pReadPipeRear->FailureStatus();
    DbgPrintf(1, "ReadScanInternal : the pipe ended inside a packet (status %d)", static_cast<int>(lStatus));
    pItem->lStatusCode = lStatus != 0 ? lStatus : -MOKU_READ_ABORT;
    pItem->dwReadSkipSize = 0;
    pItem->dwReadFillerSize = 0;
}

// The packet just read becomes the current one: its image data are pending, and the
// filler a transfer that ended a side may carry behind them is dropped after them.
void TakePacket(CScannerManagerScannerItem* pItem, const CExtPipe_PacketHeader& header)
{
    const DWORD dwImage = header.dwType == PIPE_PACKET_IMAGE ? PacketImageBytes(header) : header.dwSize;
    pItem->dwReadSkipSize = dwImage;
    pItem->dwReadFillerSize = header.dwSize - dwImage;
}

// Drops the filler of the current packet once its image data have all been taken.
void DropFiller(CScannerManagerScannerItem* pItem)
{
    const DWORD dwFiller = pItem->dwReadFillerSize;
    pItem->dwReadFillerSize = 0;
    if (dwFiller == 0 || pItem->dwReadSkipSize != 0 || !pItem->pReadPipeFront) return;
    pItem->pReadPipeFront->Read(dwFiller, nullptr);
    if (pItem->blDuplexInterleave && pItem->pReadPipeRear) pItem->pReadPipeRear->Read(dwFiller, nullptr);
}

// The first header of a request may wait; later ones wait only when the request is a
// block of the caller's size (with one request a page, a short return lets the caller
// deliver what has arrived).
bool ReadHeader(CScannerManagerScannerItem* pItem, CExtPipe* pPipe, CExtPipe_PacketHeader* pHeader)
{
    const bool blWait = pItem->blReadWaitFirstHeader || pItem->dwAPBufferSize != 0;
    pItem->blReadWaitFirstHeader = 0;
    if (!pPipe) {
        pItem->blReadShortData = 1;
        return false;
    }
    if (blWait) {
        ReadPacketHeader(pPipe, pHeader);
        return true;
    }
    pPipe->blNoWait = 1;
    const int nRead = pPipe->Read(kPacketHeaderSize, reinterpret_cast<unsigned char*>(pHeader));
    pPipe->blNoWait = 0;
    if (!nRead) pItem->blReadShortData = 1;
    return nRead != 0;
}

// A front-page multifeed of a duplex sheet: recorded so that the rear page raises it at
// the same byte offset. Returns true when the front page itself must not raise the status.
bool ForwardMultiFeed(CScannerManagerScannerItem* pItem, const CExtPipe_PacketHeader& header)
{
    const bool blStatus = header.lStatusLong == -MOKU_MULTI_FEED;
    const bool blMessage = header.lMessageStatusLong == -MOKU_MULTI_FEED;
    if (!blStatus && !blMessage) return false;
    const DWORD dwStyle = pItem->pScanner->GetDuplexMultiFeedStyle();
    bool blKeepFrontStatus = true;
    if (blMessage && (dwStyle == kMultiFeedStyleForward || dwStyle == kMultiFeedStyleBoth)) {
        DbgPrintf(1, " Get Multi Feed Message: Forward multi feed message to rear");
        pItem->dwPageReadKind = kForwardMessage;
        if (dwStyle == kMultiFeedStyleForward) {
            DbgPrintf(1, " Get Multi Feed Message: Reset front message");
            pItem->blReadMessagePending = 0;
            pItem->lReadMessage = 0;
        }
    } else if (blStatus && dwStyle == kMultiFeedStyleForward) {
        DbgPrintf(1, " Get Multi Feed error : Forward multi feed error to rear");
        pItem->dwPageReadKind = kForwardStatus;
        blKeepFrontStatus = false;
    } else {
        return false;
    }
    pItem->dwPageReadState = 1;
    pItem->lPageReadCode = -MOKU_MULTI_FEED;
    pItem->dwReadForwardOffset = pItem->dwReadFrontPageBytes + PacketImageBytes(header);
    pItem->dwReadForwardRaises = 0;
    return !blKeepFrontStatus;
}

// Stage 0 (front) and stage 4 with headers (rear): one header of the current pipe.
int ReadPageHeader(CScannerManagerScannerItem* pItem, bool blRear)
{
    CExtPipe_PacketHeader header;
    if (!ReadHeader(pItem, pItem->pReadPipeFront, &header)) return 0;
    TracePacketHeader(blRear ? " (Rear)" : " (Front)", header);
    if (header.lMessageStatusLong != 0) {
        pItem->blReadMessagePending = 1;
        pItem->lReadMessage = header.lMessageStatusLong;
    }
    bool blStatusForwarded = false;
    if (!blRear && SidesReadSeparately(pItem)) blStatusForwarded = ForwardMultiFeed(pItem, header);
    if (header.lStatusLong != 0 && !blStatusForwarded) {
        pItem->lStatusCode = header.lStatusLong;
        return 0;
    }
    if (header.dwType == PIPE_PACKET_PAGE_INFO || header.dwType == PIPE_PACKET_MICR) {
        const bool blRead = header.dwType == PIPE_PACKET_PAGE_INFO ? ReadPageInformation(pItem, pItem->pReadPipeFront)
                                                                   : ReadMICRData(pItem, pItem->pReadPipeFront);
        pItem->dwReadSkipSize = 0;
        if (!blRead) FailCutRead(pItem);
        return blRead ? 1 : 0;
    }
    pItem->dwReadCurPacketType = header.dwType;
    TakePacket(pItem, header);
    pItem->bReadADFStatus = header.bADFStatus;
    if (!blRear && SidesReadSeparately(pItem)) pItem->dwReadFrontPageBytes += pItem->dwReadSkipSize;
    const bool blBoundary = header.dwType == PIPE_PACKET_EOF || header.dwType == PIPE_PACKET_EOP ||
                            (!blRear && header.dwType == PIPE_PACKET_EOS);
    if (blBoundary) {
        pItem->dwReadStage = blRear ? 5 : 1;
        pItem->pReadPipeFront->DecreasePageCount();
    }
    return 1;
}

// Stages 1 and 5: the page has ended; what follows in the request is padding.
void EndSide(CScannerManagerScannerItem* pItem, DWORD dwNextStage)
{
    pItem->dwReadSkipSize = 0;
    pItem->dwReadPrevPacketType = PIPE_PACKET_IMAGE;
    pItem->dwReadCurPacketType = PIPE_PACKET_EOP;
    pItem->blReadEOP = 1;
    pItem->dwReadStage = dwNextStage;
}

// Stage 4 with a forwarded multifeed: the rear page's first offset bytes, then the code,
// then the rest of the page.
int RaiseForwardedMultiFeed(CScannerManagerScannerItem* pItem)
{
    if (pItem->dwReadForwardRaises == 0) {
        DbgPrintf(1, " Raise Forwarded message/status (1st time) : Not send error");
        pItem->pReadPipeFront = pItem->pRearReadPipe;
        pItem->dwReadSkipSize = std::min(pItem->dwReadForwardOffset, pItem->dwReadFrontPageBytes);
        pItem->dwReadForwardRaises = 1;
        return 1;
    }
    pItem->dwReadSkipSize = pItem->dwReadFrontPageBytes - std::min(pItem->dwReadForwardOffset, pItem->dwReadFrontPageBytes);
    pItem->dwReadFrontPageBytes = 0;
    pItem->dwReadStage = 5;
    const long lCode = pItem->lPageReadCode;
    const bool blMessage = pItem->dwPageReadKind == kForwardMessage;
    pItem->dwPageReadState = 0;
    pItem->dwReadForwardRaises = 0;
    if (blMessage) {
        DbgPrintf(1, " Raise forwarded message (2nd time) : set message");
        pItem->blReadMessagePending = 1;
        pItem->lReadMessage = lCode;
        return 1;
    }
    DbgPrintf(1, " Raise forwarded status (2nd time) : set status");
    pItem->lStatusCode = lCode;
    return 0;
}

int ReadRearPage(CScannerManagerScannerItem* pItem)
{
    if (!RearHasHeaders(pItem)) {
        if (pItem->dwPageReadState) return RaiseForwardedMultiFeed(pItem);
        // The rear data travel in step with the front headers.
        pItem->pReadPipeFront = pItem->pRearReadPipe;
        pItem->dwReadSkipSize = pItem->pRearReadPipe ? pItem->dwReadFrontPageBytes : 0;
        pItem->dwReadFrontPageBytes = 0;
        pItem->dwReadStage = 5;
        return 1;
    }
    pItem->pReadPipeFront = pItem->pRearReadPipe;
    if (pItem->dwPageReadState) {
        // The rear page brings its own headers, so no byte offset of the front page
        // applies there: the forwarded code comes with the rear page's first data.
        pItem->dwPageReadState = 0;
        if (pItem->dwPageReadKind == kForwardStatus) {
            DbgPrintf(1, " Raise forwarded status (2nd time) : set status");
            pItem->lStatusCode = pItem->lPageReadCode;
            return 0;
        }
        DbgPrintf(1, " Raise forwarded message (2nd time) : set message");
        pItem->blReadMessagePending = 1;
        pItem->lReadMessage = pItem->lPageReadCode;
    }
    return ReadPageHeader(pItem, true);
}

// Moves n page bytes from the current pipe(s) into the request at an offset. False when
// a pipe ended before them (a failed or cancelled job): nothing of them is page data.
bool CopyPending(CScannerManagerScannerItem* pItem, READSCAN_PARAM* pParam, DWORD dwOffset, DWORD n)
{
    BYTE* pFront = pParam->pBuffer ? pParam->pBuffer + dwOffset : nullptr;
    BYTE* pRear = pParam->pBufferRear ? pParam->pBufferRear + dwOffset : nullptr;
    CExtPipe* pFrontPipe = pItem->pReadPipeFront;
    CExtPipe* pRearPipe = pItem->pReadPipeRear;
    if (!pItem->blDuplexInterleave || !pRearPipe) return pFrontPipe->Read(n, pFront) != 0;
    if (pItem->blSkipFrontPipe) {
        // Only the rear side is wanted: it takes the front buffer when no rear one is given.
        const bool blFront = pFrontPipe->Read(n, nullptr) != 0;
        return pRearPipe->Read(n, pRear ? pRear : pFront) != 0 && blFront;
    }
    const bool blRear = pRearPipe->Read(n, pRear) != 0;
    return pFrontPipe->Read(n, pFront) != 0 && blRear;
}

// The whole lines of the n pending bytes that lie in one block of a single read pipe,
// left where they are for the caller. 0 when there are none: *pblPossible then tells
// whether the pipe could hand bytes over in place at all (a file ring or two pipes read
// side by side cannot).
DWORD InPlaceRun(CScannerManagerScannerItem* pItem, READSCAN_PARAM* pParam, DWORD n, bool* pblPossible)
{
    CExtPipe* pPipe = pItem->pReadPipeFront;
    const bool blSinglePipe = (!pItem->blDuplexInterleave || !pItem->pReadPipeRear) && !pParam->pBufferRear;
    unsigned dwSpan = 0;
    const BYTE* p = blSinglePipe ? pPipe->PeekRead(n, &dwSpan) : nullptr;
    *pblPossible = p != nullptr;
    const DWORD dwRun = dwSpan / pParam->dwInPlaceUnit * pParam->dwInPlaceUnit;
    if (!p || dwRun == 0) return 0;
    pParam->pInPlace = p;
    pParam->pInPlacePipe = pPipe;
    return dwRun;
}

void PadRest(CScannerManagerScannerItem* pItem, READSCAN_PARAM* pParam, DWORD dwOffset)
{
    const DWORD n = pParam->dwBufferSize - dwOffset;
    DbgPrintf(1, "ReadScanInternal : EOP padding to AP buffer size = %d", n);
    const BYTE* pFrontColour = pItem->blSkipFrontPipe ? pItem->bPaddingValue + 3 : pItem->bPaddingValue;
    if (pParam->pBuffer) EOPPadding(pItem, pParam->pBuffer + dwOffset, n, pFrontColour);
    if (pParam->pBufferRear) EOPPadding(pItem, pParam->pBufferRear + dwOffset, n, pItem->bPaddingValue + 3);
}

void ZeroRest(READSCAN_PARAM* pParam, DWORD dwOffset)
{
    const DWORD n = pParam->dwBufferSize - dwOffset;
    DbgPrintf(1, "ReadScanInternal : Do useless data padding to AP buffer size = %d", n);
    if (pParam->pBuffer) std::memset(pParam->pBuffer + dwOffset, 0, n);
    if (pParam->pBufferRear) std::memset(pParam->pBufferRear + dwOffset, 0, n);
}

// Repeats one pixel of dwUnit bytes over the whole pixels of dwLength. The filled span
// doubles up to a cache-sized chunk that is then copied on, so a page-sized pad runs at
// copy speed instead of a few bytes a step.
void FillPixels(BYTE* pBuffer, DWORD dwLength, const BYTE* pPixel, DWORD dwUnit)
{
    constexpr DWORD kChunk = 64 * 1024;
    const DWORD dwTotal = dwLength / dwUnit * dwUnit;
    if (dwTotal == 0) return;
    std::memcpy(pBuffer, pPixel, dwUnit);
    DWORD dwFilled = dwUnit;
    while (dwFilled < dwTotal && dwFilled < kChunk) {
        const DWORD n = std::min(dwFilled, dwTotal - dwFilled);
        std::memcpy(pBuffer + dwFilled, pBuffer, n);
        dwFilled += n;
    }
    const DWORD dwSpan = dwFilled;
    while (dwFilled < dwTotal) {
        const DWORD n = std::min(dwSpan, dwTotal - dwFilled);
        std::memcpy(pBuffer + dwFilled, pBuffer, n);
        dwFilled += n;
    }
}

}  // namespace

void TracePacketHeader(const char* pszSide, const CExtPipe_PacketHeader& header)
{
    DbgPrintf(1, "%s Get Packet type=%d ", pszSide, static_cast<int>(header.dwType));
    DbgPrintf(1, "%s Get Packet dwSize=%d ", pszSide, static_cast<int>(header.dwSize));
    DbgPrintf(1, "%s Get Packet bADFStatus=%d ", pszSide, header.bADFStatus);
    DbgPrintf(1, "%s Get Packet lStatusLong=%d ", pszSide, static_cast<int>(header.lStatusLong));
    DbgPrintf(1, "%s Get Packet lMessageStatusLong=%d ", pszSide, static_cast<int>(header.lMessageStatusLong));
    DbgPrintf(1, "%s Get Packet blJobFinished=%d ", pszSide, header.blJobFinished);
}

bool ReadMICRData(CScannerManagerScannerItem* pItem, CExtPipe* pPipe)
{
    if (!pPipe->Read(kMICRRecordSize, pItem->bMICRRecord) ||
        !pPipe->Read(kMICRCharactersSize, pItem->bMICRCharacters)) {
        // Cut off: no record rather than part of one.
        std::memset(pItem->bMICRRecord, 0, kMICRRecordSize);
        std::memset(pItem->bMICRCharacters, 0, kMICRCharactersSize);
        return false;
    }
    long long llRecord;
    int32_t lFont;
    std::memcpy(&llRecord, pItem->bMICRRecord, sizeof llRecord);
    std::memcpy(&lFont, pItem->bMICRRecord + 8, sizeof lFont);
    DbgPrintf(1, "AP get micr data ");
    DbgPrintf(1, "RecordNo=%d", static_cast<int>(llRecord));
    DbgPrintf(1, "FontType=%d", static_cast<int>(lFont));
    if (gdwDebugLevel == 0) return true;
    DbgPrintf(1, "Dump micr data");
    for (DWORD row = 0; row < kMICRCharactersSize / 16; ++row) {
        char szLine[16 * 3 + 16 + 1];
        char* p = szLine;
        const BYTE* pRow = pItem->bMICRCharacters + 16 * row;
        for (int i = 0; i < 16; ++i) p += std::snprintf(p, 4, "%02X ", pRow[i]);
        for (int i = 0; i < 16; ++i) *p++ = IsAsciiAlnum(pRow[i]) ? static_cast<char>(pRow[i]) : '.';
        *p = '\0';
        DbgPrintf(1, "%s", szLine);
    }
    return true;
}

bool ReadPageInformation(CScannerManagerScannerItem* pItem, CExtPipe* pPipe)
{
    BYTE bPayload[kPageInfoSize];
    if (!pPipe->Read(kPageInfoSize, bPayload)) return false;
    const PageInformation info = DecodePageInformation(bPayload);
    pItem->dwImageWidth = info.dwWidth;
    pItem->dwImageHeight = info.dwHeight;
    pItem->dwImageSize = info.dwSize;
    pItem->wImageJPEGDRI = info.wJPEGDRI;
    pItem->dwImageBytesPerLine = info.dwBytesPerLine;
    pItem->dwImageScanMode = info.dwScanMode;
    std::memcpy(pItem->bDQT_Y, info.bTables, sizeof pItem->bDQT_Y);
    std::memcpy(pItem->bDQT_C, info.bTables + sizeof pItem->bDQT_Y, sizeof pItem->bDQT_C);
    return true;
}

int GetImageToBufferPageScan(CScannerManagerScannerItem* pItem)
{
    DbgPrintf(1, "=>GetImageToBufferPageScan");
    pItem->dwReadPrevPacketType = pItem->dwReadCurPacketType;
    int nResult = 1;
    switch (pItem->dwReadStage) {
    case 0:
        nResult = ReadPageHeader(pItem, false);
        break;
    case 1:
        EndSide(pItem, SidesReadSeparately(pItem) ? 4 : 0);
        break;
    case 4:
        nResult = ReadRearPage(pItem);
        break;
    case 5:
        EndSide(pItem, 0);
        break;
    default:
        break;
    }
    DbgPrintf(1, "<=GetImageToBufferPageScan Ret=%d", nResult);
    return nResult;
}

int GetImageToBufferContinuousScan(CScannerManagerScannerItem* pItem)
{
    DbgPrintf(1, "=>GetImageToBufferContinuousScan");
    DbgPrintf(1, "  Continous mode, entry stage=%d", static_cast<int>(pItem->dwReadStage));
    pItem->dwReadPrevPacketType = pItem->dwReadCurPacketType;
    CExtPipe_PacketHeader header;
    int nResult = 1;
    if (!ReadHeader(pItem, pItem->pReadPipeFront, &header)) {
        nResult = 0;
    } else {
        TracePacketHeader("", header);
        if (header.lMessageStatusLong != 0) {
            pItem->blReadMessagePending = 1;
            pItem->lReadMessage = header.lMessageStatusLong;
        }
        if (header.lStatusLong != 0) {
            pItem->lStatusCode = header.lStatusLong;
            nResult = 0;
        } else {
            pItem->blReadEOP = 0;
            TakePacket(pItem, header);
            pItem->dwReadCurPacketType = header.dwType;
            switch (pItem->dwReadStage) {
            case 0:
                if (header.dwType == PIPE_PACKET_PAGE_INFO) {
                    if (!ReadPageInformation(pItem, pItem->pReadPipeFront)) {
                        FailCutRead(pItem);
                        nResult = 0;
                    }
                    pItem->dwReadSkipSize = 0;
                } else if (header.dwType == PIPE_PACKET_EOS || header.dwType == PIPE_PACKET_EOP) {
                    pItem->dwReadStage = 1;
                    pItem->bReadADFStatus = header.bADFStatus;
                    pItem->pReadPipeFront->DecreasePageCount();
                } else if (header.dwType == PIPE_PACKET_MICR) {
                    if (!ReadMICRData(pItem, pItem->pReadPipeFront)) {
                        FailCutRead(pItem);
                        nResult = 0;
                    }
                    pItem->dwReadSkipSize = 0;
                } else if (header.dwType != PIPE_PACKET_IMAGE) {
                    DbgPrintf(1, "  [Error] Continous image to %d Packet Type", static_cast<int>(header.dwType));
                }
                break;
            case 1:
                pItem->dwReadStage = pItem->pScanner->GetFeature(kFeatureContinuousEndPair) ? 3 : 2;
                break;
            case 2:
                pItem->dwReadStage = header.dwType == PIPE_PACKET_IMAGE ? 3 : 0;
                break;
            default:
                pItem->dwReadStage = 0;
                break;
            }
        }
    }
    DbgPrintf(1, "  Continous mode, exit stage=%d", static_cast<int>(pItem->dwReadStage));
    DbgPrintf(1, "<=GetImageToBufferContinuousScan Ret=%d", nResult);
    return nResult;
}

void EOPPadding(CScannerManagerScannerItem* pItem, BYTE* pBuffer, DWORD dwLength, const BYTE* pColour)
{
    const SCANPARAMETER_VER200 parameter = APParameter(pItem);
    const DWORD dwKind = parameter.ScanMode & 0xFFFFFF;
    const BYTE bBits = parameter.BitsPerPixel;
    if (dwKind == 2 && bBits == 16) {
        const WORD wValue = pColour[0];
        FillPixels(pBuffer, dwLength, reinterpret_cast<const BYTE*>(&wValue), sizeof wValue);
    } else if (dwKind == 4 && bBits == 24) {
        FillPixels(pBuffer, dwLength, pColour, 3);
    } else if (dwKind == 4 && bBits == 48) {
        const WORD wValues[3] = {pColour[0], pColour[1], pColour[2]};
        FillPixels(pBuffer, dwLength, reinterpret_cast<const BYTE*>(wValues), sizeof wValues);
    } else {
        std::memset(pBuffer, pColour[0], dwLength);
    }
}

void ReadScanTakeInPlace(READSCAN_PARAM* pParam)
{
    if (!pParam->pInPlace) return;
    pParam->pInPlacePipe->Read(pParam->dwEffectiveSize, nullptr);
    pParam->pInPlace = nullptr;
    pParam->pInPlacePipe = nullptr;
}

void ReadScanWithdrawBuffer(CScannerManagerScannerItem* pItem)
{
    DbgPrintf(1, "=>ReadScanWithdrawBuffer");
    const DWORD dwSkip = pItem->dwReadSkipSize;
    if (dwSkip != 0 && pItem->pReadPipeFront) {
        const bool blBoth = pItem->blDuplexInterleave && pItem->pReadPipeRear;
        DbgPrintf(1, "Skip pipe : Front=%d Rear=%d Size=%d", 1, blBoth ? 1 : 0, static_cast<int>(dwSkip));
        pItem->pReadPipeFront->Read(dwSkip, nullptr);
        if (blBoth) pItem->pReadPipeRear->Read(dwSkip, nullptr);
    }
    pItem->dwReadSkipSize = 0;
    DropFiller(pItem);
    DbgPrintf(1, "<=ReadScanWithdrawBuffer");
}

int ReadScanInternal(CScannerManagerScannerItem* pItem, READSCAN_PARAM* pParam)
{
    DbgPrintf(1, "=> ReadScanInternal");
    DbgPrintf(1, "ReadScanInternal: ->pBuffer=%p", static_cast<void*>(pParam->pBuffer));
    DbgPrintf(1, "ReadScanInternal: ->pBufferRear=%p", static_cast<void*>(pParam->pBufferRear));
    DbgPrintf(1, "ReadScanInternal: ->dwBufferSize=%d", static_cast<int>(pParam->dwBufferSize));
    pParam->dwEffectiveSize = 0;
    pParam->blEOP = pParam->blEOF = pParam->blEOS = 0;
    pParam->lStatusLong = pParam->lMessageLong = 0;
    pParam->pInPlace = nullptr;
    pParam->pInPlacePipe = nullptr;
    pItem->blReadWaitFirstHeader = 1;

    const SCANPARAMETER_VER200 parameter = APParameter(pItem);
    bool blZeroFill = IsFeederMethod(parameter.ScanMethod) && !(pItem->bReadADFStatus & 1);
    if (blZeroFill) ZeroRest(pParam, 0);
    if (pItem->lStatusCode != 0) return 0;
    if (pParam->dwBufferSize == 0) return 1;

    DWORD dwSize = pParam->dwBufferSize;
    DWORD dwPlaced = 0;
    int nResult = 1;
    bool blInPlace = pParam->dwInPlaceUnit != 0;
    bool blRun = false;
    while (dwPlaced < dwSize && nResult && !blRun) {
        if (pItem->blReadEOP) {
            PadRest(pItem, pParam, dwPlaced);
            dwPlaced = dwSize;
        } else if (blZeroFill) {
            dwPlaced = dwSize;
        } else if (pItem->dwReadSkipSize != 0 && blInPlace) {
            // Only header steps come before this, so nothing has been placed yet.
            bool blPossible = false;
            const DWORD n = InPlaceRun(pItem, pParam, std::min(pItem->dwReadSkipSize, dwSize), &blPossible);
            blInPlace = false;
            if (n) {
                DbgPrintf(1, "ReadScanInternal : Hand over in place size = %d", static_cast<int>(n));
                pItem->dwReadSkipSize -= n;
                dwPlaced = n;
                pParam->dwEffectiveSize = n;
                blRun = true;
            } else if (blPossible) {
                // A line across a block's or a packet's end: it alone goes through the
                // buffer, so the runs after it start on a line again.
                dwSize = pParam->dwBufferSize = std::min(dwSize, pParam->dwInPlaceUnit);
            }
        } else if (pItem->dwReadSkipSize != 0) {
            const DWORD n = std::min(pItem->dwReadSkipSize, dwSize - dwPlaced);
            DbgPrintf(1, "ReadScanInternal : Copy from pipe to AP buffer size = %d", static_cast<int>(n));
            if (!CopyPending(pItem, pParam, dwPlaced, n)) {
                FailCutRead(pItem);
                nResult = 0;
                break;
            }
            pItem->dwReadSkipSize -= n;
            dwPlaced += n;
            pParam->dwEffectiveSize += n;
        } else {
            DropFiller(pItem);
            DbgPrintf(1, "=>GetImageToBuffer");
            nResult = pItem->blContinuousScan ? GetImageToBufferContinuousScan(pItem)
                                              : GetImageToBufferPageScan(pItem);
            DbgPrintf(1, "<=GetImageToBuffer Ret=%d", nResult);
            const DWORD dwType = pItem->dwReadCurPacketType;
            if (pItem->dwReadPrevPacketType == PIPE_PACKET_EOP) {
                if (dwType == PIPE_PACKET_IMAGE) pParam->dwEffectiveSize = 0;
            } else if (pItem->dwReadPrevPacketType == PIPE_PACKET_IMAGE &&
                       (dwType == PIPE_PACKET_EOF || dwType == PIPE_PACKET_EOS || dwType == PIPE_PACKET_EOP)) {
                pParam->blEOF |= dwType == PIPE_PACKET_EOF;
                pParam->blEOS |= dwType == PIPE_PACKET_EOS;
                pParam->blEOP |= dwType == PIPE_PACKET_EOP;
                if (pItem->blContinuousScan || pItem->blPageLengthOpen) {
                    ZeroRest(pParam, dwPlaced);
                    dwPlaced = dwSize;
                } else {
                    pItem->blReadEOP = 1;
                }
            }
        }
    }
    if (pItem->blReadShortData) {
        DbgPrintf(1, "Not enought data!!");
        pItem->blReadShortData = 0;
        nResult = 1;
    }
    if (dwPlaced < dwSize && !blRun) ZeroRest(pParam, dwPlaced);
    if (pItem->blReadMessagePending) {
        DbgPrintf(1, "ReadScanInternal : Have Message = %d", static_cast<int>(pItem->lReadMessage));
        pParam->lMessageLong = pItem->lReadMessage;
        pItem->lMessageCode = pItem->lReadMessage;
        pItem->blReadMessagePending = 0;
        pItem->lReadMessage = 0;
        nResult = 0;
    }
    DbgPrintf(1, "ReadScanInternal : ->dwEffectiveSize = %d", static_cast<int>(pParam->dwEffectiveSize));
    DbgPrintf(1, "ReadScanInternal : ->blEOP = %d", pParam->blEOP);
    DbgPrintf(1, "ReadScanInternal : ->blEOF = %d", pParam->blEOF);
    DbgPrintf(1, "ReadScanInternal : ->blEOS = %d", pParam->blEOS);
    DbgPrintf(1, "ReadScanInternal : ->lStatusLong = %lld", pParam->lStatusLong);
    DbgPrintf(1, "ReadScanInternal : ->lMessageLong = %lld", pParam->lMessageLong);
    DbgPrintf(1, "<= ReadScanInternal ret=%d", nResult);
    return nResult;
}
