// CScannerManagerScannerItem: the per-device job context that the scanner manager keeps
// for every supported device. It owns the device's I/O object and model object and holds
// the state of the device's current job and page, the events between the API calls and
// the pipeline threads, and the last status code.
#pragma once

#include "driver/device/device_information.h"
#include "driver/support/qv_thread.h"
#include "driver/support/qv_types.h"

class IoObject;
class CScanner;
class CImprinter;

constexpr DWORD kJobImageVariablesSize = 112;
constexpr DWORD kJobStatusBytesSize = 200;

struct CScannerManagerScannerItem {
    // Device objects and identity.
    IoObject* pIoObject;  // owned
    CScanner* pScanner;   // owned
    CScannerManagerScannerItem* pNext;
    QvDrvDeviceInformation DeviceRecord;  // the transport's record, taken when the context was added
    BYTE blDeviceInitialized;             // the first-time set-up has run
    CImprinter* pImprinter;               // post-imprinter or null
    BYTE ServiceData[128];

    // Tables.
    BYTE* pGammaTable;  // two sets of four channel tables, the second at wGammaTableSize
    WORD wGammaTableSize;
    BYTE bPaddingValue[6];  // background value per channel, front then rear
    DWORD blBackgroundCleared;
    double fYCCRPart;
    double fYCCGPart;
    double fYCCBPart;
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
    BYTE blCancel;
    BYTE bJobStatusBytes[kJobStatusBytesSize];
    QV_CRITICAL_SECTION csCancel;
    BYTE bADFStatus;
    long lStatusCode;   // last status of a job step or device exchange
    long lMessageCode;  // last warning that accompanies data

    // Events.
    QV_MUTEX mtxBackground;
    QV_CONDITION condBackground;
    BYTE blBackgroundReady;
    BYTE blBackgroundRequest;
    DWORD dwBackgroundKeyXRes;
    DWORD dwBackgroundKeyScanMode;
    DWORD dwBackgroundKeyScanMethod;
    DWORD dwBackgroundKeyLines;
    QV_MUTEX mtxPageMode;
    QV_CONDITION condPageMode;
    BYTE blPageModeWait;
    BYTE blIOThreadWaiting;
    BYTE blIOThreadAck;
    BYTE blIOThreadEnded;

    // The last page as the device reported it.
    DWORD dwImageWidth;
    DWORD dwImageHeight;
    DWORD dwImageSize;
    DWORD dwImageBytesPerLine;
    DWORD dwImageScanMode;
    WORD wImageJPEGDRI;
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
