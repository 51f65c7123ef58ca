// The public interface of the scanner driver library: the byte-packed records that
// cross the library boundary and the exported QV functions.
//
// Every QV function returns 0 or a negative driver status code. Its first argument is
// the caller identifier (the same value on every call); device calls take a pointer to
// the caller's 32-bit device handle. Handle and record pointers are untyped at the
// boundary. A caller that loads the library with dlopen binds each function by name
// and calls it through the pointer type named after it with "Proc" appended.
//
// Records handed out by the driver (abilities, NVM blocks, image information, device
// lists) come from its memory table: give each back with QVMemFree. All of them are
// invalid after QVTerminateDriver.
#pragma once

#include "qv/qv_types.h"
#include "qv/scan_request_records.h"

#pragma pack(push, 1)

// What an opened scanner can do (QVGetDeviceAbility).
typedef struct {
    WORD Version;  // 200
    WORD Size;     // 242
    char* pVendorName;
    char* pModelName;
    char* pFWVersion;
    char* pPortType;
    char* pPortAddress;
    WORD BaseRes;  // unit of the sizes below
    DWORD FlatbedMaxWidth;
    DWORD FlatbedMaxLength;
    DWORD ADFMaxWidth;
    DWORD ADFMaxLength;
    DWORD XPAMaxWidth;
    DWORD XPAMaxLength;
    WORD FlatbedMinWidth;
    WORD FlatbedMinLength;
    WORD ADFMinWidth;
    WORD ADFMinLength;
    WORD XPAMinWidth;
    WORD XPAMinLength;
    BYTE Reserved[2];
    BYTE LongPageLengthIndex;
    BYTE Reserved3[3];
    DWORD ImageType;  // bit 12 colour as JPEG, bit 16 gray as JPEG
    DWORD DeviceType;
    DWORD ScanMethod;
    WORD OpticalRes;
    WORD ADFMotorRes;
    WORD FlatbedMotorRes;
    BYTE ResolutionIndex;
    BYTE HalftoneNum;  // 0 to 8
    BYTE HalftoneIndex[8];
    BYTE ErrorDiffusionNum;  // 0 to 8
    BYTE DiffusionIndex[8];
    BYTE LineartPixelBound;  // pixels per line must be a multiple of the bound
    BYTE GrayPixelBound;
    BYTE ColorPixelBound;
    BYTE HalftonePixelBound;
    BYTE DiffusionPixelBound;
    BYTE Gray4bitsPixelBound;
    BYTE ButtonFunctionNumber;
    BYTE UltraSonicSensorCount;
    BYTE Reserved2[2];
    BYTE YCbCrCapability;
    WORD MinimumRes;
    BYTE FrontADFBackground_R;
    BYTE FrontADFBackground_G;
    BYTE FrontADFBackground_B;
    BYTE RearADFBackground_R;
    BYTE RearADFBackground_G;
    BYTE RearADFBackground_B;
    BYTE FlatbedBackground_R;
    BYTE FlatbedBackground_G;
    BYTE FlatbedBackground_B;
    BYTE ApplyLearningData;  // 0 or 1
    BYTE Reserved0[10];
    DWORD ScannerCapability0;
    DWORD ScannerCapability1;
    DWORD ScannerCapability2;
    DWORD ScannerCapability3;
    DWORD ScannerCapability4;
    BYTE Reserved1[64];
} DEVICEABILITY_VER200;

// The last page as the device reported it (QVRequestImageInfo).
typedef struct {
    WORD Version;  // 200
    WORD Size;     // 64
    DWORD Width;
    DWORD Height;
    DWORD ImageSize;
    DWORD BytesPerLine;
    DWORD ScanMode;
    WORD JPEGDRI;  // JPEG restart interval
    BYTE Reserved[38];
} IMAGEINFORMATION_VER200;

// Up to six status codes that accompany one delivery of page data.
typedef struct {
    WORD Version;  // 200
    WORD Size;     // 88
    BYTE bReserved[4];
    long long Status[6];  // the entries in use first, the others 0
    long long lReserved[4];
} STATUSLIST_VER200;

// The scanner's non-volatile counters and settings, NVM version 1 devices.
typedef struct {
    WORD CtrlID;
    BYTE Version;  // 100
    BYTE Size;
    DWORD PadScanCount;
    DWORD ADFSingleModeScanCount;
    DWORD ADFDuplexModeScanCount;
    DWORD FletbedScanCount;
    WORD LeadingEdgeFletbed;
    WORD SideEdgeFletbed;
    WORD LeadingEdgeADFFrontPage;
    WORD SideEdgeADFFrontPage;
    WORD LeadingEdgeADFRearPage;
    WORD SideEdgeADFRearPage;
    WORD BornMonth;
    WORD BornDay;
    WORD BornYear;
    WORD FirstScanMonth;
    WORD FirstScanDay;
    WORD FirstScanYear;
    WORD VerticalMagnification;
    WORD HorizontalMagnification;
    BYTE CCDType;
    BYTE ScanSpeed;
    char SN[24];
    WORD PowerSavingTime;
    BYTE Reserved;
    DWORD RollerCount;
    DWORD MultifeedCount;
    DWORD JamCount;
    BYTE ReserveForFirmware;
    char IdentifyInfo[16];
    char FormalName[16];
    BYTE byte122;
    BYTE PreFeed;
    BYTE PreFeedTime;
    BYTE FunctionIndex;
    WORD PowerOffTime;
    DWORD PowerOnTime;
} NVMDATA_VER100;

// The same for NVM version 2 devices: Size is 16 bits, roller counters follow.
typedef struct {
    WORD CtrlID;
    BYTE Version;  // 200
    WORD Size;
    DWORD PadScanCount;
    DWORD ADFSingleModeScanCount;
    DWORD ADFDuplexModeScanCount;
    DWORD FletbedScanCount;
    WORD LeadingEdgeFletbed;
    WORD SideEdgeFletbed;
    WORD LeadingEdgeADFFrontPage;
    WORD SideEdgeADFFrontPage;
    WORD LeadingEdgeADFRearPage;
    WORD SideEdgeADFRearPage;
    WORD BornMonth;
    WORD BornDay;
    WORD BornYear;
    WORD FirstScanMonth;
    WORD FirstScanDay;
    WORD FirstScanYear;
    WORD VerticalMagnification;
    WORD HorizontalMagnification;
    BYTE CCDType;
    BYTE ScanSpeed;
    char SN[24];
    WORD PowerSavingTime;
    BYTE Reserved;
    DWORD RollerCount;
    DWORD MultifeedCount;
    DWORD JamCount;
    BYTE ReserveForFirmware;
    char IdentifyInfo[16];
    char FormalName[16];
    BYTE byte122;
    BYTE PreFeed;
    BYTE PreFeedTime;
    BYTE FunctionIndex;
    WORD PowerOffTime;
    DWORD PowerOnTime;
    DWORD ReverseRollerCount;
    DWORD PickupRollerCount;
    BYTE Reserved1[121];  // PadLife, ReverseRollerLife, PickupRollerLife, ERPSettingTime, ...
} NVMDATA_VER200;

// Input of QVInitializeNVM; only the named fields are read.
typedef struct {
    WORD Version;  // 200, else the fields below are ignored
    WORD Size;
    char SN[24];
    BYTE Reserved0[19];
    BYTE CCDType;
    BYTE Reserved1[6];
    BYTE FunctionIndex;
} NVMINITIALIZE_VER200;

// One entry of the long-page table (QVGeneralOperation, tag 28).
typedef struct {
    BYTE Description;
    BYTE ResDivideTen;  // resolution divided by ten
    DWORD Length;
} LONGPAGELENGTHINDEX;

// One listed device of QVGetDeviceList; the entries form a linked array.
typedef struct DEVLISTENTRY {
    char* DeviceName;    // 256-byte buffer
    char* VendorName;    // 64-byte buffer
    char* ModelName;     // 64-byte buffer
    char* SerialNumber;  // 128-byte buffer
    char* Interface;     // 10-byte buffer: "usb", "scsi", "dualusb", "tcpip", "virtual" or "???"
    DWORD VID;
    DWORD PID;
    char* Address;  // null
    struct DEVLISTENTRY* next;
} DEVLISTENTRY;

typedef struct {
    WORD Version;  // 200
    DEVLISTENTRY* pEntry;  // first entry, null when no device is listed
} DEVLIST;

// Pass-through records of QVSCSICommand and QVUSBBypass, given by value.
typedef struct {
    BYTE* pCmd;
    BYTE CmdLength;
    DWORD CmdIOType;
    BYTE* pData;
    DWORD DataLength;
    DWORD DataIOType;
    BYTE* pStatus;
    DWORD StatusLength;
    DWORD StatusIOType;
} QVSCSICOMMAND_PARAM;

typedef struct {
    BYTE PipeType;  // 0 control, 1 bulk, 2 interrupt
    union {
        struct {
            BYTE SetupPacket[8];
            DWORD dwDataSize;
            DWORD dwTimeOut;
        } Control;
        struct {
            DWORD Direct;
            DWORD dwDataSize;
            DWORD dwTimeOut;
        } Pipe;  // bulk and interrupt
    } u;
} QVUSBBYPASS_PARAM;

#pragma pack(pop)

// Element types of QVGeneralOperation: codes 2 to 15 have 1, 2, 4, 8, 1, 2, 4, 1, 1, 2,
// 4, 8, 4 and 8 bytes; any other code 0.
typedef int DDS_DATA_TYPE;

// Tags of QVGeneralOperation that the backend reads.
enum {
    TAG_OVERSCAN_MAX_HEAD_ATTACH = 1,
    TAG_OVERSCAN_MAX_HEAD_TRUNCATE = 2,
    TAG_OVERSCAN_MAX_TAIL_ATTACH = 3,
    TAG_OVERSCAN_MAX_TAIL_TRUNCATE = 4,
    TAG_OVERSCAN_MAX_LEFT_ATTACH = 5,
    TAG_OVERSCAN_MAX_LEFT_TRUNCATE = 6,
    TAG_OVERSCAN_MAX_RIGHT_ATTACH = 7,
    TAG_OVERSCAN_MAX_RIGHT_TRUNCATE = 8,
    TAG_LONG_PAGE_LENGTH_TABLE = 28,
    // 16-bit entries, one for each resolution r from 0 up: the vertical resolution the
    // scanner reads a request of r dpi across and down at (r, or the one the driver scans
    // it at and resizes from). Read with data type 7 and a count of entries.
    TAG_SCANNED_RESOLUTIONS = 32,
};

// The image call-back of QVStartScan, called on the driver's delivery thread with each
// piece of page data. HDevice is the handle pointer given to QVStartScan; ptr is null in
// a status-only call; lines and pixels are -1 when not known. The bytes and the list
// belong to the driver and are valid only during the call. Returns 0 to go on, 1 to stop
// the page, 2 to cancel the job.
typedef long (*ImageBackFunc)(DWORD APID, void* HDevice, BYTE* ptr, DWORD size, long lines,
                              long pixels, STATUSLIST_VER200* pStatusList);

// QV_FUNCTION(name, arguments) declares the export and its pointer type nameProc.
#define QV_FUNCTION(name, args) \
    long name args;             \
    typedef long(*name##Proc) args;

#ifdef __cplusplus
extern "C" {
#endif

// Return codes. Beside each function are the codes it returns besides 0. Every call that
// takes a device handle also returns -2019 (MOKU_NOT_FOUND_SCANNER) when no device has the
// handle, and every call returns -2006 (MOKU_ALLOCATE_MEMORY_FAILED) when memory runs out
// and -2023 (MOKU_SYSTEM_ERROR) for any other failure the call could not finish past.
// "A device status" is the code a failed exchange with the scanner left, such as -2013
// (MOKU_PAPER_JAM), -2014 (MOKU_ADF_COVER_OPEN) or -2023 (MOKU_SYSTEM_ERROR) for a
// transport failure; "the last status" is the status the job recorded, or its message
// (such as -3101, MOKU_MULTI_FEED) when it recorded none.

// Driver and device lifetime.
// -2023 (MOKU_SYSTEM_ERROR) when the image library cannot be bound.
QV_FUNCTION(QVInitializeDriver, (DWORD callerId))
// Always 0.
QV_FUNCTION(QVTerminateDriver, (DWORD callerId))
// -2005 (MOKU_PARAMETER_CHECK_ERROR) without a handle pointer; -2019 when no listed device
// matches targetId; -2046 (MOKU_AMBIGUOUS_DEVICE_NAME) when targetId equals no device's
// name byte for byte and several with letter case ignored (one such device is found);
// a device status when the device cannot be set up.
QV_FUNCTION(QVInitializeDevice, (DWORD callerId, char* targetId, void* pHDevice))
// 0 before QVInitializeDriver; a device status.
QV_FUNCTION(QVTerminateDevice, (DWORD callerId, void* pHDevice))
// -2005 without a list or count pointer; on any failure *pCount is 0.
QV_FUNCTION(QVGetDeviceList, (DWORD callerId, void** ppList, DWORD* pCount))
// The last status after a failure.
QV_FUNCTION(QVGetDeviceAbility, (DWORD callerId, void* pHDevice, void** ppAbility))
// -2001 (MOKU_SCANNER_BUSY) while a job runs; a device status.
QV_FUNCTION(QVDeviceStatus, (DWORD callerId, void* pHDevice))
// Always 0, also for a null, unknown or already freed block.
QV_FUNCTION(QVMemFree, (DWORD callerId, void* block))

// Scan control.
// -2005 for a record of another version or parameters the scanner does not support; the
// last status.
QV_FUNCTION(QVSetParameter, (DWORD callerId, void* pHDevice, void* parameter))
// -2005 without a table, for a size other than the scanner's table length or 256 (256
// one-byte entries only widen into a 16-bit table of 512), a head outside 0 to 2 or a filter
// outside 0 to 3.
QV_FUNCTION(QVSetGamma, (DWORD callerId, void* pHDevice, BYTE* table, int size, int bits,
                         int filter, int head))
// -2005 for a side above 2, a record of another version, or a scanner without image
// processing of its own.
QV_FUNCTION(QVSetHWProcess, (DWORD callerId, void* pHDevice, void* record, int side))
// -2005 without a record pointer.
QV_FUNCTION(QVRequestImageInfo, (DWORD callerId, void* pHDevice, void** ppInfo))
// -2005 without a sensor or status pointer, or for a sensor or item type the driver does
// not know; a device status.
QV_FUNCTION(QVSensorStatus, (DWORD callerId, void* pHDevice, long* pSensor, BYTE* pStatus,
                             int itemType))
// -2005 when catching the paper is asked of a scanner that cannot; a device status.
QV_FUNCTION(QVReleasePaper, (DWORD callerId, void* pHDevice, long direction, long pages,
                             long extraSetting))
// A device status.
QV_FUNCTION(QVStartJob, (DWORD callerId, void* pHDevice))
// The last status of the job it stops.
QV_FUNCTION(QVStopJob, (DWORD callerId, void* pHDevice))
// -2023 when the delivery thread cannot be started; the last status when the job cannot
// start, such as -2009 (MOKU_SCANNER_WARM_UP) while the lamp warms up (-2023 when it
// recorded none).
QV_FUNCTION(QVStartScan, (DWORD callerId, void* pHDevice, ImageBackFunc callBack,
                          long blockSize))
// The last status of the page or job it ends; 0 when no job runs.
QV_FUNCTION(QVStopScan, (DWORD callerId, void* pHDevice, long ctrl))

// NVM.
// -2005 for a tag above 16, a tag the device's NVM version lacks, or a read the device
// does not offer; a device status.
QV_FUNCTION(QVReadNVMData, (DWORD callerId, void* pHDevice, void** ppData, int tag))
// -2005 for a tag the device's NVM version lacks, a record of the wrong version, or a
// write the device does not offer; a device status.
QV_FUNCTION(QVWriteNVMData, (DWORD callerId, void* pHDevice, long tag, int type, void* data,
                             int writeToDevice))
// -2999 (MOKU_UNKNOW_ERROR) when the block read back differs; a device status.
QV_FUNCTION(QVTestNVM, (DWORD callerId, void* pHDevice))
// A device status.
QV_FUNCTION(QVInitializeNVM, (DWORD callerId, void* pHDevice, void* initialize))

// General tag operations: operation 1 reads, 2 writes.
// -2005 for a tag whose condition the device does not meet, or a value of the wrong size;
// a device status.
QV_FUNCTION(QVGeneralOperation, (DWORD callerId, void* pHDevice, BYTE operation, DWORD tag,
                                 DDS_DATA_TYPE dataType, DWORD count, void* buffer))

// Calibration, raw data and pass-through service calls; each may return a device status.
QV_FUNCTION(QVResetCalibrationData, (DWORD callerId, void* pHDevice, DWORD* pCount))
// -2020 (MOKU_CALIBRATION_ERROR) when the calibration cannot be started or followed;
// 0 while it is busy and when it has finished.
QV_FUNCTION(QVDoCalibrationData, (DWORD callerId, void* pHDevice))
// -2005 for a record of another version.
QV_FUNCTION(QVSendRawDataControl, (DWORD callerId, void* pHDevice, void* control))
QV_FUNCTION(QVShadingCalibration, (DWORD callerId, void* pHDevice, int value))
QV_FUNCTION(QVSendControlRawData, (DWORD callerId, void* pHDevice, void* control,
                                   void* result))
// -2022 (MOKU_END_OF_PAGE) and the other end codes of a page as the read meets them.
QV_FUNCTION(QVReadRawData, (DWORD callerId, void* pHDevice, BYTE* buffer, DWORD length))
QV_FUNCTION(QVReadFlashRAMInfo, (DWORD callerId, void* pHDevice, void* info))
QV_FUNCTION(QVReadFlashRAMData, (DWORD callerId, void* pHDevice, BYTE* buffer, DWORD length))
QV_FUNCTION(QVReadUltraSonicRawData, (DWORD callerId, void* pHDevice, BYTE* buffer,
                                      DWORD length))
QV_FUNCTION(QVSCSICommand, (DWORD callerId, void* pHDevice, QVSCSICOMMAND_PARAM command))
// -2005 for a null buffer; 0 without a transfer for an unknown pipe type.
QV_FUNCTION(QVUSBBypass, (DWORD callerId, void* pHDevice, BYTE* buffer,
                          QVUSBBYPASS_PARAM bypass))

// Image send-back, push button and device reset (the reset only in the older build).
// -2005 for a record of another version.
QV_FUNCTION(QVSendImageInfo, (DWORD callerId, void* pHDevice, void* info))
// No other code.
QV_FUNCTION(QVStartSend, (DWORD callerId, void* pHDevice))
QV_FUNCTION(QVSendImageData, (DWORD callerId, void* pHDevice, BYTE* data, DWORD length))
QV_FUNCTION(QVStopSend, (DWORD callerId, void* pHDevice))
// As QVStartScan.
QV_FUNCTION(QVStartRead, (DWORD callerId, void* pHDevice, ImageBackFunc callBack,
                          long blockSize))
// As QVStopScan.
QV_FUNCTION(QVStopRead, (DWORD callerId, void* pHDevice))
// -2005 without a record pointer; 0 with an all-zero record while a job runs; a device
// status.
QV_FUNCTION(QVReadPushButton, (DWORD callerId, void* pHDevice, void** ppStatus))
// The last status of the stop, set-up or reset that failed.
QV_FUNCTION(QVResetDevice, (DWORD callerId, void* pHDevice))

// Post-imprinter.
// -2019 also for a scanner without an imprinter; a device status.
QV_FUNCTION(QVGetImprinterAbility, (DWORD callerId, void* pHDevice, void** ppAbility))
// -2005 for settings out of range; a device status.
QV_FUNCTION(QVSetImprinterParameter, (DWORD callerId, void* pHDevice, void* parameter,
                                      BYTE* counterData, BYTE* printImageData,
                                      BYTE* dateTimeData, BYTE* multiPageData))

#ifdef __cplusplus
}  // extern "C"
#endif

#undef QV_FUNCTION

#ifdef __cplusplus
#define QV_API_SIZE_CHECK(type, size) static_assert(sizeof(type) == (size), #type " size")
#else
#define QV_API_SIZE_CHECK(type, size) _Static_assert(sizeof(type) == (size), #type " size")
#endif
QV_API_SIZE_CHECK(DEVICEABILITY_VER200, 242);
QV_API_SIZE_CHECK(SCANPARAMETER_VER200, 116);
QV_API_SIZE_CHECK(HWIMAGEPROCPARAMETER_VER200, 132);
QV_API_SIZE_CHECK(IMAGEINFORMATION_VER200, 64);
QV_API_SIZE_CHECK(STATUSLIST_VER200, 88);
QV_API_SIZE_CHECK(NVMDATA_VER100, 132);
QV_API_SIZE_CHECK(NVMDATA_VER200, 262);
QV_API_SIZE_CHECK(NVMINITIALIZE_VER200, 55);
QV_API_SIZE_CHECK(LONGPAGELENGTHINDEX, 6);
QV_API_SIZE_CHECK(DEVLISTENTRY, 64);
QV_API_SIZE_CHECK(DEVLIST, 10);
QV_API_SIZE_CHECK(QVSCSICOMMAND_PARAM, 45);
QV_API_SIZE_CHECK(QVUSBBYPASS_PARAM, 17);
#undef QV_API_SIZE_CHECK
