// The caller's scan request and hardware image-process records as they cross the driver
// library's boundary (byte-packed). They belong to the QV API (qv_api.h includes them);
// a header of their own because the device builds its scan window from them.
#pragma once

#include "qv/qv_types.h"

#pragma pack(push, 1)

// One scan request (QVSetParameter).
typedef struct {
    WORD Version;  // must be 200
    WORD Size;     // 116
    WORD BaseRes;  // unit of the area fields
    BYTE Reserved[2];
    DWORD Left;
    DWORD Top;
    DWORD Width;
    DWORD Length;
    WORD XRes;
    WORD YRes;
    DWORD PixelNum;
    DWORD LineNum;  // 0xFFFFFFFF: the paper ends the page
    DWORD BytesPerLine;
    DWORD ScanMode;    // low 24 bits the colour kind, high byte the transfer format
    WORD ScanMethod;   // 0 flatbed, 1 feeder front, 2 transparency, 4 feeder duplex, 5 feeder rear
    WORD Compression;  // 0x84 with a device JPEG transfer
    BYTE BitsPerPixel;
    BYTE SpeedMode;
    signed char Contrast;
    signed char Brightness;
    BYTE DitherIndex;
    BYTE Highlight;
    BYTE Shadow;
    BYTE ColorFilter;
    BYTE Invert;
    WORD CtrlMode;  // bit 0 page by page, bit 1 fixed length, bit 2 continuous
    BYTE CacheMode;
    DWORD CacheSize;
    DWORD JobPages;
    DWORD DetectFeedLength;
    BYTE byBackgroundLines;
    BYTE Threshold;
    WORD TuneScanLengthBottom;
    WORD TuneScanLengthTop;
    WORD TuneScanLengthLeft;
    WORD TuneScanLengthRight;
    BYTE Reserved1[14];
    DWORD ExtParam0;  // option bits (multifeed, skew detection, long paper, eject)
    DWORD ExtParam1;
    DWORD ExtParam2;
    DWORD ExtParam3;
    DWORD ExtParam4;
} SCANPARAMETER_VER200;

// Hardware image-process settings of one or both sides (QVSetHWProcess).
typedef struct {
    WORD Version;  // 200
    WORD Size;
    BYTE AutoColor;
    BYTE BlurLevel;
    BYTE SharpenLevel;
    BYTE RemoveBG;
    BYTE BlankDetect;
    BYTE Hori_MagSwitch;
    BYTE Ver_MagSwitch;
    BYTE WatermarkSwitch;
    BYTE ImageMode;
    BYTE AutoOrientation;
    BYTE CropDeskew;
    WORD CropDeskewMarginBottom;
    WORD CropDeskewMarginRight;
    WORD CropDeskewMarginTop;
    WORD CropDeskewMarginLeft;
    BYTE Rotate;
    DWORD ImageWidthResize;
    DWORD ImageHeightResize;
    BYTE CropBgPaddingR;
    BYTE CropBgPaddingG;
    BYTE CropBgPaddingB;
    BYTE EraseVerticalLine;
    BYTE Descreen;
    BYTE Reserved[95];  // passed on unchanged
} HWIMAGEPROCPARAMETER_VER200;

#pragma pack(pop)
