// Records of the service, send-back and push-button calls as the caller passes them
// (packed, host order unless said).
#pragma once

#include "qv/qv_types.h"

#pragma pack(push, 1)

// Raw-data control settings kept for QVShadingCalibration.
typedef struct {
    WORD Version;  // 200
    WORD Size;
    WORD Value;
    BYTE Settings[6];
    BYTE Reserved1[8];
    BYTE Mode;    // also picks the flash data size
    BYTE Format;  // 0, 1 or 5; any other value sends 1
    BYTE Reserved2[14];
} RAWDATACONTROL_VER200;

// One raw-data control exchange.
typedef struct {
    WORD Version;  // 200
    WORD Size;     // 20
    WORD Value;
    BYTE Settings[6];
    BYTE Mode;
    BYTE CallerValue;
    BYTE Enable;
    BYTE Format;
    DWORD Reserved;
} CONTROLRAWDATA_VER200;

// The device's answer to a control exchange.
typedef struct {
    WORD Version;  // 200
    WORD Size;     // 20
    WORD Values[5];
    BYTE Reserved[22];
} RAWDATARESULT_VER200;

typedef struct {
    WORD Version;  // 200
    WORD Size;     // 44
    BYTE Kind;     // 1
    BYTE Width;    // 4
    BYTE Reserved1[4];
    DWORD Identifier;  // 11189196
    DWORD DataSize;    // bytes of flash data
    BYTE Reserved2[26];
} FLASHRAMINFO_VER200;

// The image a caller sends to the scanner to read it back processed.
typedef struct {
    WORD Version;  // 200
    WORD Size;
    DWORD ImageMode;  // 0 to 5
    DWORD ImageWidth;
    DWORD ImageHeight;
    BYTE BitsPerPixel;
    BYTE Reserved[23];
} SENDIMAGEINFORMATION_VER200;

typedef struct {
    WORD Version;  // 200
    WORD Size;     // 20
    BYTE Report[7];  // the interrupt report as the scanner sent it
    BYTE Reserved[9];
} BUTTONSTATUS_VER200;

#pragma pack(pop)

static_assert(sizeof(RAWDATACONTROL_VER200) == 36, "control settings are 36 bytes");
static_assert(sizeof(CONTROLRAWDATA_VER200) == 20, "a control record is 20 bytes");
static_assert(sizeof(RAWDATARESULT_VER200) == 36, "a result record is 36 bytes");
static_assert(sizeof(FLASHRAMINFO_VER200) == 44, "the flash description is 44 bytes");
static_assert(sizeof(SENDIMAGEINFORMATION_VER200) == 40, "an image description is 40 bytes");
static_assert(sizeof(BUTTONSTATUS_VER200) == 20, "a button record is 20 bytes");
