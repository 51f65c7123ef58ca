// CScannerManagerScannerItem: the per-device job context that the scanner manager keeps
// for every supported device. It owns the device's I/O object and model object and holds
// the state of the device's current job and page and the last status code; the signals
// between the API calls and the pipeline threads are its JobSignals.
#pragma once

#include "driver/api/job_signals.h"
#include "qv/qv_api.h"
#include "driver/device/transport/device_information.h"
#include "driver/device/models/device_state.h"
#include "driver/job/job_plan.h"
#include "driver/support/qv_thread.h"
#include "qv/qv_types.h"

class CImprinter;
class CExtPipe;

constexpr DWORD kJobImageVariablesSize = 112;
constexpr DWORD kJobStatusBytesSize = 200;

// Every member but the device state, the job plan and the signals: plain data, zero-filled at creation.
struct JobContextRecord {
    // Device identity (the device's objects are its DeviceState).
    struct CScannerManagerScannerItem* pNext;
    QvDrvDeviceInformation DeviceRecord;  // the transport's record, taken when the context was added
    BYTE blDeviceInitialized;             // the first-time set-up has run
    CImprinter* pImprinter;               // post-imprinter or null
    BYTE ServiceData[128];

    // Tables.
    BYTE* pGammaTable;  // two sets of four channel tables, the second at wGammaTableSize
    WORD wGammaTableSize;
    BYTE bPaddingValue[6];  // background value per channel, front then rear
    DWORD blBackgroundCleared;
    BYTE** pExtraBuffers;  // bExtraBufferCount buffers (new[]) in an array (new[])
    BYTE bExtraBufferCount;
    BYTE bDQT_Y[64];
    BYTE bDQT_C[64];
    BYTE bDHT_Y_AC_L[16];
    BYTE bDHT_Y_DC_L[16];
    BYTE bDHT_C_AC_L[16];
    BYTE bDHT_C_DC_L[16];
    BYTE bDHT_Y_AC_V[256];
    BYTE bDHT_Y_DC_V[256];
    BYTE bDHT_C_AC_V[256];
    BYTE bDHT_C_DC_V[256];

    // Job mode.
    BYTE blHWProcessSet;  // the device does image processing in hardware
    BYTE JobImageVariables[kJobImageVariablesSize];
    DWORD dwExtParam4;

    // Pages, job state and status.
    DWORD dwPageCount;
    DWORD dwPageEndCount;
    DWORD blJobStarted;
    DWORD blScanning;  // a job is in progress as the API sees it
    BYTE bJobStatusBytes[kJobStatusBytesSize];
    BYTE bADFStatus;
    long lStatusCode;   // last status of a job step or device exchange
    long lMessageCode;  // last warning that accompanies data

    // Reuse key of the held background raster.
    DWORD dwBackgroundKeyXRes;
    DWORD dwBackgroundKeyScanMode;
    DWORD dwBackgroundKeyScanMethod;
    DWORD dwBackgroundKeyLines;

    // Delivery of the current page: the caller's call-back and what it gets back, the
    // delivery thread, and the job's delivery style.
    ImageBackFunc pImageBackFunc;
    DWORD dwCallerID;
    void* pHDevice;
    DWORD dwJobCallerID;  // caller identifier of the latest QVStartScan
    BYTE blPageLengthOpen;
    QV_THREAD hAPReadThread;
    QWORD dwAPReadThreadId;
    long lStopScanResult;  // 1: the page end left a multifeed for QVStopScan to report
    DWORD dwAPBufferSize;
    BYTE blAPBufferSizeFixed;
    DWORD blContinuousNoPaper;
    DWORD blEOFStyle;
    long blPieceContinues;
    BYTE blReadMode;        // the job reads back a sent image
    BYTE blReadNoCallBack;  // that read-back has no call-back
    BYTE bySendImageInfo[36];  // device block describing the image to send back
    DWORD dwSendImageSize;     // bytes collected in pSendImageData
    BYTE* pSendImageData;      // new[]; the job start sends and frees it

    DWORD dwIOPageCount;  // page at which the application ended the scan; 0 none
    long lEOFOffsetLine;
    long lLastPieceLines;
    long lIOPendingMessage;  // warning that rides on the next packet the I/O thread writes
    BYTE bIOADFStatus;       // feeder status as the I/O thread last saw it
    BYTE bIOQuantTables[128];  // hardware image-process record bytes 4-131 (page information)

    // Page state between EndPage and the next page: 1 when the next page is the rear side
    // of a duplex sheet read as two pages.
    DWORD dwPageState;
    BYTE blPageOpen;  // StartPage ran and its EndPage has not
    // A duplex multifeed carried from a front page to its rear page: pending flag, kind
    // (0 status, 1 message) and code.
    DWORD dwPageReadState;
    DWORD dwPageReadKind;
    long lPageReadCode;
    // A status of the release after a duplex sheet that arrived whole: its rear page is
    // delivered first, and the status ends the job when that page ends.
    long lSheetEndStatus;
    STATUSLIST_VER200 StatusList;  // list of the current delivery
    char szAPRawFileName[512];     // delivery dump names: front, then rear at 256

    // Read hand-over of the current page from the read pipes (one reader: the delivery
    // thread, or EndPage and EndJob once it is joined).
    CExtPipe* pReadPipeFront;
    CExtPipe* pReadPipeRear;
    DWORD dwReadSkipSize;  // bytes of the current packet still in the pipe
    DWORD dwReadFillerSize;  // filler behind them in the packet, dropped once they are taken
    BYTE bReadADFStatus;
    BYTE blReadEOP;  // the page ended: the rest of each request is padding
    BYTE blReadMessagePending;
    long lReadMessage;
    BYTE blReadShortData;       // a header that must not be waited for was not there yet
    BYTE blReadWaitFirstHeader;  // the next header read of this request may wait
    DWORD dwReadPrevPacketType;
    DWORD dwReadCurPacketType;
    DWORD dwReadStage;  // page scanning: 0 front, 1 front end, 4 rear, 5 rear end; 0-3 continuous
    DWORD dwReadFrontPageBytes;   // bytes of the front page, the rear page's size when it has no headers
    DWORD dwReadForwardOffset;    // front byte offset at which a forwarded multifeed is raised
    DWORD dwReadForwardRaises;    // steps of that raise done on the rear page
    BYTE bMICRRecord[24];         // 64-bit record number, 32-bit font type, 12 further bytes
    BYTE bMICRCharacters[80];

    // The last page as the device reported it.
    DWORD dwImageWidth;
    DWORD dwImageHeight;
    DWORD dwImageSize;
    DWORD dwImageBytesPerLine;
    DWORD dwImageScanMode;
    WORD wImageJPEGDRI;
};

struct CScannerManagerScannerItem : DeviceState, JobContextRecord, JobPlan, JobSignals {
};

// Zero-fills a context and sets its initial values; creates its events.
void InternalInitializeItem(CScannerManagerScannerItem* pItem);
// Destroys the context's events and releases its buffers (not its objects).
void InternalDeleteItem(CScannerManagerScannerItem* pItem);
// Releases the extra buffers: each entry, then the array.
void ReleaseExtraBuffers(CScannerManagerScannerItem* pItem);

// The context's last status: lStatusCode when it is not 0 (*pblMessage false), else
// lMessageCode (*pblMessage true). Returns 1.
int GetLastStatusCode(const CScannerManagerScannerItem* pItem, bool* pblMessage, long* plResult);
