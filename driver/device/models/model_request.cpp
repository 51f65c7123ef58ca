// The device-side request of the model variants: the resolutions each variant scans at,
// gray scans for the screened modes, device JPEG, the aligned width and where the
// extra width is cut off again.
//
// Variants: 1 keeps 200, 300 and 600 dpi; 2 scans 200 dpi and below as 300 x 200; 3
// scans 200 dpi and below at 200 and always resizes there; 4, 6 and 7 scan below 300 at
// 300; 5 is 2 with the cut side chosen by the source. 6 never asks for device JPEG, 7
// asks for the colour-and-IR/UV formats instead.
#include <cstdio>

#include "driver/device/models/device_data_offsets.h"
#include "driver/device/models/inquiry_view.h"
#include "driver/device/models/scan_format.h"
#include "driver/device/models/scanner.h"
#include "driver/support/debug_config.h"
#include "driver/support/debug_log.h"

namespace {

constexpr DWORD kUnknownLength = 0xFFFFFFFF;
constexpr WORD kDeviceJpegCompression = 0x0084;

struct Resolution {
    WORD wX;
    WORD wY;
};

bool KeepsResolution(DWORD dwVariant, WORD wXRes)
{
    if (wXRes == 300 || wXRes == 600) return true;
    return dwVariant == 1 && wXRes == 200;
}

Resolution VariantResolution(DWORD dwVariant, WORD wXRes)
{
    if (wXRes > 300) return {600, 600};
    if (wXRes > 200) return {300, 300};
    switch (dwVariant) {
    case 1:
    case 3: return {200, 200};
    case 2:
    case 5: return {300, 200};
    default: return {300, 300};
    }
}

// LLDScanRealRaw of Debug.conf: scan raw colour and gray although the device could send
// JPEG. Read at every transformation; a missing or untrusted file leaves it clear.
bool ScanRealRawRequested()
{
    bool blRaw = false;
    const std::string confPath = GetDebugFolders().drvLog + "Debug.conf";
    ReadTrustedConfigPairs(confPath, [&blRaw](const ConfigPair& pair) {
        if (pair.key != "LLDScanRealRaw") return;
        DWORD dwValue = 0;
        blRaw = TakeDecimal("Debug.conf", pair, &dwValue, [](const char* pszNote) { DbgPrintf(1, "%s", pszNote); }) &&
                dwValue != 0;
    });
    return blRaw;
}

// Colour-and-IR/UV formats: the device scans them as 24-bit colour with the channels.
bool IRUVDeviceMode(DWORD dwMode, DWORD* pdwDeviceMode)
{
    if (dwMode == 0x8000002 || dwMode == 6) {
        *pdwDeviceMode = 0x8000004;
        return true;
    }
    if (dwMode == 0x8000007 || dwMode == 0xA000002 || dwMode == 0x9000006) {
        *pdwDeviceMode = 0xA000004;
        return true;
    }
    return false;
}

}  // namespace

WORD CScanner::DeviceYResolution(WORD wRes) const
{
    const DWORD dwVariant = RequestVariant();
    if (dwVariant == 0 || KeepsResolution(dwVariant, wRes)) return wRes;
    return VariantResolution(dwVariant, wRes).wY;
}

void CScanner::InitializeVariantScanParameter(DWORD dwVariant, bool blRoundWidthDown)
{
    NewScanParameter = APScanParameter;
    SCANPARAMETER_VER200& p = NewScanParameter.V200;
    const SCANPARAMETER_VER200& application = APScanParameter.V200;
    dwScanLines = application.LineNum;
    dwScanLength = application.Length;
    dwPadLines = 0;
    dwCutLeft = dwCutRight = 0;
    blSoftwareScale = 0;
    bool blChanged = false;

    if (GetFeature(kFeatureNormaliseBackgroundLines)) NormaliseBackgroundLines();

    if (!KeepsResolution(dwVariant, p.XRes)) {
        const Resolution resolution = VariantResolution(dwVariant, p.XRes);
        p.XRes = resolution.wX;
        p.YRes = resolution.wY;
        blSoftwareScale = 1;
        blChanged = true;
    }

    // Screened modes the device cannot do are scanned gray and screened in software.
    if ((p.ScanMode == 1 && GetFeature(kFeatureBuiltInHalftone)) ||
        (p.ScanMode == 5 && GetFeature(kFeatureErrorDiffusionAsGray))) {
        p.ScanMode = 2;
        p.BitsPerPixel = 8;
        p.DitherIndex = 0;
        blChanged = true;
    }

    if (dwVariant == 7) {
        DWORD dwDeviceMode = 0;
        if (IRUVDeviceMode(p.ScanMode, &dwDeviceMode)) {
            p.ScanMode = dwDeviceMode;
            p.BitsPerPixel = 24;
            blChanged = true;
        }
    } else if (dwVariant <= 5 && GetFeature(kFeatureJpegInsideDriver) && (p.ScanMode == 4 || p.ScanMode == 2) &&
               !ScanRealRawRequested()) {
        const InquiryView inquiry(InquiryBytes(), InquiryLength());
        const DWORD dwCapabilities = inquiry.Triple(kInquiryImageType);
        if (p.ScanMode == 4 && (dwCapabilities & (1u << 12))) {
            p.ScanMode = 0x4000004;
            p.BitsPerPixel = 24;
            p.Compression = kDeviceJpegCompression;
            blChanged = true;
        } else if (p.ScanMode == 2 && (dwCapabilities & (1u << 16))) {
            p.ScanMode = 0x6000002;
            p.BitsPerPixel = 8;
            p.Compression = kDeviceJpegCompression;
            blChanged = true;
        }
    }

    // The IR/UV variant aligns to the application's format, the others to the device's;
    // a device JPEG mode aligns as its plain colour or gray mode.
    const SCANPARAMETER_VER200& aligned = dwVariant == 7 ? application : p;
    DWORD dwMode = aligned.ScanMode;
    const DWORD dwHigh = dwMode >> 24;
    if (IsJpegFormat(dwHigh)) dwMode &= 0xFFFFFF;
    DWORD dwBoundary = dwMode > 7 ? 1 : DevicePixelBoundary(dwMode, aligned.BitsPerPixel);
    if (dwBoundary == 0) dwBoundary = 1;  // the device puts no condition on the count

    if ((GetFeature(kFeatureAlignPixels) && p.PixelNum % dwBoundary != 0) || blChanged) {
        const DWORD dwExact = CoveringCount(p.Width, p.XRes, application.PixelNum, application.XRes);
        const DWORD dwWidth = blRoundWidthDown ? dwExact / dwBoundary * dwBoundary
                                               : (dwExact + dwBoundary - 1) / dwBoundary * dwBoundary;
        DWORD* pdwCutSide = &dwCutRight;
        if (dwVariant == 4 || (dwVariant == 5 && p.ScanMethod != 0)) pdwCutSide = &dwCutLeft;
        if (!blSoftwareScale) {
            if (dwWidth < p.PixelNum)
                blSoftwareScale = 1;
            else
                *pdwCutSide += dwWidth - p.PixelNum;
        } else if (dwVariant == 5) {
            // The resize covers the exact width only: the aligned rest is cut first.
            *pdwCutSide += dwWidth - dwExact;
        }
        p.PixelNum = dwWidth;
        p.BytesPerLine = dwWidth * p.BitsPerPixel / 8;
        // An unknown length stays unknown. Lines kept at the caller's resolution are at
        // least the caller's; lines resized in software follow the window, which the
        // resize maps onto the caller's lines whole.
        const DWORD dwCallerLines = p.YRes == application.YRes ? application.LineNum : kUnknownLength;
        if (dwScanLength != kUnknownLength)
            dwScanLines = CoveringCount(dwScanLength, p.YRes, dwCallerLines, application.YRes);
    }

    PadScanLines();
}
