// QVSetParameter and QVSetHWProcess: the caller's scan request and hardware
// image-process settings, stored between jobs and only compared while a job runs.
#include <cstring>

#include "driver/api/device_call.h"
#include "driver/api/parameter_check.h"
#include "qv/qv_api.h"
#include "driver/api/scan_control.h"
#include "driver/support/debug_log.h"

namespace {

// Both calls take the caller's record along one path: dump it, copy it into a driver union if its
// version is 200, log its fields, then store it in the scanner model. While a job scans, the
// record is compared with the stored one instead, and a difference gives a warning in the log but
// still returns 0. The hardware settings also set two flags on the scanner, one of which
// StartScanSteps reads to decide whether the page length is open. StartJobSteps clears those
// settings and flags, so QVSetHWProcess has to come after QVStartJob and before the first page
// starts.
constexpr WORD kRecordVersion = 200;
constexpr DWORD kModeIRThenUV = 0x8000007;
constexpr DWORD kModeUVThenIR = 0x9000006;

// The version is the first two bytes of a record. It is read with memcpy because the caller's
// pointer has no promised alignment; the pointer must not be null, which both step functions check
// beforehand.
WORD RecordVersion(const void* pRecord)
{
    WORD wVersion = 0;
    std::memcpy(&wVersion, pRecord, sizeof wVersion);
    return wVersion;
}

// Copies a whole caller record of version 200 into its union; 0 for any other version.
template <typename Union>
int CopyVersion200Record(Union* pUnion, const void* pRecord)
{
    const WORD wVersion = RecordVersion(pRecord);
    if (wVersion != kRecordVersion) {
        DbgPrintf(1, "Not support version = %d", wVersion);
        return 0;
    }
    // The length copied is that of the union, whatever the record's own Size field says, so the
    // caller must supply a whole record.
    std::memcpy(pUnion->bData, pRecord, sizeof pUnion->bData);
    return 1;
}

// Dumps a caller record by its own Size field, never past the record's layout.
void DumpCallerRecord(const void* pRecord, DWORD dwLayoutSize)
{
    // Size is the second word of both record layouts, directly after the version.
    WORD wSize = 0;
    std::memcpy(&wSize, static_cast<const BYTE*>(pRecord) + 2, sizeof wSize);
    // The smaller length wins: a Size of 0 dumps no bytes, and a Size of 65535 is cut to the
    // layout's length.
    DbgDump(1, pRecord, wSize < dwLayoutSize ? wSize : dwLayoutSize);
}

// Prints the driver's copy after SetParameterSteps may have replaced the scan mode, so ScanMode
// here can differ from the bytes in the dump above it in the log.
void LogScanParameter(const SCANPARAMETER_VER200& p)
{
    DbgPrintf(1, "======= Union version = %i =======", p.Version);
    DbgPrintf(1, "AP.ScanParameter.Size    = %i", p.Size);
    DbgPrintf(1, "AP.ScanParameter.BaseRes = %i", p.BaseRes);
    DbgPrintf(1, "AP.ScanParameter.Left    = %i", p.Left);
    DbgPrintf(1, "AP.ScanParameter.Top     = %i", p.Top);
    DbgPrintf(1, "AP.ScanParameter.Width   = %i", p.Width);
    DbgPrintf(1, "AP.ScanParameter.Length  = %i", p.Length);
    DbgPrintf(1, "AP.ScanParameter.XRes    = %i", p.XRes);
    DbgPrintf(1, "AP.ScanParameter.YRes    = %i", p.YRes);
    DbgPrintf(1, "AP.ScanParameter.PixelNum = %i", p.PixelNum);
    DbgPrintf(1, "AP.ScanParameter.LineNum = %i", p.LineNum);
    DbgPrintf(1, "AP.ScanParameter.BytesPerLine = %i", p.BytesPerLine);
    DbgPrintf(1, "AP.ScanParameter.ScanMode = 0x%08X", p.ScanMode);
    DbgPrintf(1, "AP.ScanParameter.ScanMethod = %i", p.ScanMethod);
    DbgPrintf(1, "AP.ScanParameter.Compression = 0x%X", p.Compression);
    DbgPrintf(1, "AP.ScanParameter.BitsPerPixel = %i", p.BitsPerPixel);
    DbgPrintf(1, "AP.ScanParameter.SpeedMode = %i", p.SpeedMode);
    DbgPrintf(1, "AP.ScanParameter.Contrast = %i", p.Contrast);
    DbgPrintf(1, "AP.ScanParameter.Brightness = %i", p.Brightness);
    DbgPrintf(1, "AP.ScanParameter.DitherIndex = %i", p.DitherIndex);
    DbgPrintf(1, "AP.ScanParameter.Highlight = %i", p.Highlight);
    DbgPrintf(1, "AP.ScanParameter.Shadow = %i", p.Shadow);
    DbgPrintf(1, "AP.ScanParameter.ColorFilter = %i", p.ColorFilter);
    DbgPrintf(1, "AP.ScanParameter.Invert = %i", p.Invert);
    DbgPrintf(1, "AP.ScanParameter.CtrlMode = 0x%04X", p.CtrlMode);
    // These lines explain the value just printed: 0x0003 means page by page with a fixed length.
    // Bit 0 is what PageModeWaiting tests, and a clear bit 1 makes StartScanSteps leave the page
    // length open.
    DbgPrintf(1, "\t\t\t// Bit 2 : 0-off , 1-continuous");
    DbgPrintf(1, "\t\t\t// Bit 1 : 0-to EOP , 1-fix");
    DbgPrintf(1, "\t\t\t// Bit 0 : 0-batch , 1-page");
    DbgPrintf(1, "AP.ScanParameter.CacheMode = %i", p.CacheMode);
    DbgPrintf(1, "AP.ScanParameter.CacheSize = %i", p.CacheSize);
    DbgPrintf(1, "AP.ScanParameter.JobPages = %i", p.JobPages);
    DbgPrintf(1, "AP.ScanParameter.DetectFeedLength = %i", p.DetectFeedLength);
    DbgPrintf(1, "AP.ScanParameter.byBackgroundLines = %i", p.byBackgroundLines);
    DbgPrintf(1, "AP.ScanParameter.Threshold = %i", p.Threshold);
    DbgPrintf(1, "AP.ScanParameter.TuneScanLengthBottom = %i", p.TuneScanLengthBottom);
    DbgPrintf(1, "AP.ScanParameter.TuneScanLengthTop = %i", p.TuneScanLengthTop);
    DbgPrintf(1, "AP.ScanParameter.TuneScanLengthLeft = %i", p.TuneScanLengthLeft);
    DbgPrintf(1, "AP.ScanParameter.TuneScanLengthRight = %i", p.TuneScanLengthRight);
    DbgPrintf(1, "AP.ScanParameter.ExtParam0 = 0x%08X", p.ExtParam0);
    DbgPrintf(1, "AP.ScanParameter.ExtParam1 = 0x%08X", p.ExtParam1);
    DbgPrintf(1, "AP.ScanParameter.ExtParam2 = 0x%08X", p.ExtParam2);
    DbgPrintf(1, "AP.ScanParameter.ExtParam3 = 0x%08X", p.ExtParam3);
    DbgPrintf(1, "AP.ScanParameter.ExtParam4 = 0x%08X", p.ExtParam4);
}

// Runs before the scanning test in SetHWProcessSteps, so the log also shows records that are then
// merely compared.
void LogHWProcessParameter(const HWIMAGEPROCPARAMETER_VER200& h)
{
    DbgPrintf(1, "======= Union version = %i =======", h.Version);
    DbgPrintf(1, "AP.HWImageProcParam.AutoColor              = %i", h.AutoColor);
    DbgPrintf(1, "AP.HWImageProcParam.BlurLevel              = %i", h.BlurLevel);
    DbgPrintf(1, "AP.HWImageProcParam.SharpenLevel           = %i", h.SharpenLevel);
    DbgPrintf(1, "AP.HWImageProcParam.RemoveBG               = %i", h.RemoveBG);
    DbgPrintf(1, "AP.HWImageProcParam.BlankDetect            = %i", h.BlankDetect);
    DbgPrintf(1, "AP.HWImageProcParam.Hori_MagSwitch         = %i", h.Hori_MagSwitch);
    DbgPrintf(1, "AP.HWImageProcParam.Ver_MagSwitch          = %i", h.Ver_MagSwitch);
    DbgPrintf(1, "AP.HWImageProcParam.WatermarkSwitch        = %i", h.WatermarkSwitch);
    DbgPrintf(1, "AP.HWImageProcParam.ImageMode              = %i", h.ImageMode);
    DbgPrintf(1, "AP.HWImageProcParam.AutoOrientation        = %i", h.AutoOrientation);
    DbgPrintf(1, "AP.HWImageProcParam.CropDeskew             = %i", h.CropDeskew);
    DbgPrintf(1, "AP.HWImageProcParam.CropDeskewMarginBottom = %i", h.CropDeskewMarginBottom);
    DbgPrintf(1, "AP.HWImageProcParam.CropDeskewMarginRight  = %i", h.CropDeskewMarginRight);
    DbgPrintf(1, "AP.HWImageProcParam.CropDeskewMarginTop    = %i", h.CropDeskewMarginTop);
    DbgPrintf(1, "AP.HWImageProcParam.CropDeskewMarginLeft   = %i", h.CropDeskewMarginLeft);
    DbgPrintf(1, "AP.HWImageProcParam.Rotate                 = %i", h.Rotate);
    DbgPrintf(1, "AP.HWImageProcParam.ImageWidthResize       = %i", h.ImageWidthResize);
    DbgPrintf(1, "AP.HWImageProcParam.ImageHeightResize      = %i", h.ImageHeightResize);
    DbgPrintf(1, "AP.HWImageProcParam.CropBgPaddingR         = %i", h.CropBgPaddingR);
    DbgPrintf(1, "AP.HWImageProcParam.CropBgPaddingG         = %i", h.CropBgPaddingG);
    DbgPrintf(1, "AP.HWImageProcParam.CropBgPaddingB         = %i", h.CropBgPaddingB);
    DbgPrintf(1, "AP.HWImageProcParam.EraseVerticalLine      = %i", h.EraseVerticalLine);
    DbgPrintf(1, "AP.HWImageProcParam.Descreen               = %i", h.Descreen);
}

// Crop margins and padding colours do not count as a request: a record whose one nonzero setting
// is CropDeskewMarginTop = 5 still turns processing off. A new switch field must be added here, or
// setting it alone will not turn processing on.
bool HWProcessRequested(const HWIMAGEPROCPARAMETER_VER200& h)
{
    return h.AutoColor || h.BlurLevel || h.SharpenLevel || h.RemoveBG || h.BlankDetect || h.Hori_MagSwitch ||
           h.Ver_MagSwitch || h.WatermarkSwitch || h.ImageMode || h.AutoOrientation || h.CropDeskew || h.Rotate ||
           h.ImageWidthResize || h.ImageHeightResize || h.EraseVerticalLine || h.Descreen;
}

// Each field tested here is also tested in HWProcessRequested, so a record that may deform the
// image also counts as requested. A true result makes StartScanSteps treat the page length as open
// even when the scan parameter asks for a fixed one.
bool HWProcessMayDeform(const HWIMAGEPROCPARAMETER_VER200& h)
{
    return h.AutoColor || h.AutoOrientation || h.CropDeskew || h.Rotate || h.ImageWidthResize ||
           h.ImageHeightResize;
}

long SetParameterSteps(CScannerManagerScannerItem* pItem, const void* pParameter)
{
    if (!pParameter) return -MOKU_PARAMETER_CHECK_ERROR;
    CScanner* pScanner = pItem->pScanner;
    const bool blJob = pItem->blScanning != 0;
    // Between jobs the call stores a new parameter and fails without the lock. During a job it
    // goes on whether or not the lock is held, because it just reads and compares.
    DeviceLock lock(pItem, !blJob);
    if (!blJob && !lock.Held()) return RecordIoFailure(pItem);

    DbgPrintf(1, "======= User set parameter version = %i =======", RecordVersion(pParameter));
    // Dumped before the version check, so a record that is refused for its version still appears
    // in the log.
    DumpCallerRecord(pParameter, sizeof(SCANPARAMETER_VER200));
    SCANPARAMETER_UNION parameter;
    if (!TransToUnionScanParameter(&parameter, pParameter)) return -MOKU_PARAMETER_CHECK_ERROR;
    // The replacement must come before the comparison below. The stored parameter already holds
    // the replaced mode, so a caller that repeats the same request during a job would otherwise be
    // reported as sending a different one. The top byte goes from 8 to 9, and both lie outside the
    // range 1 to 7 that StartScanSteps tests for an open page length.
    if (parameter.V200.ScanMode == kModeIRThenUV) {
        parameter.V200.ScanMode = kModeUVThenIR;
        DbgPrintf(1, " Set UV+IR as IR+UV !!");
    }
    LogScanParameter(parameter.V200);

    if (blJob) {
        SCANPARAMETER_UNION stored;
        pScanner->GetAPScanParameter(&stored);
        // The unions are compared byte for byte, so a difference in a field that the log does not
        // print counts too.
        if (std::memcmp(&stored, &parameter, sizeof parameter) == 0)
            DbgPrintf(1, "AP transfer same scan parameter, we bypass it");
        else
            DbgPrintf(1, "WARNING: AP transfer different scan parameter, we afread it will make error in the next steps.");
        // The running job keeps its stored parameter, and the caller gets success even when the
        // log holds the warning.
        return 0;
    }
    // Storing comes first because CheckScanParameter is given just the context and has to find the
    // parameter there. When it refuses, the new parameter has therefore already been stored. The
    // device lock is held until the check has returned.
    pScanner->SetAPScanParameter(&parameter);
    return CheckScanParameter(pItem) ? 0 : -MOKU_PARAMETER_CHECK_ERROR;
}

// Side 0 means both entries of APHWImageProcParm, 1 the entry at index 0 and 2 the entry at index
// 1. The call is refused where blHWProcessSet is zero, the same flag that decides whether
// StartJobSteps resets these settings.
long SetHWProcessSteps(CScannerManagerScannerItem* pItem, const void* pRecord, int side)
{
    if (side < 0 || side > 2 || !pItem->blHWProcessSet || !pRecord) return -MOKU_PARAMETER_CHECK_ERROR;
    DbgPrintf(1, "======= User set HW process parameter version = %i =======", RecordVersion(pRecord));
    DumpCallerRecord(pRecord, sizeof(HWIMAGEPROCPARAMETER_VER200));
    HWIMAGEPROCPARAMETER_UNION record;
    if (!TransToUnionHWImageProcParm(&record, pRecord)) return -MOKU_PARAMETER_CHECK_ERROR;
    LogHWProcessParameter(record.V200);

    CScanner* pScanner = pItem->pScanner;
    if (pItem->blScanning) {
        bool blDifferent = false;
        for (int nIndex = 0; nIndex < 2; ++nIndex) {
            // With side 2, index 0 is skipped because 2 != 1, and index 1 is compared because 2 ==
            // 2. Side 0 skips neither.
            if (side != 0 && side != nIndex + 1) continue;
            // Once a difference is found, the short-circuit keeps it and makes no further
            // comparison.
            blDifferent = blDifferent || std::memcmp(&pScanner->APHWImageProcParm[nIndex], &record, sizeof record) != 0;
        }
        if (blDifferent)
            DbgPrintf(1, "WARNING: AP transfer different HW image process parameter, we afread it will make error in the next steps.");
        else
            DbgPrintf(1, "AP transfer same HW image process parameter, we bypass it");
        return 0;
    }
    const bool blOn = HWProcessRequested(record.V200);
    DbgPrintf(1, blOn ? " Turn on HW image process" : " Turn off HW image process");
    pScanner->blHWProcessOn = blOn ? 1 : 0;
    pScanner->SetAPHWImageProcParm(&record, side);
    // The flag is raised here and not lowered: a call for one side that deforms nothing must not
    // hide what an earlier call set for the other side. StartJobSteps lowers it for the next job.
    if (HWProcessMayDeform(record.V200)) {
        DbgPrintf(1, " May cause image deformed");
        pScanner->blHWProcessMayDeform = 1;
    }
    return 0;
}

}  // namespace

// The template is local to this file; this function and the next are the plain entry points that
// scan_control.h offers to other code.
int TransToUnionScanParameter(SCANPARAMETER_UNION* pUnion, const void* pRecord)
{
    return CopyVersion200Record(pUnion, pRecord);
}

int TransToUnionHWImageProcParm(HWIMAGEPROCPARAMETER_UNION* pUnion, const void* pRecord)
{
    return CopyVersion200Record(pUnion, pRecord);
}

extern "C" long QVSetParameter(DWORD, void* pHDevice, void* parameter)
{
    // Logged before RunDeviceCall looks at the handle, so a call that never reaches the steps
    // still leaves its entry and its result in the log.
    DbgPrintf(1, "=> QVSetParameter -------> HDevice = %d", HandleValue(pHDevice));
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return SetParameterSteps(pItem, parameter);
    });
    DbgPrintf(1, "<= QVSetParameter ret=%d", static_cast<int>(lResult));
    return lResult;
}

extern "C" long QVSetHWProcess(DWORD, void* pHDevice, void* record, int side)
{
    DbgPrintf(1, "=> QVSetHWProcess -------> HDevice = %d", HandleValue(pHDevice));
    DbgPrintf(1, " Side=%d", side);
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return SetHWProcessSteps(pItem, record, side);
    });
    DbgPrintf(1, "<= QVSetHWProcess ret=%d", static_cast<int>(lResult));
    return lResult;
}
