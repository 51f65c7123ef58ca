// The scanner's command protocol over any transport: command block templates, the
// inquiry, window, read and send commands, and the front/rear image read with its
// end-of-page, end-of-file and multifeed handling.
#include "driver/device/transport/io_object.h"

#include <cstdio>
#include <cstring>

#include "driver/device/models/device_data_offsets.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"
#include "pelvox/ascii_case.h"

// Runs the scanner's commands by patching the varying bytes of prepared 12-byte blocks and handing
// them to DoIo, which the transport supplies. The control ID must be in this static block before
// an object is constructed, because the constructor copies it into the templates. SetWindow and
// ReleaseUnit set blFirstRead and the first image Read clears it; in between, FilterAfterIo can
// hold back a multifeed, which Read then reports with image data. ReadImage reads the front before
// the rear, sorts each failed read by its status and sense information, and merges both sides into
// one status.
BYTE IoObject::bInquiryCommand[kCommandBlockSize] = {kOpcodeInquiry};
WORD gwDriverCtrlID = 0;

bool AnswerCarriesCtrlID(const BYTE* pCommand)
{
    WORD wDataType = GetBigEndian16(pCommand + 3);
    return wDataType != kDataTypeImage && wDataType != kDataTypeRawImage &&
           wDataType != kDataTypeBackground;
}

namespace {

// Clearing the block first gives the bytes after the opcode and ID a defined value, since the
// command methods later patch only the few they use.
void InitTemplate(BYTE* pBlock, BYTE bOpcode, WORD wCtrlID)
{
    std::memset(pBlock, 0, kCommandBlockSize);
    pBlock[0] = bOpcode;
    PutBigEndian16(pBlock + 1, wCtrlID);
}

// How one side's read ended.
struct SideRead {
    bool blRead = false;  // the side's data counts as read
    bool blEOP = false;
    bool blBlank = false;  // an end of page that the scanner marked as a blank page
    bool blEOF = false;
    bool blEOS = false;
    bool blMultiFeed = false;
    bool blSkew = false;
    // Valid bytes at the start of the side's buffer, at most the requested length.
    DWORD dwEffective = 0;
    long lStatus = 0;
};

}  // namespace

IoObject::IoObject()
    : blMultiFeedDetect(0), blMultiFeedPending(0), blFirstRead(0), dwSenseInfo(0), dwImageWidth(0),
      dwImageHeight(0), dwImageSize(0), dwImageBytesPerLine(0), dwImageScanMode(0), wImageJPEGDRI(0)
{
    std::memset(&DeviceRecord, 0, sizeof DeviceRecord);
    std::memset(bSenseData, 0, sizeof bSenseData);
    SetPortTexts("Unknown", "Unknown");
    // Read once for each object: a later change of bInquiryCommand does not reach templates that
    // are already built.
    wCtrlID = GetBigEndian16(bInquiryCommand + 1);
    InitTemplate(bRequestSenseCommand, kOpcodeRequestSense, wCtrlID);
    InitTemplate(bMediaCheckCommand, kOpcodeMediaCheck, wCtrlID);
    InitTemplate(bInquiryTemplate, kOpcodeInquiry, wCtrlID);
    InitTemplate(bReserveUnitCommand, kOpcodeReserveUnit, wCtrlID);
    InitTemplate(bReleaseUnitCommand, kOpcodeReleaseUnit, wCtrlID);
    InitTemplate(bSetWindowCommand, kOpcodeSetWindow, wCtrlID);
    InitTemplate(bReadCommand, kOpcodeRead, wCtrlID);
    InitTemplate(bSendCommand, kOpcodeSend, wCtrlID);
}

IoObject::~IoObject()
{
    // In a base destructor this call reaches IoObject's own version, not an override, so a
    // transport that holds a lock has to release it in its own destructor.
    IoLockEnd();
}

void IoObject::SetPortTexts(const char* szType, const char* szAddress)
{
    std::snprintf(szPortType, sizeof szPortType, "%s", szType);
    std::snprintf(szPortAddress, sizeof szPortAddress, "%s", szAddress);
}

bool IoObject::InitializeDevice(const QvDrvDeviceInformation* pRecord)
{
    // A null record keeps the stored one. The second test avoids a memcpy of the record onto
    // itself, which overlapping memory does not allow.
    if (pRecord && pRecord != &DeviceRecord) std::memcpy(&DeviceRecord, pRecord, sizeof DeviceRecord);
    return true;
}

bool IoObject::TerminateDevice()
{
    IoLockEnd();
    return true;
}

// The base answer is true, so the reopen path of IoLockStart runs only for a transport that
// overrides this.
bool IoObject::CheckDevice()
{
    return true;
}

bool IoObject::GetCtrlID(WORD* pwCtrlID) const
{
    *pwCtrlID = wCtrlID;
    return true;
}

void IoObject::CheckAndFixString(char* szText, DWORD dwLength)
{
    if (szText && !std::memchr(szText, 0, dwLength))
        std::memset(szText, 0, dwLength);
}

bool IoObject::GetLockName(const char* szText, char* szName, DWORD dwSize)
{
    static const char kPrefix[] = "QVLock_";
    if (!szName || dwSize < sizeof kPrefix)
        return false;
    std::memcpy(szName, kPrefix, sizeof kPrefix);
    DWORD n = sizeof kPrefix - 1;
    // One byte is kept for the zero: "usb:0x04" in 12 bytes gives "QVLock_usb0". A null text gives
    // the bare prefix, and texts that differ only in punctuation share one name.
    for (const char* p = szText; p && *p && n + 1 < dwSize; ++p)
        if (IsAsciiAlnum(static_cast<unsigned char>(*p)))
            szName[n++] = *p;
    szName[n] = 0;
    return true;
}

// False means either that the exchange failed or that the sense data, once read, report a
// condition; the status tells which. ProcessSense also replaces dwSenseInfo and the image values.
bool IoObject::RequestSense(BYTE bArgument)
{
    bRequestSenseCommand[10] = static_cast<BYTE>(kSenseDataSize);
    bRequestSenseCommand[11] = bArgument;
    if (!DoIo(bRequestSenseCommand, bSenseData, kSenseDataSize, 0)) return false;
    return ProcessSense();
}

bool IoObject::MediaCheck(BYTE* pBuffer, DWORD dwLength, BYTE bMode)
{
    bMediaCheckCommand[9] = bMode;
    bMediaCheckCommand[10] = static_cast<BYTE>(dwLength);
    // Mode 2 sends the buffer to the device; the other modes fill it.
    if (bMode == 2) return DoIo(bMediaCheckCommand, pBuffer, 0, dwLength);
    return DoIo(bMediaCheckCommand, pBuffer, dwLength, 0);
}

bool IoObject::Inquiry(BYTE* pBuffer, DWORD dwLength)
{
    return Inquiry(pBuffer, dwLength, 0);
}

bool IoObject::Inquiry(BYTE* pBuffer, DWORD dwLength, BYTE bPageCode)
{
    // A buffer too small for the 5-byte head is refused without an exchange. The answer is still
    // true, so a caller learns of it only from the status.
    if (dwLength <= 4) {
        SetStatus(-MOKU_PARAMETER_CHECK_ERROR);
        return true;
    }
    bInquiryTemplate[4] = bPageCode;
    bInquiryTemplate[10] = 5;
    if (!DoIo(bInquiryTemplate, pBuffer, 5, 0)) return false;
    DWORD dwFull = GetBigEndian16(pBuffer + 3);
    if (dwFull > dwLength) dwFull = dwLength;
    // The allocation byte holds the length's low 8 bits.
    bInquiryTemplate[10] = static_cast<BYTE>(dwFull);
    DWORD dwReceived = 0;
    // The second exchange starts again at byte 0 and overwrites the head read by the first.
    if (!DoIoUpTo(bInquiryTemplate, pBuffer, dwFull, &dwReceived)) return false;
    if (dwReceived < dwFull) {
        // The device said more than it sent: the inquiry is what came.
        DbgPrintf(1, "Inquiry: the device stated %u bytes and sent %u", dwFull, dwReceived);
        std::memset(pBuffer + dwReceived, 0, dwFull - dwReceived);
        // With 4 bytes or fewer the length word did not arrive whole, so it is not rewritten.
        if (dwReceived > 4) PutBigEndian16(pBuffer + 3, static_cast<WORD>(dwReceived));
        dwFull = dwReceived;
    }
    DbgPrintf(1, "Dump Inquiry  --  Version = %d", pBuffer[2]);
    DbgDump(1, pBuffer, dwFull);
    return true;
}

bool IoObject::ResetScanner()
{
    BYTE bCommand[kCommandBlockSize];
    InitTemplate(bCommand, kOpcodeReset, wCtrlID);
    return DoIo(bCommand, nullptr, 0, 0);
}

bool IoObject::ReserveUnit(BYTE bArgument)
{
    bReserveUnitCommand[11] = bArgument;
    return DoIo(bReserveUnitCommand, nullptr, 0, 0);
}

bool IoObject::ReleaseUnit(BYTE bArgument)
{
    bReleaseUnitCommand[11] = bArgument;
    bool blResult = DoIo(bReleaseUnitCommand, nullptr, 0, 0);
    // Set whatever the result, so that a multifeed reported ahead of the next scan's first image
    // can be held back again.
    blFirstRead = 1;
    return blResult;
}

bool IoObject::SetWindow(const BYTE* pWindow, DWORD dwLength)
{
    PutBigEndian24(bSetWindowCommand + 8, dwLength);
    // True when the window asks the scanner not to stop at a multifeed; the event is then a
    // warning and its data count. A window too short to contain the option byte leaves this off.
    blMultiFeedDetect = dwLength > kWindowOptionBytes && !(pWindow[kWindowOptionBytes] & kWindowMultiFeedStops);
    bool blResult = DoIo(bSetWindowCommand, const_cast<BYTE*>(pWindow), 0, dwLength);
    blFirstRead = 1;
    return blResult;
}

bool IoObject::Read(BYTE* pBuffer, DWORD dwLength, WORD wDataType)
{
    PutBigEndian16(bReadCommand + 3, wDataType);
    PutBigEndian32(bReadCommand + 7, dwLength);
    if (blFirstRead && wDataType != kDataTypeImage) return DoIo(bReadCommand, pBuffer, dwLength, 0);
    // Only an image read ends the first-read phase. Clearing the flag before the exchange means
    // that FilterAfterIo no longer holds back a multifeed raised by this very read.
    if (blFirstRead) blFirstRead = 0;
    bool blResult = DoIo(bReadCommand, pBuffer, dwLength, 0);
    if (wDataType != kDataTypeImage) return blResult;
    // A multifeed seen before the first image read is reported with the image data.
    if (blResult && blMultiFeedDetect && blMultiFeedPending) {
        // Cleared so that the event is reported once. The exchange succeeded, so the buffer is
        // full, and ClassifySideRead counts it as data despite the false answer. Had the exchange
        // failed, the event would stay pending for a later image read.
        blMultiFeedPending = 0;
        SetStatus(-MOKU_MULTI_FEED);
        return false;
    }
    return blResult;
}

bool IoObject::ReadWithControlLink(BYTE* pBuffer, DWORD dwLength, WORD wDataType, BYTE bLink)
{
    bReadCommand[11] = bLink;
    bool blResult = Read(pBuffer, dwLength, wDataType);
    // Read shares this template, so a link byte left here would go out with later plain reads.
    bReadCommand[11] = 0;
    return blResult;
}

bool IoObject::Send(const BYTE* pBuffer, DWORD dwLength, WORD wDataType)
{
    PutBigEndian16(bSendCommand + 3, wDataType);
    PutBigEndian32(bSendCommand + 7, dwLength);
    return DoIo(bSendCommand, const_cast<BYTE*>(pBuffer), 0, dwLength);
}

namespace {

// Classifies a failed side read by the status it left. blRear: end of stream is an
// ordinary failure on the rear side.
SideRead ClassifySideRead(long lStatus, DWORD dwSenseInfo, DWORD dwLength, bool blMultiFeedDetect,
                          bool blRear)
{
    const char* szSide = blRear ? "Rear" : "Front";
    SideRead side;
    side.lStatus = lStatus;
    const char* szEvent = nullptr;
    switch (lStatus) {
    case -MOKU_END_OF_PAGE:
        side.blRead = side.blEOP = true;
        szEvent = "EOP";
        break;
    case QV_STATUS_BLANK_PAGE:
        // The blank mark ends the page like end of page does: its data are valid.
        side.blRead = side.blEOP = side.blBlank = true;
        szEvent = "EOP";
        break;
    case QV_STATUS_END_OF_FILE:
        side.blRead = side.blEOF = true;
        szEvent = "EOF";
        break;
    case QV_STATUS_END_OF_SCAN:
        // blRead stays false, so ReadImage ends with no valid bytes and hands on this status as
        // the rear's failure.
        if (blRear) return side;
        side.blRead = side.blEOS = true;
        szEvent = "S_EOS";
        break;
    // The page has ended either way, but its data count only when multifeeds are treated as
    // warnings.
    case QV_STATUS_EOP_MULTI_FEED:
        side.blEOP = side.blMultiFeed = true;
        side.blRead = blMultiFeedDetect;
        szEvent = "EOP";
        break;
    case -MOKU_MULTI_FEED:
        side.blMultiFeed = true;
        side.blRead = blMultiFeedDetect;
        side.dwEffective = dwLength;
        return side;
    case -MOKU_SKEW_ERROR:
        // A warning like a multifeed: the block is data, and the other side is still read,
        // or a job that reports skews would pass its rear buffer on unread.
        side.blSkew = side.blRead = true;
        side.dwEffective = dwLength;
        return side;
    default:
        return side;
    }
    // For events that end a page or file, the sense information is the number of valid bytes in
    // the last block. The limit below keeps callers inside their buffer: 70000 reported for a
    // 65536-byte read becomes 65536, and so does the 0xFFFFFFFF that DescriptorInformation gives
    // for an oversized value.
    side.dwEffective = dwSenseInfo;
    if (dwSenseInfo > dwLength) {
        DbgPrintf(1, "IoObject::ReadImage() detect error : %s %s size=%d exceed transfer size, change to %d",
                  szSide, szEvent, dwSenseInfo, dwLength);
        side.dwEffective = dwLength;
    }
    return side;
}

}  // namespace

bool IoObject::ReadImage(void*, BYTE* pFront, BYTE* pRear, DWORD dwLength, WORD wDataType,
                         DWORD* pdwEffective)
{
    DbgPrintf(1, "=>IoObject::ReadImage()");
    DbgPrintf(1, "Front=%x Rear=%x type=%d Read size=%d", pFront != nullptr, pRear != nullptr, wDataType,
              dwLength);
    *pdwEffective = dwLength;
    SideRead front, rear;
    // A side without a buffer keeps these values, so it counts as read and cannot fail the call.
    front.blRead = rear.blRead = true;
    front.dwEffective = rear.dwEffective = dwLength;
    // The front must be classified before the rear is read, because the rear's exchange can
    // replace both the status and dwSenseInfo.
    if (pFront && !Read(pFront, dwLength, wDataType))
        front = ClassifySideRead(GetStatus(), dwSenseInfo, dwLength, blMultiFeedDetect, false);
    // A front that ended its page still counts as read, so the rear block that belongs to it is
    // fetched; after a real front failure it is not.
    if (pRear && front.blRead && !Read(pRear, dwLength, wDataType))
        rear = ClassifySideRead(GetStatus(), dwSenseInfo, dwLength, blMultiFeedDetect, true);
    *pdwEffective = pFront ? front.dwEffective : rear.dwEffective;

    if (!front.blRead || !rear.blRead) {
        *pdwEffective = 0;
        DbgPrintf(1, "IoObject::ReadImage() Error Code Front=%d, Rear=%d", static_cast<int>(front.lStatus),
                  static_cast<int>(rear.lStatus));
        SetStatus(front.blRead ? rear.lStatus : front.lStatus);
        return false;
    }
    // From here on the data are valid and the strongest event wins: end of file, end of scan, end
    // of page, multifeed, then skew.
    if (front.blEOF || rear.blEOF) {
        SetStatus(QV_STATUS_END_OF_FILE);
        return false;
    }
    if (front.blEOS) {
        SetStatus(QV_STATUS_END_OF_SCAN);
        return false;
    }
    if (front.blEOP || rear.blEOP) {
        // A mismatch between the sides is only logged. The caller gets the front's byte count:
        // 1000 when the front ended at 1000 and the rear at 1200.
        if (pFront && pRear) {
            if (front.blEOP != rear.blEOP)
                DbgPrintf(1, "IoObject::ReadImage() detect error : Front EOP=%d RearEOP=%d, not both page have EOP",
                          front.blEOP, rear.blEOP);
            else if (front.dwEffective != rear.dwEffective)
                DbgPrintf(1,
                          "IoObject::ReadImage() detect error : Front EOP size=%d RearEOP size=%d, both page "
                          "does different EOP size",
                          front.dwEffective, rear.dwEffective);
        }
        const bool blMultiFeed = front.blMultiFeed || rear.blMultiFeed;
        // The page boundary that carries a blank mark is read with the front page when
        // both sides are read: a blank rear alone must not mark the front page blank.
        const bool blBlank = pFront ? front.blBlank : rear.blBlank;
        // A multifeed on one side and an end of page on the other also merge into the combined
        // status, and a multifeed hides a blank mark.
        SetStatus(blMultiFeed ? QV_STATUS_EOP_MULTI_FEED : blBlank ? QV_STATUS_BLANK_PAGE : -MOKU_END_OF_PAGE);
        return false;
    }
    if (front.blMultiFeed || rear.blMultiFeed) {
        SetStatus(-MOKU_MULTI_FEED);
        return false;
    }
    // Reached only when nothing stronger happened: a skew on one side is not reported if the other
    // side ended its page.
    if (front.blSkew || rear.blSkew) {
        SetStatus(-MOKU_SKEW_ERROR);
        return false;
    }
    return true;
}

// Success here means the full length, so the short-answer branch of Inquiry needs a transport that
// overrides this.
bool IoObject::DoIoUpTo(BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD* pdwReceived)
{
    *pdwReceived = 0;
    if (!DoIo(pCommand, pBuffer, dwReceive, 0)) return false;
    *pdwReceived = dwReceive;
    return true;
}

// The base version moves nothing yet answers true, so a caller has to look at the transferred
// count.
bool IoObject::DoIoPass(QVUSBIOTYPE, BYTE*, DWORD, DWORD* pdwTransferred, DWORD)
{
    if (pdwTransferred) *pdwTransferred = 0;
    return true;
}

void IoObject::FilterBeforeIo(const BYTE*, BYTE*, DWORD, DWORD) {}

// Turns a failed exchange into a successful one when the failure was a multifeed before the first
// image. Otherwise a read of other data at that point would fail over an event that concerns the
// page. Both flags must be set, so a window that stops on multifeeds still gets the error.
void IoObject::FilterAfterIo(const BYTE*, BYTE*, DWORD, DWORD, bool* pblDone)
{
    if (blFirstRead && blMultiFeedDetect && !*pblDone && GetStatus() == -MOKU_MULTI_FEED) {
        blMultiFeedPending = 1;
        SetStatus(0);
        *pblDone = true;
        DbgPrintf(1, " IoObject::FilterAfterIo() ==> Multifeed before 1st read image, store multifeed event and reset error");
    }
}

bool IoObject::PrepareReadImage()
{
    DbgPrintf(1, "IoObject::PrepareReadImage()");
    return true;
}

bool IoObject::FinishReadImage()
{
    DbgPrintf(1, "IoObject::FinishReadImage()");
    return true;
}

bool IoObject::IoLockStart()
{
    // Clears what an earlier sequence left, so that a later GetStatus speaks of this one.
    SetStatus(0);
    if (CheckDevice()) return true;
    // The device is gone: reopen it from the kept record.
    IoLockEnd();
    TerminateDevice();
    // A local copy keeps the input stable should an InitializeDevice override rewrite DeviceRecord
    // while it works.
    QvDrvDeviceInformation record = DeviceRecord;
    if (InitializeDevice(&record) && CheckDevice()) {
        SetStatus(0);
        return true;
    }
    IoLockEnd();
    return false;
}

void IoObject::StopWaiting() {}

void IoObject::ResumeWaiting() {}

// An override must tolerate calls without a held lock and several in a row: a failed IoLockStart
// calls it repeatedly, and DeviceLock calls it once more afterwards.
bool IoObject::IoLockEnd()
{
    DbgPrintf(2, "IoObject::IoLockEnd()");
    return true;
}
