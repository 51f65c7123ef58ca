// IoObject: the driver's view of one opened scanner. It builds the scanner's 12-byte
// command blocks, runs each command through its transport as one exchange (command,
// optional data phase, 3-byte status), turns a check condition into a request sense and
// the sense data into a driver status code, and reads image data for the front and rear
// sides with end-of-page handling.
//
// Every operation answers true or false and leaves the reason in the QVObj status word:
// -MOKU_SYSTEM_ERROR for transport failures, the sense-derived code after a check condition, the
// event codes of ReadImage, -MOKU_MULTI_FEED from Read, -MOKU_PARAMETER_CHECK_ERROR from a too-short inquiry.
//
// One object is used by one thread at a time: the API call that runs a command sequence
// (bracketed by IoLockStart ... IoLockEnd) or the job's threads as job start arranges.
#pragma once

#include "driver/device/transport/device_information.h"
#include "qv/qv_obj.h"
#include "qv/qv_types.h"

// Pipe kinds of the pass-through transfers.
enum QVUSBIOTYPE : DWORD {
    QVUSBIO_CONTROL = 2,
    QVUSBIO_BULK_IN = 3,
    QVUSBIO_BULK_OUT = 4,
    QVUSBIO_INTERRUPT = 5,
};

constexpr DWORD kCommandBlockSize = 12;
constexpr DWORD kSenseDataSize = 44;
constexpr DWORD kStatusBlockSize = 3;

// Opcodes and data-type codes that the exchange itself looks at.
constexpr BYTE kOpcodeRequestSense = 0xE3;
constexpr BYTE kOpcodeMediaCheck = 0xE8;
constexpr BYTE kOpcodeInquiry = 0xE2;
constexpr BYTE kOpcodeReserveUnit = 0xE6;
constexpr BYTE kOpcodeReleaseUnit = 0xE7;
constexpr BYTE kOpcodeSetWindow = 0xE4;
constexpr BYTE kOpcodeRead = 0xA8;
constexpr BYTE kOpcodeSend = 0xAA;
constexpr BYTE kOpcodeReset = 0xFF;
constexpr WORD kDataTypeImage = 0x0000;
constexpr WORD kDataTypeRawImage = 0x009A;
constexpr WORD kDataTypeBackground = 0x009B;

// The control ID the caller's identifier gives the driver (QVInitializeDriver sets it):
// the scan window carries it as the command blocks do.
extern WORD gwDriverCtrlID;

// True when a received answer of this command must begin with the control ID: every
// answer except image, raw and background data, judged by command bytes 3-4.
bool AnswerCarriesCtrlID(const BYTE* pCommand);

class IoObject : public QVObj {
public:
    IoObject();
    virtual ~IoObject();

    // Transport hooks.
    virtual bool InitializeDevice(const QvDrvDeviceInformation* pRecord);
    virtual bool TerminateDevice();
    virtual bool CheckDevice();

    bool RequestSense(BYTE bArgument);
    bool ProcessSense();
    bool MediaCheck(BYTE* pBuffer, DWORD dwLength, BYTE bMode);
    bool Inquiry(BYTE* pBuffer, DWORD dwLength);
    // In two steps: the 5-byte head, then the length its bytes 3-4 state (at most
    // dwLength). An answer the device ends short is the inquiry: the rest up to the stated
    // length is zeroed and the length word says what came.
    bool Inquiry(BYTE* pBuffer, DWORD dwLength, BYTE bPageCode);
    bool ReserveUnit(BYTE bArgument);
    bool ReleaseUnit(BYTE bArgument);
    bool SetWindow(const BYTE* pWindow, DWORD dwLength);
    bool Read(BYTE* pBuffer, DWORD dwLength, WORD wDataType);
    bool ReadWithControlLink(BYTE* pBuffer, DWORD dwLength, WORD wDataType, BYTE bLink);
    // Reads one block of dwLength bytes for each side that has a buffer, the front first.
    // A false answer with status -MOKU_END_OF_PAGE, QV_STATUS_END_OF_FILE, QV_STATUS_END_OF_SCAN, QV_STATUS_EOP_MULTI_FEED or -MOKU_MULTI_FEED still carries
    // *pdwEffective valid bytes.
    bool ReadImage(void* pContext, BYTE* pFront, BYTE* pRear, DWORD dwLength, WORD wDataType,
                   DWORD* pdwEffective);
    bool Send(const BYTE* pBuffer, DWORD dwLength, WORD wDataType);
    // The device's own reset: it drops its reservation and the sheet in its path.
    bool ResetScanner();

    // One exchange: the command block, then a receive phase of dwReceive bytes into
    // pBuffer or a send phase of dwSend bytes from it, then the status.
    virtual bool DoIo(BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD dwSend) = 0;
    // The same with a receive phase that the device may end short of dwReceive bytes (it
    // sent all it had); *pdwReceived holds the bytes that came. This one waits for all.
    virtual bool DoIoUpTo(BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD* pdwReceived);
    virtual bool DoIoPass(QVUSBIOTYPE eType, BYTE* pBuffer, DWORD dwLength, DWORD* pdwTransferred,
                          DWORD dwTimeOut);
    virtual void FilterBeforeIo(const BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD dwSend);
    virtual void FilterAfterIo(const BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD dwSend,
                               bool* pblDone);
    // Push-button report: 7 bytes.
    virtual bool GetButtonStatus(BYTE* pReport) = 0;
    virtual bool PrepareReadImage();
    virtual bool FinishReadImage();
    virtual bool IoLockStart();
    virtual bool IoLockEnd();
    // A stop of the job, from any thread: a transfer that waits on a device that no
    // longer answers gives up, so that the job's threads can end.
    virtual void StopWaiting();
    // The next job's transfers wait on the device as long as it needs again.
    virtual void ResumeWaiting();

    bool GetCtrlID(WORD* pwCtrlID) const;
    // Clears the whole of szText when no terminating zero lies within dwLength bytes.
    static void CheckAndFixString(char* szText, DWORD dwLength);
    // "QVLock_" and the letters and digits of szText, cut to fit dwSize bytes with its
    // zero; false when szName has no room for the prefix.
    static bool GetLockName(const char* szText, char* szName, DWORD dwSize);
    long GetStatus() const { return lLastStatusCode; }
    void SetStatus(long lStatus) { lLastStatusCode = static_cast<int32_t>(lStatus); }

    // Texts handed out through the ability record.
    const char* PortType() const { return szPortType; }
    const char* PortAddress() const { return szPortAddress; }

    // The control ID written into bytes 1-2 of every template; QVInitializeDriver sets
    // it here before any object exists.
    static BYTE bInquiryCommand[kCommandBlockSize];

    QvDrvDeviceInformation DeviceRecord;
    BYTE blMultiFeedDetect;
    BYTE blMultiFeedPending;
    BYTE blFirstRead;
    BYTE bSenseData[kSenseDataSize];
    DWORD dwSenseInfo;
    DWORD dwImageWidth;
    DWORD dwImageHeight;
    DWORD dwImageSize;
    DWORD dwImageBytesPerLine;
    DWORD dwImageScanMode;
    WORD wImageJPEGDRI;

protected:
    void SetPortTexts(const char* szType, const char* szAddress);

    char szPortType[16];
    char szPortAddress[16];
    WORD wCtrlID;
    BYTE bRequestSenseCommand[kCommandBlockSize];
    BYTE bMediaCheckCommand[kCommandBlockSize];
    BYTE bInquiryTemplate[kCommandBlockSize];
    BYTE bReserveUnitCommand[kCommandBlockSize];
    BYTE bReleaseUnitCommand[kCommandBlockSize];
    BYTE bSetWindowCommand[kCommandBlockSize];
    BYTE bReadCommand[kCommandBlockSize];
    BYTE bSendCommand[kCommandBlockSize];
};
