// CheckScanParameter: the rules in the order the scanner's answers are judged (scan
// mode, method, highest and lowest resolution, equal resolutions, pixel boundary, line
// count, eject direction). The first rule that fails names the reason.
#include "driver/api/parameter_check.h"

#include "driver/api/job_context.h"
#include "driver/device/models/device_data_offsets.h"
#include "driver/device/models/inquiry_view.h"
#include "driver/device/models/scanner.h"
#include "driver/support/debug_log.h"

namespace {

// Judges a stored scan parameter against the scanner's inquiry data and model features.
// ScanParameterError gathers both sides into one CheckInput and passes it through four checks,
// each of which answers null or a reason text; the first text stops the chain. CheckScanMode hands
// the YCC, JPEG and IR/UV modes on to helpers, and CheckLayout gets its divisor from
// PixelBoundary. CheckScanParameter only turns the outcome into 1 or 0 and traces the text.
constexpr Device_Features kFeatureYccModes[] = {kFeatureYccModesE, kFeatureYccModesA, kFeatureYccModesB, kFeatureYccModesC,
                                                 kFeatureYccModesD};
// The one line count with the top bit set that CheckLayout accepts for scan method 4.
constexpr DWORD kOpenPageLength = 0xFFFFFFFF;

// p is the V200 member of the same union that pParameter points to; the whole union is kept
// because GetPixelBoundaryAPSide takes it. p and q are references to locals of ScanParameterError,
// so a CheckInput must not outlive that call.
struct CheckInput {
    CScannerManagerScannerItem* pItem;
    const SCANPARAMETER_UNION* pParameter;
    const SCANPARAMETER_VER200& p;
    const InquiryView& q;
    CScanner* pScanner;
};

bool GrayPossible(const InquiryView& q)
{
    // Any one of bits 3 to 5 is enough.
    return (q.Byte(kInquiryImageTypeLow) & 0x38) != 0;
}

bool ColorPossible(const InquiryView& q)
{
    return (q.Byte(kInquiryImageTypeMiddle) & 0x03) != 0 || Has(q, kInquiryColor);
}

// "needs gray" / "needs colour" of the IR and UV modes by their low byte.
const char* CheckKindOfChannel(const InquiryView& q, DWORD dwMode)
{
    // Drops the top byte, so 0x8000002 and 0xA000002 both become 2 and need gray. 0x8000007 and
    // 0x9000006 become 7 and 6, which match neither test and pass.
    const DWORD dwLow = dwMode & 0xFFFFFF;
    if (dwLow == 2 && !GrayPossible(q)) return "Not support Gray";
    if (dwLow == 4 && !ColorPossible(q)) return "Not support color";
    return nullptr;
}

const char* CheckYccMode(const CheckInput& in)
{
    // Either inquiry flag or any one of the five model features opens YCC as a whole; the
    // subsampling of the requested mode is still tested on its own below.
    bool blAllowed = Has(in.q, kInquiryLuminanceTransfer) || Has(in.q, kInquiryYcc420);
    for (Device_Features f : kFeatureYccModes) blAllowed = blAllowed || in.pScanner->GetFeature(f);
    if (!blAllowed) return "Not support YCC";
    if (in.p.ScanMode == 0x1000004 && !Has(in.q, kInquiryYcc422)) return "Not support YCC422";
    if (in.p.ScanMode == 0x2000004 && !Has(in.q, kInquiryYcc420)) return "Not support YCC420";
    if (in.p.Compression != 0) return "Not support YCC compression argument";
    return nullptr;
}

const char* CheckJpegMode(const CheckInput& in)
{
    if (in.pScanner->GetFeature(kFeatureJpegInsideDriver)) return "Not supported JPEG";
    if (!Has(in.q, kInquiryJpegTransfer)) return "Not support set 0 JPEG";
    if (in.p.ScanMode != 0x6000002) {
        if (!Has(in.q, kInquiryColorJpeg) && in.p.BitsPerPixel != 24) return "Not supported JPEG(Color mode)";
    } else if (!Has(in.q, kInquiryGrayJpeg) && in.p.BitsPerPixel != 8) {
        return "Not supported JPEG(Gray mode)";
    }
    // Accepts 0 to 4 and 129 to 132; 5 and 128, for instance, are refused.
    const WORD c = in.p.Compression;
    if (!(c <= 4 || (c >= 129 && c <= 132))) return "Not support Jpeg compression argument";
    return nullptr;
}

// The scan mode, by the whole word.
const char* CheckScanMode(const CheckInput& in)
{
    const InquiryView& q = in.q;
    const DWORD dwMode = in.p.ScanMode;
    const WORD wMethods = q.Word(kInquiryScanMethods);
    switch (dwMode) {
    case 0: return Has(q, kInquiryLineart) ? nullptr : "Not support Lineart (threshold control)";
    case 1: return Has(q, kInquiryHalftone) ? nullptr : "Not support Halftone";
    case 2: return GrayPossible(q) ? nullptr : "Not support Gray";
    case 3: return Has(q, kInquiryDynamicThreshold) ? nullptr : "Not support Lineart (Dynamic threshold)";
    case 4: return ColorPossible(q) ? nullptr : "Not support color";
    case 5: return Has(q, kInquiryErrorDiffusion) ? nullptr : "Not support Error Diffusion";
    case 6: return (wMethods & 0x1000) ? nullptr : "Not support IR";
    case 7: return (wMethods & 0x2000) ? nullptr : "Not support UV";
    case 0x1000004:
    case 0x2000004: return CheckYccMode(in);
    case 0x3000004:
    case 0x4000004:
    case 0x5000004:
    case 0x6000002: return CheckJpegMode(in);
    case 0x7000000:
    case 0x7000003: return Has(q, kInquiryJbigLineart) ? nullptr : "Not support JBIG Lineart";
    case 0x7000001: return Has(q, kInquiryJbigHalftone) ? nullptr : "Not support JBIG Halftone";
    case 0x7000005: return Has(q, kInquiryJbigDiffusion) ? nullptr : "Not support JBIG ErrorDiffusion";
    case 0x8000002:
    case 0x8000004:
        if (!(wMethods & 0x1000)) return "Not support with IR";
        return CheckKindOfChannel(q, dwMode);
    case 0x9000002:
    case 0x9000004:
        if (!(wMethods & 0x2000)) return "Not support with UV";
        return CheckKindOfChannel(q, dwMode);
    case 0x8000007:
    case 0x9000006:
    case 0xA000002:
    case 0xA000004:
        // Both bits are required, hence the comparison with the full mask: a device with only
        // 0x1000 set gives 0x1000 and is refused.
        if ((wMethods & 0x3000) != 0x3000) return "Not support with IR+UV";
        return CheckKindOfChannel(q, dwMode);
    default: return "Unknown scan mode";
    }
}

// The source, by the device-type word.
const char* CheckScanMethod(const CheckInput& in)
{
    // Indexed by ScanMethod. One common bit is enough, so a device-type word of 0x20 passes for
    // method 0 (0xA0) as well as method 1 (0x70).
    static const WORD kSourceBits[6] = {0xA0, 0x70, 0x08, 0x08, 0x04, 0x04};
    const WORD wMethod = in.p.ScanMethod;
    // The range test must come first, as it keeps the index inside the six entries.
    if (wMethod >= 6 || !(in.q.Word(kInquiryDeviceType) & kSourceBits[wMethod])) return "Device does not support this scan method";
    return nullptr;
}

const char* CheckResolutions(const CheckInput& in)
{
    const SCANPARAMETER_VER200& p = in.p;
    const InquiryView& q = in.q;
    // Only the Y limit depends on the source: method 0 uses the flatbed motor, the other methods
    // the ADF motor. X is held to the optical resolution in both cases.
    const WORD wMaxY = p.ScanMethod == 0 ? q.Word(kInquiryFlatbedMotorRes) : q.Word(kInquiryADFMotorRes);
    if (p.XRes > q.Word(kInquiryOpticalRes) || p.YRes > wMaxY) return "Resolution exceed device's Maxmum resolution";
    // The feature replaces the inquiry minimum altogether, whether that is higher or lower than
    // 75.
    const WORD wMin = in.pScanner->GetFeature(kFeatureMinimumRes75) ? 75 : q.Word(kInquiryMinimumRes);
    if (p.XRes < wMin || p.YRes < wMin) return "Resolution exceed device's Minimum resolution";
    // Reached only when both values are within range: 300 x 600 passes the limits of a 600 dpi
    // device, yet is refused here unless the device allows unequal resolutions.
    if (p.XRes != p.YRes && !Has(q, kInquiryXYResolutionsDiffer)) return "Device does not support X/Y resolution different";
    return nullptr;
}

// The pixel boundary the mode needs; 0 and 1 mean no test. A model that aligns the
// pixel count itself needs only its own application-side boundary.
DWORD PixelBoundary(const CheckInput& in)
{
    const SCANPARAMETER_VER200& p = in.p;
    const bool bl4Bit = p.BitsPerPixel == 4;
    // Comes before the switch, so for such a model the inquiry boundaries are not consulted in any
    // mode.
    if (in.pScanner->GetFeature(kFeatureAlignPixels)) return CScanner::GetPixelBoundaryAPSide(in.pItem, in.pParameter);
    switch (p.ScanMode) {
    case 0:
    case 3: return in.q.Byte(kInquiryLineartPixelBound);
    case 1: return in.q.Byte(kInquiryHalftonePixelBound);
    case 2:
    case 6:
    // Gray, IR and UV share these bytes; 4-bit pixels have a boundary byte of their own.
    case 7: return in.q.Byte(bl4Bit ? 75 : 71);
    case 0x6000002: return in.q.Byte(kInquiryGrayPixelBound);
    case 4:
    case 0x3000004:
    case 0x4000004:
    case 0x5000004: return in.q.Byte(kInquiryColorPixelBound);
    case 5: return in.q.Byte(kInquiryDiffusionPixelBound);
    // The YCC, JBIG and combined IR/UV modes end here and so get no pixel test.
    default: return 0;
    }
}

const char* CheckLayout(const CheckInput& in)
{
    const SCANPARAMETER_VER200& p = in.p;
    // A boundary of 0 in the inquiry data puts no condition on the pixel count.
    const DWORD dwBoundary = PixelBoundary(in);
    // The first condition also keeps 0 out of the modulo. With a boundary of 8, 2552 pixels pass
    // (319 x 8), while 2550 leave a remainder of 6 and are refused.
    if (dwBoundary > 1 && p.PixelNum % dwBoundary != 0) return "Pixel boundary is error";
    // For method 4, 0x7FFFFFFF is the largest ordinary count; 0x80000000 is refused. Other methods
    // have no limit here.
    if (p.ScanMethod == 4 && (p.LineNum & 0x80000000u) && p.LineNum != kOpenPageLength) return "Line count is too large";
    const DWORD dwDirection = p.ExtParam0 & 7;
    // Direction 0 asks for nothing. Directions 1 to 7 map to bits 0 to 6, so direction 3 tests bit
    // 2.
    if (dwDirection != 0 && !in.q.Bit(kInquiryEjectDirections, static_cast<int>(dwDirection - 1))) return "FW not support this direction of paper eject";
    return nullptr;
}

}  // namespace

// The context must already have its model object, which is used without a test. The texts returned
// are string literals, so they stay valid after the call.
const char* ScanParameterError(CScannerManagerScannerItem* pItem)
{
    CScanner* pScanner = pItem->pScanner;
    SCANPARAMETER_UNION parameter;
    pScanner->GetAPScanParameter(&parameter);
    const InquiryView inquiry(pScanner->InquiryBytes(), pScanner->InquiryLength());
    const CheckInput in{pItem, &parameter, parameter.V200, inquiry, pScanner};
    const char* szError = CheckScanMode(in);
    if (!szError) szError = CheckScanMethod(in);
    if (!szError) szError = CheckResolutions(in);
    if (!szError) szError = CheckLayout(in);
    return szError;
}

int CheckScanParameter(CScannerManagerScannerItem* pItem)
{
    const char* szError = ScanParameterError(pItem);
    if (!szError) return 1;
    DbgPrintf(1, "Check Scan Parameter error = %s", szError);
    return 0;
}
