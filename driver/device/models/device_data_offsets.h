// Where each value lies in the scanner's inquiry data and in the set-window data we send
// it. Offsets are byte positions in the device's own records; multi-byte values are
// big-endian (a word is 2 bytes, a triple 3); an offset word names a position inside the
// inquiry data, 0 meaning absent. Predicates for the tests that recur sit at the end.
#pragma once

#include "driver/device/models/inquiry_view.h"
#include "qv/qv_types.h"

// A flag of the inquiry data: bit nBit of byte dwByte.
struct InquiryBit {
    DWORD dwByte;
    int nBit;
};

inline bool Has(const InquiryView& q, InquiryBit flag) { return q.Bit(flag.dwByte, flag.nBit); }

// --- Inquiry data: texts, sizes and resolutions ---
constexpr DWORD kInquiryVersion = 2;             // byte: only version 2 is understood
constexpr DWORD kInquiryLength = 3;              // word: bytes of inquiry data the device sent
constexpr DWORD kInquiryTextOffsets = 8;        // three offset words: vendor, model, firmware version
constexpr DWORD kInquiryBaseRes = 16;            // word: the unit of the sizes, and the overscan divisor
constexpr DWORD kInquiryFlatbedMaxWidth = 18;    // triples, in units of the base resolution
constexpr DWORD kInquiryFlatbedMaxLength = 21;
constexpr DWORD kInquiryADFMaxWidth = 24;        // also the full width of the backing raster
constexpr DWORD kInquiryADFMaxLength = 27;
constexpr DWORD kInquiryXPAMaxWidth = 30;
constexpr DWORD kInquiryXPAMaxLength = 33;
constexpr DWORD kInquiryFlatbedMinWidth = 36;    // words
constexpr DWORD kInquiryFlatbedMinLength = 38;
constexpr DWORD kInquiryADFMinWidth = 40;
constexpr DWORD kInquiryADFMinLength = 42;
constexpr DWORD kInquiryXPAMinWidth = 44;
constexpr DWORD kInquiryXPAMinLength = 46;
constexpr DWORD kInquiryLongPageTable = 48;      // offset word: count byte, then 6-byte entries
constexpr DWORD kInquiryImageType = 51;          // triple: the image kinds (bytes 51, 52, 53 below)
constexpr DWORD kInquiryImageTypeMiddle = 52;
constexpr DWORD kInquiryImageTypeLow = 53;
constexpr DWORD kInquiryDeviceType = 54;         // word: the scan sources
constexpr DWORD kInquiryScanMethods = 56;        // word: bit 12 IR channel, bit 13 UV channel
constexpr DWORD kInquiryOpticalRes = 58;         // word: highest X resolution; overscan multiplier
constexpr DWORD kInquiryADFMotorRes = 60;        // word: highest Y resolution off the flatbed
constexpr DWORD kInquiryFlatbedMotorRes = 62;    // word: highest Y resolution on the flatbed
constexpr DWORD kInquiryResolutionTable = 64;    // offset word
constexpr DWORD kInquiryHalftoneTable = 66;      // offset word: count byte, then pattern numbers
constexpr DWORD kInquiryDiffusionTable = 68;     // offset word, the same form
// Pixel boundaries: pixels per line must be a multiple of the byte's value.
constexpr DWORD kInquiryLineartPixelBound = 70;
constexpr DWORD kInquiryGrayPixelBound = 71;
constexpr DWORD kInquiryColorPixelBound = 72;
constexpr DWORD kInquiryHalftonePixelBound = 73;
constexpr DWORD kInquiryDiffusionPixelBound = 74;
constexpr DWORD kInquiryGray4bitsPixelBound = 75;
constexpr DWORD kInquiryButtonCount = 76;
constexpr DWORD kInquiryUltraSonicSensorCount = 77;
constexpr DWORD kInquiryOverscanWords = 80;      // four words: head, tail, left, right
constexpr DWORD kInquiryDeviceFlags = 88;        // what the device keeps between sheets; flags below
constexpr DWORD kInquiryNvmAbility = 89;         // byte: what of the NVM can be read and written
constexpr DWORD kInquiryCapabilityByte90 = 90;   // bits 0-2 go to the ability's second word
constexpr DWORD kInquiryFineTune = 91;           // bits 0, 1 below; bits 2-4 to the ability
constexpr DWORD kInquiryEjectDirections = 92;    // bits 0-6: paper eject direction 1 to 7
constexpr DWORD kInquiryYCbCrCapability = 93;
constexpr DWORD kInquiryMinimumRes = 94;         // word
constexpr DWORD kInquiryDeviceFunctions = 96;    // low two bits: the device's JPEG form; flags below
constexpr DWORD kInquiryOptionFunctions = 97;   // bit 2: a post-imprinter; flags below
constexpr DWORD kInquiryHardwareProcess = 98;    // bytes 98-101: image processing in the device
constexpr DWORD kInquiryCapabilityByte102 = 102; // bits 4-7 go to the ability's second word
constexpr DWORD kInquiryBackgroundColours = 103; // nine bytes: front feeder, rear feeder, flatbed R G B
// Line boundaries: lines must be a multiple of the byte's value.
constexpr DWORD kInquiryLineartLineBound = 112;
constexpr DWORD kInquiryGrayLineBound = 113;
constexpr DWORD kInquiryColorLineBound = 114;
constexpr DWORD kInquiryHalftoneLineBound = 115;
constexpr DWORD kInquiryDiffusionLineBound = 116;
constexpr DWORD kInquiryGray4bitsLineBound = 117;
constexpr DWORD kInquiryGrayJpegLineBound = 118;
constexpr DWORD kInquiryColorJpegLineBound = 119;
constexpr DWORD kInquiryGammaAndTags = 120;      // high nibble 1: 16-bit gamma entries; flags below
constexpr DWORD kInquiryAbilityReserved = 121;   // word handed on in the ability's Reserved1

// --- Inquiry data: flags ---
constexpr InquiryBit kInquiryGrayJpeg{51, 0};
constexpr InquiryBit kInquiryDynamicThreshold{52, 3};
constexpr InquiryBit kInquiryColorJpeg{52, 4};
constexpr InquiryBit kInquiryJbigLineart{52, 5};
constexpr InquiryBit kInquiryJbigHalftone{52, 6};
constexpr InquiryBit kInquiryJbigDiffusion{52, 7};
constexpr InquiryBit kInquiryLuminanceTransfer{52, 2};
constexpr InquiryBit kInquiryLineart{53, 0};
constexpr InquiryBit kInquiryHalftone{53, 1};
constexpr InquiryBit kInquiryErrorDiffusion{53, 2};
constexpr InquiryBit kInquiryColor{53, 7};
constexpr InquiryBit kInquiryXYResolutionsDiffer{88, 2};
constexpr InquiryBit kInquiryKeepsWindow{88, 3};        // no window (nor calibration) again per sheet
constexpr InquiryBit kInquiryKeepsGamma{88, 4};         // no gamma tables again per sheet
constexpr InquiryBit kInquiryLampOnCommand{88, 5};
constexpr InquiryBit kInquiryNvmBlockReadable{89, 4};
constexpr InquiryBit kInquiryHeadTailOverscan{91, 0};   // head and tail overscan known; fine-tune A
constexpr InquiryBit kInquiryLeftRightOverscan{91, 1};  // left and right overscan known; fine-tune B
constexpr InquiryBit kInquiryCapability1Bit{91, 5};     // with bit 6 clear: ability bit 0x10000
constexpr InquiryBit kInquiryCapability1Mask{91, 6};
constexpr InquiryBit kInquiryCatchPaper{92, 4};         // catch the paper after an eject
constexpr InquiryBit kInquiryJpegTransfer{93, 3};
constexpr InquiryBit kInquiryYcc422{93, 6};
constexpr InquiryBit kInquiryYcc420{93, 7};
constexpr InquiryBit kInquiryTableRecords{96, 4};       // general tags 25-27 and their sends
constexpr InquiryBit kInquiryTag23Flag{96, 5};          // read tags 23, 24 and send 0x4010
constexpr InquiryBit kInquiryTag21Flag{96, 6};          // read tags 21, 22 and send 0x400F
constexpr InquiryBit kInquiryTag20Flag{96, 7};
constexpr InquiryBit kInquirySendRecord8E{97, 0};       // send tag 0x4012
constexpr InquiryBit kInquiryRecordF0{97, 3};           // tags 29, 30 (with 120 bit 2) and send 0x4011
constexpr InquiryBit kInquiryApplyLearningData{97, 4};
constexpr InquiryBit kInquirySendRecord8C{97, 7};       // send tag 0x400E
constexpr InquiryBit kInquiryResetDevice{120, 0};       // send tag 0x4014 with value 1
constexpr InquiryBit kInquiryRecordF0Read{120, 2};
constexpr InquiryBit kInquiryRecordD5{120, 3};          // tag 31 and send 0x4013

constexpr BYTE kInquiryGrayBits = 0x38;                // in byte 53
constexpr BYTE kInquiryColorBits = 0x03;               // in byte 52
constexpr BYTE kInquiryFineTuneBits = 0x03;            // in byte 91

// --- Predicates ---
// The device takes 16-bit gamma entries (else 8-bit).
inline bool HasSixteenBitGamma(const InquiryView& q) { return (q.Byte(kInquiryGammaAndTags) >> 4) == 1; }
// The device wants the fine-tune records before a feeder scan.
inline bool WantsFineTune(const InquiryView& q) { return (q.Byte(kInquiryFineTune) & kInquiryFineTuneBits) != 0; }
// The device processes images itself, so it is sent the image-process parameters.
inline bool DoesImageProcessing(const InquiryView& q)
{
    return q.Byte(kInquiryHardwareProcess) || q.Byte(kInquiryHardwareProcess + 1) || q.Byte(kInquiryHardwareProcess + 2) ||
           q.Byte(kInquiryHardwareProcess + 3) > 3;
}
// The device's JPEG arrives as a complete file (else the driver wraps it in JFIF).
inline bool SendsJfif(const InquiryView& q) { return (q.Byte(kInquiryDeviceFunctions) & 0x03) == 1; }

// --- Set-window data (QV_WindowDataSet_VER2, 96 bytes) ---
constexpr DWORD kWindowCtrlId = 0;          // word
constexpr DWORD kWindowVersion = 2;         // byte: 2
constexpr DWORD kWindowDataLength = 3;      // word: 96
constexpr DWORD kWindowUnit = 5;            // word: 300, the unit of the area fields
constexpr DWORD kWindowLeft = 7;            // 32-bit values
constexpr DWORD kWindowTop = 11;
constexpr DWORD kWindowWidth = 15;
constexpr DWORD kWindowAreaLength = 19;
constexpr DWORD kWindowXRes = 23;           // words
constexpr DWORD kWindowYRes = 25;
constexpr DWORD kWindowPixelNum = 27;       // 32-bit values
constexpr DWORD kWindowLineNum = 31;
constexpr DWORD kWindowBytesPerLine = 35;
constexpr DWORD kWindowImageFormat = 39;    // 32-bit image-format bit
constexpr DWORD kWindowScanMethod = 43;     // word
constexpr DWORD kWindowTransferKind = 45;   // bytes from here
constexpr DWORD kWindowTransferVariant = 46;
constexpr DWORD kWindowCompression = 47;
constexpr DWORD kWindowContrast = 50;
constexpr DWORD kWindowBrightness = 51;
constexpr DWORD kWindowDitherIndex = 52;
constexpr DWORD kWindowHighlight = 53;
constexpr DWORD kWindowShadow = 54;
constexpr DWORD kWindowToneFlags = 55;      // speed, colour filter and invert
constexpr DWORD kWindowThreshold = 56;
constexpr DWORD kWindowPageCount = 57;      // word
constexpr DWORD kWindowBackgroundLines = 59;
constexpr DWORD kWindowFeedLengthLimit = 60;  // word: detect-feed length beyond the page
constexpr DWORD kWindowOptionBytes = 62;    // three option bytes: 62, 63, 64
constexpr BYTE kWindowMultiFeedStops = 0x08;  // in the first option byte: a multifeed stops the sheet
constexpr DWORD kWindowReservedWord = 66;   // word from the request's reserved area
constexpr DWORD kWindowLineartVariant = 70; // 1 for the marked lineart variant (mode 3)
