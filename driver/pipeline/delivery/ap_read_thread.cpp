// APReadThread: the delivery thread of one page. It takes the page out of the read pipes
// through the read hand-over in pieces of the caller's block size (with block size 0, a
// raw page in runs of whole lines as they lie in the read pipe), works out each piece's
// lines, pixels and end flags, records the page's image information, and calls the
// caller's image call-back with each piece and a status list.
//
// Call-back contract: the call-back always runs on this thread, never on the caller's,
// with the pieces of one page in order and without gaps. The bytes (in the delivery
// buffer or in a read pipe) and the status list belong to the job and are valid only
// during the call. It returns 0 to go on, 1 to stop the page, 2 to cancel the job; any
// other value also stops the page.
#include <algorithm>
#include <vector>

#include "driver/api/job_context.h"
#include "driver/api/job_steps.h"
#include "driver/api/scan_control.h"
#include "driver/device/models/scanner.h"
#include "driver/pipeline/delivery/read_handover.h"
#include "driver/pipeline/delivery/status_list.h"
#include "driver/pipeline/jpeg/jfif_writer.h"
#include "driver/pipeline/jpeg/jpeg_data_rows.h"
#include "driver/pipeline/pipe/huge_pages.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

namespace {

constexpr long kCallBackCancelJob = 2;
constexpr DWORD kStatusOnlySize = 0xFFFFFFFF;
constexpr WORD kCtrlFixedLength = 0x2;

// What the thread delivers of the page, from the application-side request.
struct PageShape {
    DWORD dwKind;    // low 24 bits of ScanMode
    DWORD dwFormat;  // high byte: 0 raw, 1-7 coded by the scanner, 3-7 JPEG
    DWORD dwBits;
    DWORD dwPixels;
    DWORD dwLines;
    DWORD dwBytesPerLine;
};

// Where the thread stands in the page.
struct PieceState {
    long long llExpected;   // E: bytes still owed before the page's end
    long long llBytes = 0;  // delivered by this thread
    long lLines = 0;
    bool blEOPHeld = false;  // the page ended early; padding runs up to E
};

struct Piece {
    DWORD dwLength = 0;
    long lLines = -1;
    long lPixels = -1;
    int blEOP = 0;
    int blEOF = 0;
    int blEOS = 0;
};

// The image-mode bit of a colour kind and depth, as QVRequestImageInfo reads it back.
DWORD ImageModeBit(DWORD dwKind, DWORD dwBits)
{
    switch (dwKind) {
    case 0:
    case 3: return 0x1;
    case 1: return 0x2;
    case 5: return 0x4;
    case 2: return dwBits == 4 ? 0x8 : dwBits == 16 ? 0x20 : 0x10;
    case 4: return dwBits == 8 ? 0x40 : dwBits == 32 ? 0x100 : dwBits == 48 ? 0x200 : 0x80;
    case 6: return 0x400;
    case 7: return 0x800;
    default: return 0;
    }
}

long LinesOf(long long llBytes, DWORD dwBytesPerLine)
{
    return dwBytesPerLine ? static_cast<long>(llBytes / dwBytesPerLine) : 0;
}

bool IsJpegFormat(DWORD dwFormat)
{
    return dwFormat >= 3 && dwFormat <= 7;
}

// Interleaved infrared and ultraviolet pages take their kind from the page counter.
PageShape ShapeOfPage(const CScannerManagerScannerItem* pItem, const SCANPARAMETER_VER200& parameter)
{
    PageShape shape{parameter.ScanMode & 0xFFFFFF, parameter.ScanMode >> 24, parameter.BitsPerPixel,
                    parameter.PixelNum, parameter.LineNum, parameter.BytesPerLine};
    const DWORD dwPage = pItem->dwPageCount;
    DWORD dwChannel = 0;
    if (shape.dwFormat == 10) dwChannel = dwPage % 3 == 1 ? 0 : dwPage % 3 == 2 ? 6 : 7;
    else if (shape.dwFormat == 8) dwChannel = dwPage % 2 ? 0 : 6;
    else if (shape.dwFormat == 9) dwChannel = dwPage % 2 ? 0 : 7;
    else return shape;
    shape.dwFormat = 0;
    if (dwChannel != 0) {
        shape.dwKind = dwChannel;
        shape.dwBits = 8;
        shape.dwBytesPerLine = shape.dwPixels;
    }
    return shape;
}

void ClearPieceBookkeeping(CScannerManagerScannerItem* pItem)
{
    pItem->blPieceContinues = 0;
    pItem->lEOFOffsetLine = 0;
    pItem->lLastPieceLines = 0;
}

void RecordRawImage(CScannerManagerScannerItem* pItem, const PageShape& shape, const PieceState& state)
{
    pItem->dwImageWidth = shape.dwPixels;
    pItem->dwImageBytesPerLine = shape.dwBytesPerLine;
    pItem->dwImageHeight = static_cast<DWORD>(state.lLines);
    pItem->dwImageSize = static_cast<DWORD>(state.llBytes);
    pItem->dwImageScanMode = ImageModeBit(shape.dwKind, shape.dwBits);
}

long CallBack(CScannerManagerScannerItem* pItem, BYTE* pData, DWORD dwSize, long lLines, long lPixels)
{
    const long lResult = pItem->pImageBackFunc(pItem->dwCallerID, pItem->pHDevice, pData, dwSize, lLines, lPixels,
                                               &pItem->StatusList);
    DbgPrintf(1, " *** AP return --> lAPRet=%ld", lResult);
    return lResult;
}

// A call that carries only a status.
long CallBackStatus(CScannerManagerScannerItem* pItem, long long llStatus, DWORD dwSize, long lLines, long lPixels)
{
    AnalyzeStatusToList(llStatus, 0, 0, 0, 0, &pItem->StatusList);
    return CallBack(pItem, nullptr, dwSize, lLines, lPixels);
}

// A fixed-length page: every piece is a whole block, an early end of page is padded up
// to the requested length, and the page ends exactly there. A read that failed (blFailed)
// brings only the bytes that arrived and never ends the page: its data stopped, and the
// status it carries, not an end of page, is what the caller gets.
void ShapeFixedPiece(CScannerManagerScannerItem* pItem, const PageShape& shape, const READSCAN_PARAM& read,
                     bool blFailed, PieceState* pState, Piece* pPiece)
{
    // An end of scan ends the page as an end of page does: padded to its length.
    const bool blEnd = read.blEOP || read.blEOS;
    DWORD dwLength = read.dwBufferSize;
    if (blFailed || read.blEOF || (pItem->dwAPBufferSize == 0 && !blEnd && !pState->blEOPHeld))
        dwLength = read.dwEffectiveSize;
    dwLength = static_cast<DWORD>(std::min<long long>(dwLength, pState->llExpected));
    pPiece->dwLength = dwLength;
    pPiece->lLines = LinesOf(dwLength, shape.dwBytesPerLine);
    pPiece->lPixels = shape.dwPixels;
    pPiece->blEOS = read.blEOS;
    pState->llExpected -= dwLength;
    pState->llBytes += dwLength;
    pState->lLines += pPiece->lLines;
    if (blFailed) return;
    if (read.blEOF && pState->llExpected > 0) {
        pPiece->blEOF = 1;
        pItem->blPieceContinues = 1;
        pItem->lEOFOffsetLine += pState->lLines;
        pItem->lLastPieceLines = pPiece->lLines;
        pState->llExpected = 0;
        return;
    }
    if (blEnd && pState->llExpected > 0) {
        DbgPrintf(1, "vvvvvvvvvvvvvvvvvvv Padding raw data...size = %lld", pState->llExpected);
        pState->blEOPHeld = true;
    }
    if (pState->llExpected == 0) {
        RecordRawImage(pItem, shape, *pState);
        pPiece->blEOP = 1;
        ClearPieceBookkeeping(pItem);
    }
}

// An open-length page ends where the scanner says; coded formats report their lines
// only with the page's end.
void ShapeOpenPiece(CScannerManagerScannerItem* pItem, const PageShape& shape, const SCANPARAMETER_VER200& parameter,
                    const READSCAN_PARAM& read, PieceState* pState, Piece* pPiece)
{
    const bool blJpeg = IsJpegFormat(shape.dwFormat);
    const bool blCountLines = shape.dwFormat == 0 && !pItem->pScanner->blHWProcessMayDeform;
    DWORD dwLength = read.dwEffectiveSize;
    int blEOF = read.blEOF;
    int blEnd = read.blEOP || read.blEOS;
    if (blEOF) {
        const long lHeight = blJpeg ? static_cast<long>(pItem->dwImageHeight)
                                    : LinesOf(pState->llBytes + dwLength, shape.dwBytesPerLine);
        if (lHeight + pItem->lEOFOffsetLine > static_cast<long>(shape.dwLines)) {
            blEOF = 0;
            blEnd = 1;
        }
    }
    if (blEOF) {
        pPiece->dwLength = dwLength;
        pPiece->lPixels = pItem->dwImageWidth;
        pPiece->lLines = blJpeg ? static_cast<long>(pItem->dwImageHeight) : LinesOf(dwLength, shape.dwBytesPerLine);
        pPiece->blEOF = 1;
        pState->llBytes += dwLength;
        pState->lLines += pPiece->lLines;
        pItem->blPieceContinues = 1;
        pItem->lEOFOffsetLine += blJpeg ? pPiece->lLines : pState->lLines;
        pItem->lLastPieceLines = pPiece->lLines;
        pState->llExpected = 0;
        return;
    }
    if (blCountLines) dwLength = static_cast<DWORD>(std::min<long long>(dwLength, pState->llExpected));
    pPiece->dwLength = dwLength;
    pState->llBytes += dwLength;
    pState->llExpected = std::max<long long>(pState->llExpected - dwLength, 0);
    if (blCountLines) {
        pPiece->lLines = LinesOf(dwLength, shape.dwBytesPerLine);
        pPiece->lPixels = shape.dwPixels;
        pState->lLines += pPiece->lLines;
    }
    if (blEnd && !blCountLines) {
        const long lLimit = static_cast<long>(shape.dwLines) - pItem->lEOFOffsetLine;
        long lHeight = static_cast<long>(pItem->dwImageHeight);
        if (parameter.CtrlMode & kCtrlFixedLength) lHeight = lLimit;
        pItem->dwImageHeight = static_cast<DWORD>(std::max<long>(std::min(lHeight, lLimit), 0));
        pPiece->lLines = pItem->dwImageHeight;
        pPiece->lPixels = pItem->dwImageWidth;
    }
    if (blCountLines && (blEnd || pState->llExpected == 0)) RecordRawImage(pItem, shape, *pState);
    if (blEnd || (blCountLines && pState->llExpected == 0)) {
        // An end of scan alone stays one; an end of file past LineNum and a page that has
        // reached its length end the page.
        pPiece->blEOP = read.blEOP || !read.blEOS;
        pPiece->blEOS = read.blEOS;
        ClearPieceBookkeeping(pItem);
        pState->llExpected = 0;
    }
}

// Hands one piece to the caller. Returns the call-back's result.
long Deliver(CScannerManagerScannerItem* pItem, const Piece& piece, long long llStatus, long long llMessage,
             const BYTE* pData)
{
    AnalyzeStatusToList(llStatus, llMessage, piece.blEOP, piece.blEOF, piece.blEOS, &pItem->StatusList);
    if (gdwDebugLevel > 2 && piece.dwLength) AppendDebugRawFile(pItem->szAPRawFileName, pData, piece.dwLength);
    if (pItem->blContinuousScan && (piece.blEOP || piece.blEOS)) ++pItem->dwPageCount;
    DbgPrintf(1, " *** CallBack --> dwReceivedSize=%d, lReceivedLines=%ld, lReceivedPixels=%ld",
              static_cast<int>(piece.dwLength), piece.lLines, piece.lPixels);
    DbgPrintf(1, " *** CallBack --> lStatus=%d, lMessage=%ld, blEOP=%d, blEOF=%d, blEOS=%d", static_cast<int>(llStatus),
              static_cast<long>(llMessage), piece.blEOP, piece.blEOF, piece.blEOS);
    // The call-back's prototype takes a writable pointer; bytes in place are dropped after the call.
    return CallBack(pItem, const_cast<BYTE*>(pData), piece.dwLength, piece.lLines, piece.lPixels);
}

// With one request a page, the pieces of a raw page counted in lines go to the caller
// straight from the read pipe, a run of whole lines at a time, instead of being gathered
// into the delivery buffer first: that copy would be the delivery's largest cost.
DWORD InPlaceUnit(const CScannerManagerScannerItem* pItem, const SCANPARAMETER_VER200& application)
{
    const bool blRawLines = (application.ScanMode >> 24) == 0 && !pItem->pScanner->blHWProcessMayDeform;
    if (pItem->dwAPBufferSize != 0 || pItem->blContinuousScan || !blRawLines) return 0;
    return application.BytesPerLine;
}

bool StopRequested(CScannerManagerScannerItem* pItem)
{
    return pItem->blStopAPRead != 0;
}

// The scanner's JPEG goes out as one JFIF stream, unless a model that sends its own
// stream has it re-encoded by the driver.
bool WrapsJpeg(CScannerManagerScannerItem* pItem)
{
    QV_InquiryData_UNION inquiry;
    pItem->pScanner->GetInquiryData(&inquiry);
    if (pItem->pScanner->GetFeature(kFeatureWrapJfif) || (inquiry.bData[96] & 0x3) != 1 ||
        !pItem->blJpegEncode)
        return true;
    return !pItem->blJpegDecode;
}

int SamplingOf(DWORD dwScanMode, int nDefault)
{
    switch (dwScanMode) {
    case 0x3000004: return 3;
    case 0x4000004: return 1;
    case 0x5000004:
    case 0x6000002: return 0;
    default: return nDefault;
    }
}

// The writer failed: the caller gets the mapped status alone and the page ends.
void DeliverWriterError(CScannerManagerScannerItem* pItem, int nResult)
{
    DbgPrintf(1, " ****** QVJFIFRet has error = %d", nResult);
    CallBackStatus(pItem, AnalyzeQVJFIFWriterErr(nResult), kStatusOnlySize, -1, -1);
}

int WriteJfifPiece(_JFIF* pJfif, BYTE* pData, DWORD dwLength, int nLast)
{
    DbgPrintf(1, " *** Write to QVJFIF size=%d", static_cast<int>(dwLength));
    const int nResult = QVJFIFWrite(pJfif, pData, static_cast<int>(dwLength), nLast);
    DbgPrintf(1, " *** QVJFIFRet=%d", nResult);
    return nResult;
}

// The page's stream in the writer. The writer tells a stream that carries its own header
// from bare data by the first piece alone, so that piece must hold the whole header: a
// block smaller than that (a page of a few pixels with block size 0 is read a few bytes
// at a time) is gathered first, or an inner stream would end up behind a second header.
struct JfifPage {
    _JFIF record{};
    std::vector<BYTE> opening;
    ~JfifPage() { QVJFIFFree(&record); }
};

// Adds a piece of the page; blEnd: the page's last, which also writes what is gathered.
int AddJfifPiece(JfifPage* pPage, BYTE* pData, DWORD dwLength, bool blEnd)
{
    // SOI and the header bytes the writer walks behind it.
    const size_t nOpening = 2 + static_cast<size_t>(kDriverJfif.headerScanLimit);
    std::vector<BYTE>& opening = pPage->opening;
    if (pPage->record.nJFIFSize == 0 && (!opening.empty() || dwLength < nOpening)) {
        opening.insert(opening.end(), pData, pData + dwLength);
        if (opening.size() < nOpening && !blEnd) return QVJFIF_OK;
        const int nResult = opening.empty()
                                ? QVJFIF_OK
                                : WriteJfifPiece(&pPage->record, opening.data(), static_cast<DWORD>(opening.size()), 0);
        opening.clear();
        return nResult;
    }
    if (dwLength == 0 && blEnd) return QVJFIF_OK;
    return WriteJfifPiece(&pPage->record, pData, dwLength, 0);
}

// Closes the stream of the page and hands it over: in one call when it fits the block,
// else in blocks whose last one carries the page's status list, height and width.
// Returns the last call-back's result; *pblFailed tells a writer failure (already reported).
long DeliverJfifPage(CScannerManagerScannerItem* pItem, const SCANPARAMETER_VER200& parameter, DWORD dwWindowLines,
                     JfifPage* pPage, const Piece& piece, DWORD dwBlock, long long llStatus, long long llMessage,
                     bool* pblFailed)
{
    _JFIF* pJfif = &pPage->record;
    int nResult = AddJfifPiece(pPage, pItem->pAPBuffer, piece.dwLength, true);
    // The writer read the lines of a frame the device sent; the page values replace them.
    const int nDeviceFrame = pJfif->in.nHasHeader ? std::max(pJfif->nHeight, 0) : 0;
    if (nResult == QVJFIF_OK) {
        pJfif->nBitPerPixel = parameter.BitsPerPixel;
        pJfif->nWidth = static_cast<int>(pItem->dwImageWidth);
        pJfif->nHeight = static_cast<int>(pItem->dwImageHeight);
        pJfif->nResolutionX = parameter.XRes;
        pJfif->nResolutionY = parameter.YRes;
        pJfif->nSampling = SamplingOf(parameter.ScanMode, pJfif->nSampling);
        pJfif->pLumaTable = pItem->bDQT_Y;
        pJfif->pChromaTable = pItem->bDQT_C;
        nResult = WriteJfifPiece(pJfif, nullptr, 0, 1);
    }
    if (nResult == QVJFIF_OK)
        FrameWrappedJpegByData(pJfif->pJFIF, static_cast<size_t>(std::max(pJfif->nJFIFSize, 0)),
                               static_cast<uint32_t>(nDeviceFrame), pItem->dwImageHeight, dwWindowLines);
    if (nResult != QVJFIF_OK) {
        DeliverWriterError(pItem, nResult);
        *pblFailed = true;
        return 0;
    }
    const DWORD dwSize = static_cast<DWORD>(pJfif->nJFIFSize);
    pItem->dwImageSize = dwSize;
    if (pItem->blContinuousScan && (piece.blEOP || piece.blEOS)) ++pItem->dwPageCount;
    DWORD dwSent = 0;
    while (dwSize - dwSent > dwBlock) {
        DbgPrintf(1, " *** CallBack --> dwReceivedSize=%d, lReceivedLines=-1, lReceivedPixels=-1",
                  static_cast<int>(dwBlock));
        DbgPrintf(1, " *** CallBack --> lStatus=0, lMessage=0, blEOP=0, blEOF=0, blEOS=0");
        AnalyzeStatusToList(0, 0, 0, 0, 0, &pItem->StatusList);
        const long lResult = CallBack(pItem, pJfif->pJFIF + dwSent, dwBlock, -1, -1);
        dwSent += dwBlock;
        if (lResult != 0 || StopRequested(pItem)) return lResult;
    }
    AnalyzeStatusToList(llStatus, llMessage, piece.blEOP, piece.blEOF, piece.blEOS, &pItem->StatusList);
    DbgPrintf(1, " *** CallBack --> dwReceivedSize=%d, lReceivedLines=%ld, lReceivedPixels=%ld",
              static_cast<int>(dwSize - dwSent), piece.lLines, piece.lPixels);
    DbgPrintf(1, " *** CallBack --> lStatus=%d, lMessage=%ld, blEOP=%d, blEOF=%d, blEOS=%d", static_cast<int>(llStatus),
              static_cast<long>(llMessage), piece.blEOP, piece.blEOF, piece.blEOS);
    return CallBack(pItem, pJfif->pJFIF + dwSent, dwSize - dwSent, piece.lLines, piece.lPixels);
}

// The continuation of a long page whose previous piece ended with end of file: what is
// left of the page, or an end of page at once when nothing is.
bool StartContinuation(CScannerManagerScannerItem* pItem, const PageShape& shape, const SCANPARAMETER_VER200& device,
                       PieceState* pState)
{
    if (!pItem->blPieceContinues) return true;
    if (pItem->lEOFOffsetLine > static_cast<long>(device.LineNum)) {
        DbgPrintf(1, " *** EOF Wrong remain lines, EOF offset line = %d", static_cast<int>(pItem->lEOFOffsetLine));
        CallBackStatus(pItem, -MOKU_UNKNOW_ERROR, kStatusOnlySize, -1, -1);
    }
    const long long llLines = static_cast<long long>(shape.dwLines) - pItem->lEOFOffsetLine;
    pState->llExpected = std::max<long long>(llLines, 0) * shape.dwBytesPerLine;
    if (pState->llExpected != 0) return true;
    pItem->dwImageHeight = 0;
    pItem->dwImageSize = 0;
    if (shape.dwFormat == 0) {
        pItem->dwImageWidth = shape.dwPixels;
        pItem->dwImageBytesPerLine = shape.dwBytesPerLine;
    }
    ClearPieceBookkeeping(pItem);
    DbgPrintf(1, " *** EOF remain lines = 0, set EOP!");
    AnalyzeStatusToList(-MOKU_END_OF_PAGE, 0, 0, 0, 0, &pItem->StatusList);
    CallBack(pItem, nullptr, 0, 0, static_cast<long>(pItem->dwImageWidth));
    return false;
}

void DeliverPage(CScannerManagerScannerItem* pItem)
{
    SCANPARAMETER_UNION application;
    SCANPARAMETER_UNION device;
    pItem->pScanner->GetAPScanParameter(&application);
    pItem->pScanner->GetNewScanParameter(&device);
    const bool blWrap = WrapsJpeg(pItem);
    const PageShape shape = ShapeOfPage(pItem, application.V200);
    if (!pItem->blHWProcessSet) pItem->dwImageScanMode = ImageModeBit(shape.dwKind, shape.dwBits);
    const bool blJfif = blWrap && IsJpegFormat(shape.dwFormat);
    // The writer's buffer is freed however the page ends.
    JfifPage jfif;
    if (blJfif) {
        jfif.record.nWidth = static_cast<int>(shape.dwPixels);
        jfif.record.nHeight = static_cast<int>(std::min<DWORD>(shape.dwLines, 0xFFFF));
    }
    long long llKeptMessage = 0;

    PieceState state;
    state.llExpected = static_cast<long long>(shape.dwLines) * shape.dwBytesPerLine;
    if (!StartContinuation(pItem, shape, device.V200, &state)) return;
    const long long llBlock = pItem->dwAPBufferSize ? pItem->dwAPBufferSize : state.llExpected;
    const DWORD dwBlock = static_cast<DWORD>(std::min<long long>(llBlock, 0xFFFFFFFF));
    const bool blOpen = pItem->blPageLengthOpen != 0;
    const DWORD dwInPlaceUnit = InPlaceUnit(pItem, application.V200);
    AdviseHugePages(pItem->pAPBuffer, dwBlock);

    for (;;) {
        READSCAN_PARAM read{};
        read.pBuffer = pItem->pAPBuffer;
        read.dwBufferSize = dwBlock;
        // Only from a line's start (a short read can end inside one); piece by piece,
        // padding after an early end needs to reach only the page's end.
        if (dwInPlaceUnit && state.llBytes % dwInPlaceUnit == 0) read.dwInPlaceUnit = dwInPlaceUnit;
        if (read.dwInPlaceUnit && state.llExpected > 0)
            read.dwBufferSize = static_cast<DWORD>(std::min<long long>(dwBlock, state.llExpected));
        const int nRead = ReadScanInternal(pItem, &read);
        const long long llStatus = nRead ? 0 : pItem->lStatusCode;
        long long llMessage = read.lMessageLong;

        Piece piece;
        if (blOpen) ShapeOpenPiece(pItem, shape, application.V200, read, &state, &piece);
        else ShapeFixedPiece(pItem, shape, read, llStatus != 0, &state, &piece);

        long lResult = 0;
        const bool blEnded = piece.blEOP || piece.blEOF || piece.blEOS;
        if (!blJfif) {
            // A warning goes out with the page's end, as on a JPEG page: alone in a
            // piece's list it would read as the page's failure.
            if (llMessage != 0) llKeptMessage = llMessage;
            llMessage = blEnded || llStatus != 0 ? llKeptMessage : 0;
            lResult = Deliver(pItem, piece, llStatus, llMessage, read.pInPlace ? read.pInPlace : pItem->pAPBuffer);
            ReadScanTakeInPlace(&read);
        } else if (!blEnded) {
            if (llMessage != 0) llKeptMessage = llMessage;
            if (llStatus != 0) {
                DbgPrintf(1, " *** CallBack --> Has error lStatus=%ld", static_cast<long>(llStatus));
                AnalyzeStatusToList(llStatus, llMessage, 0, 0, 0, &pItem->StatusList);
                lResult = CallBack(pItem, nullptr, 0, 0, 0);
            } else {
                const int nWrite = AddJfifPiece(&jfif, pItem->pAPBuffer, piece.dwLength, false);
                if (nWrite != QVJFIF_OK) {
                    DeliverWriterError(pItem, nWrite);
                    return;
                }
            }
        } else {
            if (llMessage == 0) llMessage = llKeptMessage;
            bool blFailed = false;
            lResult = DeliverJfifPage(pItem, application.V200, device.V200.LineNum, &jfif, piece, dwBlock, llStatus,
                                      llMessage, &blFailed);
            if (blFailed) return;
        }
        if (lResult == kCallBackCancelJob) DoCancel(pItem);
        if (lResult != 0 || StopRequested(pItem)) {
            DbgPrintf(1, " AP call exit!!");
            return;
        }
        if (llStatus != 0 || (state.llExpected == 0 && (!blOpen || blEnded))) return;
    }
}

}  // namespace

void* APReadThread(void* pContext)
{
    auto* pItem = static_cast<CScannerManagerScannerItem*>(pContext);
    DbgNewThread(GetCurrentQvThreadId());
    DbgPrintf(1, " *** AP thread start!");
    if (!pItem->pImageBackFunc) DbgPrintf(1, " *** CallBackFunc is NULL!");
    else DeliverPage(pItem);
    DbgPrintf(1, " *** AP thread end!");
    DbgDelThread(GetCurrentQvThreadId());
    return nullptr;
}

void APReadThreadFailed(void* pContext, long lStatus)
{
    auto* pItem = static_cast<CScannerManagerScannerItem*>(pContext);
    if (pItem->pImageBackFunc) CallBackStatus(pItem, lStatus, kStatusOnlySize, -1, -1);
}
