// The scanner base class: feature bitmap, inquiry and NVM data, the application-side and
// device-side scan requests, transfer unit, line and pixel boundaries.
#include "driver/device/models/scanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "driver/device/models/device_state.h"
#include "driver/device/models/device_data_offsets.h"
#include "driver/device/models/inquiry_view.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/support/debug_log.h"

namespace {

// Holds the state of one scanner and derives the device-side request from the application's. The
// constructor resets all job state and builds the feature bitmap; inquiry data and the
// application's request are stored next, and TransformScanParameter then fills NewScanParameter,
// the line counts and the cuts. GetTransferSize and GetLineBoundary read NewScanParameter, so
// their answers count only after that step. Pixel and line boundaries come from inquiry bytes, so
// the inquiry data has to be in place before the transformation.
constexpr DWORD kUnknownLength = 0xFFFFFFFF;

DWORD ModeHighByte(DWORD dwScanMode)
{
    return dwScanMode >> 24;
}

// Drops the format byte, so 0x4000004 is handled like plain mode 4.
DWORD ModeLow(DWORD dwScanMode)
{
    return dwScanMode & 0xFFFFFF;
}

// Inquiry byte of the device-side pixel boundary of a plain mode (0 to 7).
DWORD PixelBoundaryByte(DWORD dwMode, BYTE bBitsPerPixel)
{
    switch (dwMode) {
    case 0:
    case 3: return 70;
    case 1: return 73;
    case 4: return 72;
    case 5: return 74;
    // Callers rule out modes above 7 first, since this branch would take them for gray.
    default: return bBitsPerPixel == 4 ? 75 : 71;  // the gray kinds
    }
}

// A null scanner gives an empty view, which lets the static boundary queries run without a device.
InquiryView ScannerInquiry(const CScanner* pScanner)
{
    return pScanner ? InquiryView(pScanner->InquiryBytes(), pScanner->InquiryLength()) : InquiryView(nullptr, 0);
}

}  // namespace

// The pointers start as null because InitObject deletes what they hold before it stores the new
// blocks.
CScanner::CScanner() : pStageParameters(nullptr), pFeatureBitmap(nullptr), BackgroundRaster()
{
    InitObject(nullptr);
}

CScanner::CScanner(const Device_Features* pFeatures)
    : pStageParameters(nullptr), pFeatureBitmap(nullptr), BackgroundRaster()
{
    InitObject(pFeatures);
}

// The object owns these three blocks, so each has to come from new[]. A scanner built without a
// feature list has a null bitmap, which delete[] ignores.
CScanner::~CScanner()
{
    delete[] BackgroundRaster.pBackgroundFront;
    delete[] pFeatureBitmap;
    delete[] pStageParameters;
}

// Does not touch BackgroundRaster, which the constructors initialise themselves.
void CScanner::InitObject(const Device_Features* pFeatures)
{
    std::memset(&InquiryData, 0, sizeof InquiryData);
    dwInquiryLength = 0;
    bNVMVersion = 0;
    std::memset(NVMData100, 0, sizeof NVMData100);
    std::memset(NVMData200, 0, sizeof NVMData200);
    std::memset(&APScanParameter, 0, sizeof APScanParameter);
    std::memset(&NewScanParameter, 0, sizeof NewScanParameter);
    blHWProcessOn = 0;
    blHWProcessMayDeform = 0;
    std::memset(APHWImageProcParm, 0, sizeof APHWImageProcParm);
    bCalibrationDataState = 0;
    std::memset(&ImageStages, 0, sizeof ImageStages);
    std::memset(&BackgroundStages, 0, sizeof BackgroundStages);
    std::memset(&IRUVStages, 0, sizeof IRUVStages);
    dwCutLeft = dwCutRight = dwCutTop = 0;
    dwScanLines = dwScanLength = dwPadLines = 0;
    blSoftwareScale = 0;
    DuplexMode = 0;
    wDeMuxDuplex = 0;
    DuplexMultiFeedStyle = 0;
    blQualityMode = 1;
    bR2EOPValue = 0;
    dwTransferSize = 65536;

    // Both blocks are made before either is kept: a constructor that throws runs no
    // destructor, so a block kept before the second allocation failed would be lost.
    std::unique_ptr<BYTE[]> stages(new BYTE[kStageParameterStoreSize]());
    std::unique_ptr<BYTE[]> bitmap;
    // Without a list there is no bitmap, and GetFeature then answers false for every feature.
    if (pFeatures) {
        bitmap.reset(new BYTE[kFeatureBitmapSize]());
        // Feature 60 sets bit 4 of byte 7. Zero ends the list, so feature 0 cannot be listed, and
        // numbers from 72 up are skipped because the bitmap has 9 bytes.
        for (const Device_Features* p = pFeatures; *p != 0; ++p)
            if (*p < kFeatureBitmapSize * 8) bitmap[*p / 8] |= static_cast<BYTE>(1u << (*p % 8));
    }
    delete[] pStageParameters;
    pStageParameters = stages.release();
    delete[] pFeatureBitmap;
    pFeatureBitmap = bitmap.release();
}

bool CScanner::SetInquiryData(const BYTE* pData, DWORD dwSize)
{
    // An answer too short to hold the version byte counts as version 0 and is refused.
    const BYTE bVersion = dwSize > kInquiryVersion ? pData[kInquiryVersion] : 0;
    if (bVersion != 2) {
        DbgPrintf(1, "Error , not support inquiry version: %d", bVersion);
        return false;
    }
    DWORD dwLength = dwSize > kInquiryLength + 1 ? GetBigEndian16(pData + kInquiryLength) : 0;
    // The length the device declares is not enough by itself: a declared 300 with 280 bytes
    // received keeps 265, the size of the buffer.
    dwLength = std::min({dwLength, kInquiryDataSize, dwSize});
    // Clears the bytes past the new length, which would otherwise survive from a longer earlier
    // answer; GetInquiryData copies the whole buffer.
    std::memset(&InquiryData, 0, sizeof InquiryData);
    std::memcpy(InquiryData.bData, pData, dwLength);
    dwInquiryLength = dwLength;
    return true;
}

void CScanner::GetInquiryData(QV_InquiryData_UNION* pData) const
{
    std::memcpy(pData, &InquiryData, sizeof InquiryData);
}

// The hundreds digit picks the block, so type 210 goes to NVMData200. The version is stored before
// the check: a type below 100 fails and leaves it at 0, with both blocks unchanged.
bool CScanner::SetNVMData(const BYTE* pData, BYTE bType, WORD wSize)
{
    bNVMVersion = static_cast<BYTE>(bType / 100);
    if (bNVMVersion == 1) {
        std::memcpy(NVMData100, pData, std::min<DWORD>(wSize, sizeof NVMData100));
        return true;
    }
    if (bNVMVersion == 2) {
        std::memcpy(NVMData200, pData, std::min<DWORD>(wSize, sizeof NVMData200));
        return true;
    }
    return false;
}

// Stores the request only; NewScanParameter follows at the next TransformScanParameter.
void CScanner::SetAPScanParameter(const SCANPARAMETER_UNION* pParameter)
{
    APScanParameter = *pParameter;
}

void CScanner::GetAPScanParameter(SCANPARAMETER_UNION* pParameter) const
{
    *pParameter = APScanParameter;
}

void CScanner::GetNewScanParameter(SCANPARAMETER_UNION* pParameter) const
{
    *pParameter = NewScanParameter;
}

// The request comes first, so that the two later steps run with the new line counts and cuts
// already set.
void CScanner::TransformScanParameter(DeviceState* pItem)
{
    InitializeNewScanParameter();
    InitializeImageVariables(pItem);
    InitializeBackgroundVariables(pItem);
}

// With 2549 units at 300 dpi the window gives 2549, but a caller's 1700 pixels at 200 dpi need
// 2550, and the larger count wins. The products are formed in 64 bits and the result is capped at
// 32.
DWORD CoveringCount(DWORD dwUnits, WORD wDeviceRes, DWORD dwCount, WORD wCallerRes)
{
    const QWORD qwWindow = QWORD{wDeviceRes} * dwUnits / 300;
    const QWORD qwCovered = wCallerRes && dwCount != kUnknownLength
                                ? (QWORD{dwCount} * wDeviceRes + wCallerRes - 1) / wCallerRes
                                : 0;
    return static_cast<DWORD>(std::min<QWORD>(std::max(qwWindow, qwCovered), 0xFFFFFFFF));
}

// Works on NewScanParameter, so the application's request must have been copied there first.
void CScanner::NormaliseBackgroundLines()
{
    SCANPARAMETER_VER200& p = NewScanParameter.V200;
    const DWORD dwHigh = ModeHighByte(p.ScanMode);
    // A count of 0 becomes 2 for high bytes 1 and 2, and 1 for 0 or anything above 7; high bytes 3
    // to 7 keep 0.
    if (p.byBackgroundLines == 0) {
        if (dwHigh == 1 || dwHigh == 2)
            p.byBackgroundLines = 2;
        else if (dwHigh == 0 || dwHigh > 7)
            p.byBackgroundLines = 1;
        DbgPrintf(1, "Reset Background Line to %d", p.byBackgroundLines);
    } else if (p.byBackgroundLines > 100) {
        p.byBackgroundLines = 100;
        DbgPrintf(1, "Reset Background Line to %d", p.byBackgroundLines);
    }
}

// Comes last in building a request, because GetLineBoundary depends on the final scan mode and
// depth.
void CScanner::PadScanLines()
{
    // An unknown length stays unknown: padding would wrap it.
    if (dwScanLines != kUnknownLength) {
        const DWORD dwBoundary = GetLineBoundary();
        // With a boundary of 8, 3301 lines leave a remainder of 5, so 3 are added to make 3304 and
        // dwPadLines grows by 3.
        if (dwScanLines % dwBoundary != 0) {
            const DWORD dwAdd = dwBoundary - dwScanLines % dwBoundary;
            dwScanLines += dwAdd;
            dwPadLines += dwAdd;
        }
    }
    SCANPARAMETER_VER200& p = NewScanParameter.V200;
    // A request with both fields unknown keeps them so; otherwise the padded count is written
    // back.
    if (!(p.LineNum == kUnknownLength && p.Length == kUnknownLength)) {
        p.LineNum = dwScanLines;
        p.Length = dwScanLength;
    }
}

DWORD CScanner::RequestVariant() const
{
    return 0;
}

void CScanner::InitializeNewScanParameter()
{
    // The variant path does its own copying, alignment and padding, so nothing below may run after
    // it.
    if (const DWORD dwVariant = RequestVariant()) {
        InitializeVariantScanParameter(dwVariant);
        return;
    }
    NewScanParameter = APScanParameter;
    SCANPARAMETER_VER200& p = NewScanParameter.V200;
    dwScanLines = APScanParameter.V200.LineNum;
    dwScanLength = APScanParameter.V200.Length;
    dwPadLines = 0;
    dwCutLeft = dwCutRight = 0;
    if (GetFeature(kFeatureNormaliseBackgroundLines)) NormaliseBackgroundLines();

    const DWORD dwMode = ModeLow(p.ScanMode);
    if (GetFeature(kFeatureAlignPixels) && dwMode <= 7) {
        const DWORD dwBoundary = ScannerInquiry(this).Byte(PixelBoundaryByte(dwMode, p.BitsPerPixel));
        // A boundary of 0 means the device puts no condition on the pixel count.
        if (dwBoundary > 1 && p.PixelNum % dwBoundary != 0) {
            // Both resolutions are the same here, so this picks the larger of the window's count
            // and the caller's. 1700 pixels with a boundary of 16 become 1712, and the bytes per
            // line have to follow.
            const DWORD dwPixels = CoveringCount(p.Width, p.XRes, p.PixelNum, p.XRes);
            p.PixelNum = (dwPixels + dwBoundary - 1) / dwBoundary * dwBoundary;
            p.BytesPerLine = p.PixelNum * p.BitsPerPixel / 8;
        }
    }
    PadScanLines();
}

DWORD CScanner::DevicePixelBoundary(DWORD dwMode, BYTE bBitsPerPixel) const
{
    return ScannerInquiry(this).Byte(PixelBoundaryByte(dwMode, bBitsPerPixel));
}

void CScanner::InitializeModelVariables(DeviceDuplexMode duplexMode)
{
    dwTransferSize = 262144;
    blQualityMode = 1;
    bR2EOPValue = 0;
    DuplexMode = duplexMode;
}

// Selectors other than 0 to 3 get a count of 0 and a null list. The list returned lies inside this
// object and must not outlive it.
void CScanner::GetImageProcessVariable(DWORD dwSelector, DWORD* pdwCount,
                                       const CImageProcess_InitializeParameter** ppList)
{
    const CScannerStageList* pList = nullptr;
    if (dwSelector == 0 || dwSelector == 1) pList = &ImageStages;
    if (dwSelector == 2 || dwSelector == 3) pList = &BackgroundStages;
    *pdwCount = pList ? pList->dwCount : 0;
    *ppList = pList ? pList->Entries : nullptr;
}

void CScanner::GetIRUVImageProcessVariable(DWORD* pdwCount, const CImageProcess_InitializeParameter** ppList)
{
    *pdwCount = IRUVStages.dwCount;
    *ppList = IRUVStages.Entries;
}

// Side 0 sets both entries, 1 the first and 2 the second. GetAPHWImageProcParm takes an index
// instead, where 1 means the second entry.
void CScanner::SetAPHWImageProcParm(const HWIMAGEPROCPARAMETER_UNION* pParameter, int nSide)
{
    if (nSide == 0 || nSide == 1) APHWImageProcParm[0] = *pParameter;
    if (nSide == 0 || nSide == 2) APHWImageProcParm[1] = *pParameter;
}

void CScanner::GetAPHWImageProcParm(HWIMAGEPROCPARAMETER_UNION* pParameter, int nIndex) const
{
    *pParameter = APHWImageProcParm[nIndex == 1 ? 1 : 0];
}

bool CScanner::GetFeature(Device_Features feature)
{
    // The range check keeps the read inside the 9 bytes of the bitmap.
    if (!pFeatureBitmap || feature >= kFeatureBitmapSize * 8) return false;
    return (pFeatureBitmap[feature / 8] >> (feature % 8)) & 1;
}

void CScanner::SetQualityMode(bool blQuality)
{
    blQualityMode = blQuality ? 1 : 0;
}

bool CScanner::GetQualityMode()
{
    return blQualityMode != 0;
}

DWORD CScanner::GetJPEGSizeBoundary()
{
    return 16;
}

DWORD CScanner::GetTransferSize()
{
    const SCANPARAMETER_VER200& p = NewScanParameter.V200;
    const DWORD dwHigh = ModeHighByte(p.ScanMode);
    if (dwHigh >= 3 && dwHigh <= 7) return dwTransferSize;
    // The unit is meant for 24 bits per pixel: 262144 becomes 87381 at 8 bits and 10922 at 1 bit.
    const DWORD dwScaled = p.BitsPerPixel * dwTransferSize / 24;
    if (GetFeature(kFeatureScaledTransferSize)) return dwScaled;
    const bool blFeeder = p.ScanMethod == 1 || p.ScanMethod == 4 || p.ScanMethod == 5;
    const bool blContinuous = (p.CtrlMode & 0x4) && !(p.CtrlMode & 0x1);
    // This case is limited by the unscaled unit: 1700 pixels of 1 bit at 200 dpi give 212 * 200 =
    // 42400 bytes, while 2550 pixels of 8 bits at 300 dpi reach the 262144 limit.
    if (blFeeder && blContinuous && !GetFeature(kFeatureContinuousNoTransferLimit)) {
        // One inch of lines, in 64 bits: a wide window at a high resolution is past 4 GB.
        const uint64_t qwInch = uint64_t(p.BitsPerPixel) * p.PixelNum / 8 * p.YRes;
        return DWORD(std::min<uint64_t>(dwTransferSize, qwInch));
    }
    return dwScaled;
}

BYTE CScanner::IsR2EOPStyle()
{
    // The style feature wins over the stored value, which counts only when the second feature is
    // listed.
    if (GetFeature(kFeatureR2EOPStyle)) return 1;
    if (GetFeature(kFeatureR2EOPValue)) return bR2EOPValue;
    return 0;
}

DWORD CScanner::GetLineBoundary()
{
    const SCANPARAMETER_VER200& p = NewScanParameter.V200;
    const InquiryView inquiry = ScannerInquiry(this);
    DWORD dwBoundary = 1;
    // Switches on the whole mode, as the JPEG modes have boundary bytes of their own. Modes not
    // listed, and gray depths other than 4 and 8, keep 1.
    switch (p.ScanMode) {
    case 0:
    case 3: dwBoundary = inquiry.Byte(kInquiryLineartLineBound); break;
    case 1: dwBoundary = inquiry.Byte(kInquiryHalftoneLineBound); break;
    case 4: dwBoundary = inquiry.Byte(kInquiryColorLineBound); break;
    case 5: dwBoundary = inquiry.Byte(kInquiryDiffusionLineBound); break;
    case 2:
    case 6:
    case 7:
        if (p.BitsPerPixel == 4) dwBoundary = inquiry.Byte(kInquiryGray4bitsLineBound);
        else if (p.BitsPerPixel == 8) dwBoundary = inquiry.Byte(kInquiryGrayLineBound);
        break;
    case 0x3000004:
    case 0x4000004:
    case 0x5000004: dwBoundary = inquiry.Byte(kInquiryColorJpegLineBound); break;
    case 0x6000002: dwBoundary = inquiry.Byte(kInquiryGrayJpegLineBound); break;
    default: break;
    }
    // PadScanLines divides by this result, so 0 must not get through.
    return dwBoundary == 0 ? 1 : dwBoundary;
}

DeviceDuplexMultiFeedStyle CScanner::GetDuplexMultiFeedStyle()
{
    return DuplexMultiFeedStyle;
}

void CScanner::SetDuplexMultiFeedStyle(DeviceDuplexMultiFeedStyle style)
{
    DuplexMultiFeedStyle = style;
}

void CScanner::SetDeMuxDuplex(WORD wValue)
{
    wDeMuxDuplex = wValue;
}

// The base class reports no demultiplexing whatever SetDeMuxDuplex stored; models that support it
// override this and return the stored value.
void CScanner::GetDeMuxDuplexInformation(BYTE* pblDeMux, DWORD* pdwValue)
{
    *pblDeMux = 0;
    *pdwValue = 0;
}

void CScanner::SetDuplexMode(DeviceDuplexMode mode)
{
    DuplexMode = mode;
}

DeviceDuplexMode CScanner::GetDuplexMode()
{
    return DuplexMode;
}

int CScanner::GetFlashRAMCCDType()
{
    return 0;
}

void CScanner::AdjustSendingGammaTable(BYTE*, BYTE, DWORD, const SCANPARAMETER_UNION*) {}

// Plain modes return the inquiry byte as it is, so a caller has to expect 0 before dividing by it.
DWORD CScanner::GetPixelBoundaryFWSide(DeviceState* pItem, const SCANPARAMETER_UNION* pParameter)
{
    const SCANPARAMETER_VER200& p = pParameter->V200;
    if (p.ScanMode > 7) return 16;
    return ScannerInquiry(pItem ? pItem->pScanner : nullptr).Byte(PixelBoundaryByte(p.ScanMode, p.BitsPerPixel));
}

DWORD CScanner::GetPixelBoundaryAPSide(DeviceState* pItem, const SCANPARAMETER_UNION* pParameter)
{
    CScanner* pScanner = pItem ? pItem->pScanner : nullptr;
    // Without the alignment feature the driver does not round the width, so the application has to
    // meet the device's boundary itself.
    if (!pScanner || !pScanner->GetFeature(kFeatureAlignPixels)) return GetPixelBoundaryFWSide(pItem, pParameter);
    const SCANPARAMETER_VER200& p = pParameter->V200;
    // With the feature, whole bytes are enough: 8 pixels at 1 bit, 2 at 4 bits and 1 otherwise.
    switch (p.ScanMode) {
    case 0:
    case 1:
    case 3:
    case 5: return 8;
    case 2:
    case 6:
    case 7:
    case 0x6000002: return p.BitsPerPixel == 4 ? 2 : 1;
    default: return 1;
    }
}
