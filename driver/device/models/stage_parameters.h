// Parameter records of the line-image stages, in the layout the scanner object fills
// and the stage-list dump prints. Each record's size is the parameter length of its
// row in CImageProcess_FunctionTable (natural alignment, no packing).
//
// Pixel conventions inside the driver: gray is one byte per pixel (0 black, 255 white);
// colour is three bytes R, G, B; black-and-white is one bit per pixel, most significant
// bit first, 1 for black.
#pragma once

#include "qv/qv_types.h"

// Stage ids, the row ids of CImageProcess_FunctionTable.
enum CImageProcess_StageId : DWORD {
    IMAGE_PROCESS_C24_TO_C48 = 4,
    IMAGE_PROCESS_C24_TO_G16 = 5,
    IMAGE_PROCESS_C24_TO_G8 = 6,
    IMAGE_PROCESS_G8_TO_G16 = 12,
    IMAGE_PROCESS_G8_TO_LINEART = 13,
    IMAGE_PROCESS_G8_TO_HALFTONE = 14,
    IMAGE_PROCESS_G8_TO_ERROR_DIFFUSION = 15,
    IMAGE_PROCESS_R2YCC_TO_C24 = 16,
    IMAGE_PROCESS_C24_TO_R2YCC = 17,
    IMAGE_PROCESS_QUEBEC_COLOR_PACK = 18,
    IMAGE_PROCESS_BILINEAR_SCALE = 19,
    IMAGE_PROCESS_NEAREST_SCALE = 20,
    IMAGE_PROCESS_HIGH_QUALITY_SCALE_UP = 21,
    IMAGE_PROCESS_CUT_IMAGE = 22,
    IMAGE_PROCESS_LINE_DIFFERENCE = 23,
    IMAGE_PROCESS_BACKGROUND_COLOR_UNPACK = 26,
    IMAGE_PROCESS_SW_GAMMA = 28,
    IMAGE_PROCESS_ROMEO_YCC422_TO_C24 = 29,
    IMAGE_PROCESS_ROMEO_YCC422_TO_TRUE_GRAY = 30,
    IMAGE_PROCESS_ROMEO_CIS_PACK = 31,
    IMAGE_PROCESS_PAPA_RGB_CIS_PACK = 32,
    IMAGE_PROCESS_HORIZONTAL_MIRROR = 33,
    IMAGE_PROCESS_LEFT_RIGHT_PADDING = 34,
    IMAGE_PROCESS_MODIFY_WIDTH = 35,
    IMAGE_PROCESS_NO_PROCESSING = 0xFFFE,
};

// One element of a stage list. The list and the parameter records stay the caller's;
// the chain's Initialize copies each record, so the caller may reuse the storage afterwards.
struct CImageProcess_InitializeParameter {
    DWORD dwStageId;         // a row id of CImageProcess_FunctionTable
    const void* pParameter;  // the stage's CImageProcess_Parameter_<Stage> record
};

// Stages that need only the pixels per line.
struct CImageProcess_Parameter_Pixel {
    DWORD Pixel;
};
typedef CImageProcess_Parameter_Pixel CImageProcess_Parameter_C24ToC48;
typedef CImageProcess_Parameter_Pixel CImageProcess_Parameter_G8ToG16;
typedef CImageProcess_Parameter_Pixel CImageProcess_Parameter_G8ToErrorDiffusion;
typedef CImageProcess_Parameter_Pixel CImageProcess_Parameter_QuebecColorPack;
typedef CImageProcess_Parameter_Pixel CImageProcess_Parameter_BackgroundColorUnpack;
typedef CImageProcess_Parameter_Pixel CImageProcess_Parameter_NoProcessing;

// ColorFilter: 0 weighted gray, 1 R, 2 G, 3 B.
struct CImageProcess_Parameter_ColorToGray {
    DWORD Pixel;
    double CofficientR;
    double CofficientG;
    double CofficientB;
    BYTE ColorFilter;
};
typedef CImageProcess_Parameter_ColorToGray CImageProcess_Parameter_C24ToG8;
typedef CImageProcess_Parameter_ColorToGray CImageProcess_Parameter_C24ToG16;

struct CImageProcess_Parameter_G8ToLineart {
    DWORD Pixel;
    BYTE bThreshold;
};

struct CImageProcess_Parameter_G8ToHalftone {
    DWORD Pixel;
    BYTE blCustomHalftoneTable;
    BYTE bTableIndex;
    BYTE bCustomHalftoneTable[8][8];
};

// Luma weights of the scanner's YCC codings (typically 0.299, 0.587, 0.114).
struct CImageProcess_Parameter_C24ToR2YCC {
    DWORD Pixel;
    double fYCCRPart;
    double fYCCGPart;
    double fYCCBPart;
};

// bGammaTable[0] is not read; [1], [2], [3] are the R, G and B tables.
struct CImageProcess_Parameter_YCCToC24 {
    DWORD Pixel;
    double fYCCRPart;
    double fYCCGPart;
    double fYCCBPart;
    BYTE blApplyGamma;
    BYTE bGammaTable[4][256];
};
typedef CImageProcess_Parameter_YCCToC24 CImageProcess_Parameter_R2YCCToC24;
typedef CImageProcess_Parameter_YCCToC24 CImageProcess_Parameter_RomeoYCC422ToC24;

struct CImageProcess_Parameter_RomeoYCC422ToTrueGray {
    DWORD Pixel;
    BYTE blApplyGamma;
    BYTE bGammaTable[256];
};

// One table per sample position of a pixel (1 sample for gray, 3 for colour).
struct CImageProcess_Parameter_SWGamma {
    DWORD dwSamplesPerPixel;
    DWORD dwPixelsPerLine;
    BYTE bGammaTable[3][256];
};

// Shared by the three scalers. dwYRateFraction is {numerator, denominator} of the
// vertical ratio output / source.
struct CImageProcess_Parameter_Scale {
    DWORD dwSrcWidth;
    DWORD dwSrcLength;
    DWORD dwDestWidth;
    DWORD dwDestLength;
    DWORD dwYRateFraction[2];
    DWORD dwBitsPerPixel;
    BYTE blUseYRateFraction;
};
typedef CImageProcess_Parameter_Scale CImageProcess_Parameter_BiLinearScale;
typedef CImageProcess_Parameter_Scale CImageProcess_Parameter_NearestScale;
typedef CImageProcess_Parameter_Scale CImageProcess_Parameter_HighQualityScaleUp;

struct CImageProcess_Parameter_CutImage {
    BYTE blColor;
    BYTE blDelayCutTop;
    DWORD Pixel;
    DWORD dwCutLeft;
    DWORD dwCutRight;
    DWORD dwCutTop;
};

// Skips of R, G and B: the lines each channel is read ahead of the others.
struct CImageProcess_Parameter_LineDifference {
    DWORD Pixel;
    DWORD dwSkipLines[3];
};

struct CImageProcess_Parameter_RomeoCisPack {
    DWORD dwResolution;
    DWORD dwPixelSize;  // bytes per pixel
    DWORD dwLeft;
    DWORD dwPixels;
    BYTE blReverse;
    BYTE bReserved[8];
};

struct CImageProcess_Parameter_PapaRgbCisPack {
    DWORD dwPixelsPerSection;
    DWORD dwBytesPerPixel;
    DWORD dwLeft;
    DWORD dwPixels;
    BYTE blReverse;
    BYTE blNotReorderSection;
    BYTE blNotCutUnUsedPixels;
    BYTE bCutSection0Left;
    BYTE bCutSection0Right;
    BYTE bCutSection1Left;
    BYTE bCutSection1Right;
    BYTE bCutSection2Left;
    BYTE bCutSection2Right;
    BYTE bCutSection3Left;
    BYTE bCutSection3Right;
    BYTE bSectionOrder[4];
};

struct CImageProcess_Parameter_HorizontalMirror {
    DWORD dwPixelPerLine;
    DWORD dwBytePerPixel;
};

struct CImageProcess_Parameter_LeftRightPadding {
    DWORD dwSourceBytesPerLine;
    DWORD dwLeftPaddingBytes;
    DWORD dwRightPaddingBytes;
    BYTE bPaddingValue;
};

struct CImageProcess_Parameter_ModifyWidth {
    DWORD dwSrcBytesPerLine;
    DWORD dwDstBytesPerLine;
    BYTE bPaddingValue;
};

static_assert(sizeof(CImageProcess_Parameter_Pixel) == 4, "record layout");
static_assert(sizeof(CImageProcess_Parameter_ColorToGray) == 40, "record layout");
static_assert(sizeof(CImageProcess_Parameter_G8ToLineart) == 8, "record layout");
static_assert(sizeof(CImageProcess_Parameter_G8ToHalftone) == 72, "record layout");
static_assert(sizeof(CImageProcess_Parameter_C24ToR2YCC) == 32, "record layout");
static_assert(sizeof(CImageProcess_Parameter_YCCToC24) == 1064, "record layout");
static_assert(sizeof(CImageProcess_Parameter_RomeoYCC422ToTrueGray) == 264, "record layout");
static_assert(sizeof(CImageProcess_Parameter_SWGamma) == 776, "record layout");
static_assert(sizeof(CImageProcess_Parameter_Scale) == 32, "record layout");
static_assert(sizeof(CImageProcess_Parameter_CutImage) == 20, "record layout");
static_assert(sizeof(CImageProcess_Parameter_LineDifference) == 16, "record layout");
static_assert(sizeof(CImageProcess_Parameter_RomeoCisPack) == 28, "record layout");
static_assert(sizeof(CImageProcess_Parameter_PapaRgbCisPack) == 32, "record layout");
static_assert(sizeof(CImageProcess_Parameter_HorizontalMirror) == 8, "record layout");
static_assert(sizeof(CImageProcess_Parameter_LeftRightPadding) == 16, "record layout");
static_assert(sizeof(CImageProcess_Parameter_ModifyWidth) == 12, "record layout");
