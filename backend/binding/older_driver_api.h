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
    BYTE Reserved[105];
} SCANNERABILITYEX;

typedef struct {
    char SN[24];
    WORD PowerSavingTime;
    WORD PowerOffTime;
    BYTE Reserved[100];
} NVMDATA;

typedef struct {
    BYTE Reserved[69];
} SCANPARAMETER;

#pragma pack(pop)

static_assert(sizeof(SCANNERABILITY) == 44, "SCANNERABILITY size");
static_assert(sizeof(SCANNERABILITYEX) == 142, "SCANNERABILITYEX size");
static_assert(sizeof(NVMDATA) == 128, "NVMDATA size");
static_assert(sizeof(SCANPARAMETER) == 69, "SCANPARAMETER size");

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
// The scanning calls; the code that calls them gives them their own pointer types.
typedef void (*OlderApiProc)(void);
