// NIDATA: the parameter record of every image export. The SANE backend, the driver's
// image bridge and the library fill the same declaration, so the layout is fixed to the
// byte: packed, 269 bytes, host byte order, 64-bit pointers.
#pragma once

#include "veltro/c_interface.h"
#include "veltro/result_codes.h"

#pragma pack(push, 1)

typedef struct NIInImage {
    uint8_t ScanType;          // 0 flatbed, 1 feeder front, 2 duplex (side from CurPages), 3 feeder rear
    uint8_t ScanMode;          // colour mode; bit 0x80: the input is a JPEG stream
    uint8_t BitsPerPixel;      // 1, 8, 24 or 32
    uint8_t SamplePerPixel;    // 1, 3 or 4
    // The region to process is Pixel x Line from column x of line y: the buffer holds
    // y + Line rows of BytesPerLine bytes, each at least x + Pixel pixels long. A page
    // export refuses an empty region (Pixel or Line 0) with SS_BITSUNSUPPORTED / ERR_ILLEGALDATA.
    uint16_t x;                // first column of the region to process
    uint16_t y;                // first line of the region to process
    uint32_t Pixel;            // pixels of a region row
    uint32_t Line;             // rows of the region
    uint16_t CurPages;         // 1 for the first page of the job
    uint16_t ScanTypeMaxWidth;
    uint16_t XRes;
    uint16_t YRes;
    uint32_t BytesPerLine;     // 0: rows as tight as Pixel at BitsPerPixel, with x 0
    uint8_t ColorFilter;
    uint8_t BackgroundColor;   // 255 white backing, 0 black
    uint16_t EOPGap;
    uint8_t RefSkewAngle[2];
    uint8_t Reserved1[2];
} NIInImage;

typedef struct NIBWOutput {
    uint8_t Mode;
    uint8_t AdvDrop;
    uint8_t ColorFilter;
    uint8_t DropThreshold;
    // Bytes of a 1-bit output row. Where the library states a row length here (its own
    // rows, or Pixel / 8 for a 0), a row longer than 65,535 bytes is refused with
    // SS_BITSUNSUPPORTED / ERR_ILLEGALDATA before anything is written (AutoOrientation:
    // SS_ILLEGALDATA / ERR_ILLEGALDATA), never cut.
    uint16_t BytesPerLine;
    uint8_t BackgroundColor;
    uint8_t BWThreshold;
    uint8_t DyThreshold;
    uint8_t HalftoneSize[2];
    uint8_t BitsGTable;
    uint8_t* HalftoneTable;
    uint8_t* TableM;
    uint8_t Compression;       // 1: Group 4 as TIFF file, 2: bare Group 4 code
    uint8_t RDropValue;
    uint8_t GDropValue;
    uint8_t BDropValue;
    uint8_t DropTolerance;
    uint8_t G4SizeHighByte;    // bits 16-23 of the Group 4 size
    uint8_t G4SizeMedianByte;  // bits 8-15
    uint8_t G4SizeLowByte;     // bits 0-7
} NIBWOutput;

typedef struct NIGrayOutput {
    uint8_t Mode;
    uint8_t AdvDrop;
    uint8_t ColorFilter;       // 0 luminance, 1 red, 2 green, 3 blue
    uint8_t DropThreshold;
    uint8_t BackgroundLevel;
    uint8_t BackgroundColor;
    uint8_t Compression;       // 2: JPEG
    uint8_t BitsGTable;
    uint8_t* TableM;
    uint8_t JPEGQuality;       // low four bits quality step, bits 4-6 sampling
    uint8_t RDropValue;
    uint8_t GDropValue;
    uint8_t BDropValue;
    uint8_t DropTolerance;
    uint8_t Reserved1[11];
} NIGrayOutput;

typedef struct NIColorOutput {
    uint8_t Mode;
    uint8_t IccProfile;
    uint8_t BackgroundColorR;
    uint8_t BackgroundColorG;
    uint8_t BackgroundColorB;
    uint8_t Reserved[2];
    uint8_t BitsGTable;
    uint8_t* TableM;
    uint8_t* TableR;
    uint8_t* TableG;
    uint8_t* TableB;
    uint8_t Compression;       // 2: JPEG
    uint8_t JPEGQuality;
    uint8_t Reserved1[2];
} NIColorOutput;

typedef struct NIMargins {
    uint16_t Left;
    uint16_t Top;
    uint16_t Right;
    uint16_t Bottom;
} NIMargins;

typedef struct NISignedMargins {
    int16_t Left;
    int16_t Top;
    int16_t Right;
    int16_t Bottom;
} NISignedMargins;

typedef struct NINoise {
    char isZeroBlack;
    uint8_t ratio;
    uint8_t dotsNumber;
} NINoise;

typedef struct NIOrientation {
    uint8_t AOMode;
    uint16_t AreaLeft;
    uint16_t AreaTop;
    uint16_t AreaRight;
    uint16_t AreaBottom;
} NIOrientation;

typedef struct NIJpegStrip {
    uint16_t JPEGDecodePosY;
    uint16_t JPEGDecodeLines;
} NIJpegStrip;

typedef struct NIFormLineRemoval {
    uint8_t byteLineTypeBeRemoved;       // 1 form lines, 2 horizontal, 3 vertical
    int16_t sLinePixelLengthIn300Dpi;
} NIFormLineRemoval;

// One byte that each engine reads under its own name.
typedef union NIMask {
    uint8_t BackgroundSensitivity;
    uint8_t UnsharpMskSensitivity;
    uint8_t FilterMaskSize;
} NIMask;

typedef struct NIOutImage {
    uint16_t OutMode;          // bits 0-6 colour mode, 0x80 JPEG output, 0x2000 compact JPEG
    uint8_t ACThreshold;
    uint16_t Option;
    NIBWOutput BW;
    NIGrayOutput Gray;
    NIColorOutput Color;
    uint8_t Merge2Side;
    uint8_t Despeckle;
    uint8_t AutoCrop;
    uint8_t Rotate;
    uint32_t ImageWidth;       // written by the library
    uint32_t ImageHeight;      // written by the library
    uint32_t RefBlankSize;
    uint8_t BlankPageDetect;
    uint8_t BlankThreshold;
    uint8_t HoleRemoval;
    uint8_t InternalUse;       // the page's JPEG job id between calls, 0 = none
    uint8_t BackgroundSmooth;
    uint8_t Filter;            // 1 blur, 2 sharpen, 3 unsharp mask
    NIMask Mask;
    uint8_t EdgeCleanup;
    NIMargins Edge;
    NISignedMargins AdjCrop;
    NINoise Noise;
    NIOrientation AO;
    NIJpegStrip Jpeg;
    NIFormLineRemoval FormLineRemoval;
    uint8_t Reserved[29];
} NIOutImage;

typedef struct NIDATA {
    uint32_t Size;             // not read by the library; callers leave it 0
    char Model[24];            // product id and vendor id as eight hex digits; names the ini section
    NIInImage InImage;
    NIOutImage OutImage;
} NIDATA;

#pragma pack(pop)

// The same numbers in every language the header is compiled as.
VELTRO_LAYOUT_CHECK(InImage_is_36_bytes, sizeof(NIInImage) == 36);
VELTRO_LAYOUT_CHECK(OutImage_BW_is_36_bytes, sizeof(NIBWOutput) == 36);
VELTRO_LAYOUT_CHECK(OutImage_Gray_is_32_bytes, sizeof(NIGrayOutput) == 32);
VELTRO_LAYOUT_CHECK(OutImage_Color_is_44_bytes, sizeof(NIColorOutput) == 44);
VELTRO_LAYOUT_CHECK(OutImage_is_205_bytes, sizeof(NIOutImage) == 205);
VELTRO_LAYOUT_CHECK(NIDATA_is_269_bytes, sizeof(NIDATA) == 269);
VELTRO_LAYOUT_CHECK(Model_at_4, offsetof(NIDATA, Model) == 4);
VELTRO_LAYOUT_CHECK(InImage_at_28, offsetof(NIDATA, InImage) == 28);
VELTRO_LAYOUT_CHECK(OutImage_at_64, offsetof(NIDATA, OutImage) == 64);
VELTRO_LAYOUT_CHECK(InImage_Pixel_at_8, offsetof(NIInImage, Pixel) == 8);
VELTRO_LAYOUT_CHECK(InImage_CurPages_at_16, offsetof(NIInImage, CurPages) == 16);
VELTRO_LAYOUT_CHECK(InImage_BytesPerLine_at_24, offsetof(NIInImage, BytesPerLine) == 24);
VELTRO_LAYOUT_CHECK(OutImage_BW_at_5, offsetof(NIOutImage, BW) == 5);
VELTRO_LAYOUT_CHECK(BW_HalftoneTable_at_12, offsetof(NIBWOutput, HalftoneTable) == 12);
VELTRO_LAYOUT_CHECK(OutImage_Gray_at_41, offsetof(NIOutImage, Gray) == 41);
VELTRO_LAYOUT_CHECK(OutImage_Color_at_73, offsetof(NIOutImage, Color) == 73);
VELTRO_LAYOUT_CHECK(OutImage_ImageWidth_at_121, offsetof(NIOutImage, ImageWidth) == 121);
VELTRO_LAYOUT_CHECK(OutImage_InternalUse_at_136, offsetof(NIOutImage, InternalUse) == 136);
VELTRO_LAYOUT_CHECK(OutImage_Jpeg_at_169, offsetof(NIOutImage, Jpeg) == 169);
VELTRO_LAYOUT_CHECK(OutImage_Reserved_at_176, offsetof(NIOutImage, Reserved) == 176);

// Colour modes of InImage.ScanMode and the low seven bits of OutImage.OutMode.
VELTRO_TYPED_ENUM(NIColorMode, uint8_t) {
    kModeBW = 1,
    kModeGray = 2,
    kModeRGB = 4,
    kModeRGBPad = 8,
    kModePadRGB = 16,
};
#ifdef __cplusplus
constexpr uint8_t kModeJpegFlag = 0x80;  // ScanMode: the input is a JPEG stream
constexpr uint8_t kModeGrayOrColorBits = 0x1E;
#else
enum { kModeJpegFlag = 0x80, kModeGrayOrColorBits = 0x1E };
#endif

// Channel-sequence codes: byte order of one pixel as the engines receive it.
VELTRO_TYPED_ENUM(NIChannelSeq, int) {
    kSeqPlain = 0,
    kSeqRGB = 1,
    kSeqRGBPad = 2,
    kSeqBGR = 3,
    kSeqBGRPad = 4,
    kSeqPadRGB = 5,
};

#ifdef __cplusplus
// The C++ helpers the library, the driver and the backend share over the record.

// Every mode test masks the JPEG bit off first.
inline uint8_t ColorModeOf(uint8_t scanMode) { return scanMode & 0x7F; }

// Plain rule: 4 -> 1, 8 -> 2, 16 -> 5, any other mode 0.
inline int ChannelSeqPlain(uint8_t mode)
{
    switch (ColorModeOf(mode)) {
    case kModeRGB: return kSeqRGB;
    case kModeRGBPad: return kSeqRGBPad;
    case kModePadRGB: return kSeqPadRGB;
    default: return kSeqPlain;
    }
}

// Colour rule: 8 -> 2, 16 -> 5, any other mode 1.
inline int ChannelSeqColor(uint8_t mode)
{
    switch (ColorModeOf(mode)) {
    case kModeRGBPad: return kSeqRGBPad;
    case kModePadRGB: return kSeqPadRGB;
    default: return kSeqRGB;
    }
}

// With ScanType 2 (duplex) odd pages are front sides and even pages rear sides;
// ScanType 3 is the rear side. Returns 0 for the front, 1 for the rear.
inline int SideOf(const NIInImage& in)
{
    if (in.ScanType == 3) return 1;
    if (in.ScanType == 2) return (in.CurPages % 2 == 0) ? 1 : 0;
    return 0;
}

// Least bytes a line needs, and the stride the exports use: the larger of that and
// the caller's BytesPerLine. Computed in 64 bits so large widths cannot wrap.
inline uint64_t MinBytesPerLine(uint64_t pixels, uint64_t bitsPerPixel)
{
    return (pixels * bitsPerPixel + 7) / 8;
}

inline uint64_t StrideOf(const NIInImage& in)
{
    uint64_t least = MinBytesPerLine(in.Pixel, in.BitsPerPixel);
    return in.BytesPerLine > least ? in.BytesPerLine : least;
}

// Byte offset of the region (x, y) inside the source raster.
inline uint64_t RegionOffsetOf(const NIInImage& in)
{
    return uint64_t(in.y) * StrideOf(in) + MinBytesPerLine(in.x, in.BitsPerPixel);
}
#endif
