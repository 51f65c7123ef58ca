// The older driver interface: a driver library that does not export QVInitializeDriver
// is bound through these names instead. No library of this system implements it; the
// records give the fields the backend reads a fixed place and the sizes their owners
// expect, and leave the rest reserved.
#pragma once

#include "qv/qv_types.h"

#pragma pack(push, 1)

typedef struct {
    BYTE Reserved[44];
} SCANNERABILITY;

typedef struct {
    WORD ScanMethod;               // 0x04 feeder duplex, 0x08 transparency, 0x10/0x40 feeder, ...
    DWORD ScannerCapability;       // bit 10 long page, bit 14 power saving
    DWORD ScannerCapability2;      // bit 22 horizontal overscan, bit 26 ultrasonic sensor
    DWORD ScannerCapability3;      // bits 9 and 11 power off
    DWORD DriverFunctionSupport2;  // bit 7 vertical overscan
    DWORD FlatbedMaxWidth;         // sizes in 1/300 inch
    DWORD FlatbedMaxLength;
    DWORD ADFMaxWidth;
    DWORD ADFMaxLength;
    WORD OpticalRes;               // unit of the overscan limits
    BYTE bBackgroundColor;
    WORD LineartPixelBound;        // pixels per line are a multiple of these
    WORD GrayPixelBound;
    WORD ColorPixelBound;
    BYTE Reserved[99];
} SCANNERABILITYEX;

typedef struct {
    char SN[24];
    WORD PowerSavingTime;
    WORD PowerOffTime;
    BYTE Reserved[100];
} NVMDATA;

// The scan request. Area in 1/300 inch; lengths and line counts beyond 16 bits carry
// their high word in HiWordLength and HiWordLineNum.
typedef struct {
    WORD Left;
    WORD Top;
    WORD Width;
    WORD Length;
    WORD PixelNum;
    WORD LineNum;
    BYTE ScanMode;  // 0 lineart, 2 gray, 4 colour
    BYTE ScanMethod;
    BYTE BitsPerPixel;
    BYTE ScanSpeed;
    BYTE Contrast;
    BYTE Brightness;
    BYTE HTPatternNo;
    BYTE Highlight;
    BYTE Shadow;
    BYTE ColorFilter;
    BYTE Invert;
    BYTE IntelligentMultiFeedStyle;
    WORD ExtScanParam;
    WORD RExposure;
    WORD GExposure;
    WORD BExposure;
    WORD XRes;
    WORD YRes;
    WORD RGain;
    WORD GGain;
    WORD BGain;
    WORD lensPosition;
    BYTE byBackgroundLines;
    BYTE byTotalpages;
    BYTE CompressionArgument;
    WORD HiWordLength;
    WORD HiWordLineNum;
    BYTE UltraSonicIntension;
    DWORD ExtScanParam2;
    BYTE Reserved[6];
    BYTE EnableBatchScan;
    WORD wPaperLength;
    WORD ExtIndex;
    WORD ExtSize;
} SCANPARAMETER;

// How far the scanner may read ahead of the front end.
typedef struct {
    DWORD dwMaximumCachePage;
    DWORD dwMaximumCacheSize;           // low 32 bits of a byte count
    DWORD dwMaximumCacheSizeHighDWORD;
    DWORD Reserved;
} BATCHSCANPARAMETER;

#pragma pack(pop)

static_assert(sizeof(SCANNERABILITY) == 44, "SCANNERABILITY size");
static_assert(sizeof(SCANNERABILITYEX) == 142, "SCANNERABILITYEX size");
static_assert(sizeof(NVMDATA) == 128, "NVMDATA size");
static_assert(sizeof(SCANPARAMETER) == 69, "SCANPARAMETER size");
static_assert(sizeof(BATCHSCANPARAMETER) == 16, "BATCHSCANPARAMETER size");

// Calls that the open, close and status paths make; a non-zero result is success.
typedef int (*InitializeDriverProc)(void);
typedef int (*InitializeScannerProc)(void);
typedef int (*TerminateDriverProc)(void);
typedef int (*GetScannerAbilityProc)(SCANNERABILITY* ability);
typedef int (*GetScannerAbilityExProc)(SCANNERABILITYEX* ability);
typedef int (*GetLastStatusCodeProc)(int reserved, long* code);
typedef int (*GetScannerStatusExProc)(int reserved1, int reserved2, int reserved3, long* code);
typedef int (*ReadNVMDataProc)(NVMDATA* data);
typedef int (*GeneralOperationProc)(int operation, int tag, int dataType, int count,
                                    void* buffer);
// The scanning calls, bound untyped (OlderApiProc) and called through these types; a
// non-zero result is success. ReadScan fills exactly `size` bytes at `buffer`.
typedef void (*OlderApiProc)(void);
typedef int (*OlderPlainCall)(void);  // StartScanJob, EndScanJob, StartScan, StopScan, DoCancel
typedef int (*GetADFStatusCall)(BYTE* status);
typedef int (*SetBatchScanParameterCall)(BATCHSCANPARAMETER* batch);
typedef int (*SetScanParameterCall)(SCANPARAMETER* parameter);
typedef int (*SetGammaTableCall)(BYTE* table, int channel, int entries);
typedef int (*TuneScanLengthCall)(int enable, int length, int edge);
typedef int (*ReadScanCall)(int reserved, BYTE* buffer, DWORD size);
