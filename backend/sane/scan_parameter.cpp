// The job's scan request (see scan_parameter.h).
//
// Lengths arrive as SANE fixed-point millimetres, are rounded to 1/1000 mm, and become
// pixels at the scan resolution R (pixels and lines) and at the ability record's
// BaseRes (the area fields), in integer arithmetic so that no floating-point error
// costs a pixel. A resolution below the scanner's minimum is scanned at the
// minimum; the page is brought down to the asked resolution after it arrives.
#include "backend/sane/scan_parameter.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "backend/backend_globals.h"
#include "backend/options/source_maxima.h"
#include "backend/sanei/sanei_debug.h"

namespace {

constexpr uint32_t kImageTypeJpeg = 0x1000 | 0x10000;
constexpr uint32_t kScanModeGray = 2;
constexpr uint32_t kScanModeColour = 4;
constexpr uint32_t kScanModeJpegGray = 0x6000002;
constexpr uint32_t kScanModeJpegColour = 0x5000004;
constexpr uint16_t kCompressionJpeg = 0x84;
constexpr uint16_t kCtrlPageByPage = 0x0001;
constexpr uint16_t kCtrlFixedLength = 0x0002;
constexpr uint32_t kExtEjectOpposite = 0x0001;
constexpr uint32_t kExtUltrasonic = 0x0028;
constexpr uint32_t kExtLongPaper = 0x0400;
constexpr uint32_t kExtStopEject = 0x8000;
constexpr uint32_t kMaxCacheMiB = 4095;

constexpr long kMicronsPerInch = 25400;

bool IsFeeder(int source)
{
    return source == QV_ADF || source == QV_ADF_REAR || source == QV_ADF_DUPLEX;
}

struct Area {
    long tlx, tly, brx, bry;  // micrometres

    explicit Area(const Qorvane_Scanner* s)
        : tlx(AreaMicrons(s->val[OPT_TL_X].w)), tly(AreaMicrons(s->val[OPT_TL_Y].w)),
          brx(AreaMicrons(s->val[OPT_BR_X].w)), bry(AreaMicrons(s->val[OPT_BR_Y].w))
    {
    }
};

// The automatic source picked the feeder or the flatbed after the area was chosen
// against both: an area beyond the picked source's maximum is cut to that maximum.
void FitAreaToResolvedSource(const Qorvane_Scanner* s, Area* a, bool longPaper)
{
    const DEVICEABILITY_VER200& ab = s->newAbility;
    const long base = ab.BaseRes;
    const long width = MicronsToPixels(a->brx, base) - MicronsToPixels(a->tlx, base);
    const long height = MicronsToPixels(a->bry, base) - MicronsToPixels(a->tly, base);
    const bool feeder = s->source_mode != QV_NORMAL;
    const uint32_t maxW = feeder ? ab.ADFMaxWidth : ab.FlatbedMaxWidth;
    const uint32_t maxL = feeder ? ab.ADFMaxLength : ab.FlatbedMaxLength;
    const uint32_t otherW = feeder ? ab.FlatbedMaxWidth : ab.ADFMaxWidth;
    const uint32_t otherL = feeder ? ab.FlatbedMaxLength : ab.ADFMaxLength;
    // The maximum as the area range holds it.
    const auto cutTo = [base](uint32_t max) {
        return AreaMicrons(UnitsToFixedMm(max, static_cast<uint32_t>(base)));
    };
    if (maxW < otherW && width > static_cast<long>(maxW)) {
        DBG(3, "dwCurrentWidth = %u\n", static_cast<unsigned>(width));
        DBG(3, "dwCurrentHeight = %u\n", static_cast<unsigned>(height));
        DBG(3, feeder ? "dwCurrentWidth > s->newAbility.ADFMaxWidth\n"
                      : "dwCurrentWidth > s->newAbility.FlatbedMaxWidth\n");
        a->tlx = 0;
        a->brx = cutTo(maxW);
    }
    const bool checkLength = maxL < otherL || (!feeder && longPaper);
    if (checkLength && height > static_cast<long>(maxL)) {
        DBG(3, feeder ? "dwCurrentHeight > s->newAbility.ADFMaxLength\n"
                      : "dwCurrentHeight > s->newAbility.FlatbedMaxLength\n");
        a->tly = 0;
        a->bry = cutTo(maxL);
    }
}

const char* ScanMethodName(int source)
{
    switch (source) {
    case QV_NORMAL: return "Flatbed";
    case QV_TRANSPARENT: return "Transparence";
    case QV_ADF: return "ADF Front";
    case QV_ADF_REAR: return "ADF Back";
    case QV_ADF_DUPLEX: return "ADF Duplex";
    default: return "Unknown";
    }
}

uint16_t ScanMethodOf(int source)
{
    switch (source) {
    case QV_ADF: return 1;
    case QV_TRANSPARENT: return 2;
    case QV_ADF_DUPLEX: return 4;
    case QV_ADF_REAR: return 5;
    default: return 0;
    }
}

void LogScanParameter(const SCANPARAMETER_VER200& p)
{
    DBG(3, "Version = %d\n", p.Version);
    DBG(3, "Size = %d\n", p.Size);
    DBG(3, "BaseRes = %d\n", p.BaseRes);
    DBG(3, "Left = %u\n", p.Left);
    DBG(3, "Top = %u\n", p.Top);
    DBG(3, "Width = %u\n", p.Width);
    DBG(3, "Length = %u\n", p.Length);
    DBG(3, "XRes = %d\n", p.XRes);
    DBG(3, "YRes = %d\n", p.YRes);
    DBG(3, "PixelNum = %u\n", p.PixelNum);
    DBG(3, "LineNum = %u\n", p.LineNum);
    DBG(3, "BytesPerLine = %u\n", p.BytesPerLine);
    DBG(3, "ScanMode = 0x%X\n", p.ScanMode);
    DBG(3, "ScanMethod = %d\n", p.ScanMethod);
    DBG(3, "Compression = 0x%X\n", p.Compression);
    DBG(3, "BitsPerPixel = %d\n", p.BitsPerPixel);
    DBG(3, "Highlight = %d\n", p.Highlight);
    DBG(3, "Threshold = %d\n", p.Threshold);
    DBG(3, "CtrlMode = 0x%X\n", p.CtrlMode);
    DBG(3, "CacheMode = %d\n", p.CacheMode);
    DBG(3, "CacheSize = %u\n", p.CacheSize);
    DBG(3, "ExtParam0 = 0x%X\n", p.ExtParam0);
    DBG(3, "ExtParam4 = 0x%X\n", p.ExtParam4);
}

int Fail(SANE_Status* status)
{
    *status = SANE_STATUS_INVAL;
    DBG(3, "<=BuildScanParameter(), ret = %d\n", 0);
    return 0;
}

}  // namespace

double FloatRound(int resolution, double value)
{
    return std::round(value * resolution) / resolution;
}

long AreaMicrons(SANE_Fixed value)
{
    return std::lround(FloatRound(1000, value / 65536.0) * 1000);
}

long MicronsToPixels(long microns, long res)
{
    if (microns <= 0 || res <= 0)
        return 0;
    return (2 * static_cast<int64_t>(microns) + 1) * res / (2 * kMicronsPerInch);
}

int get_pixel_boundary(const Qorvane_Scanner* s)
{
    const DEVICEABILITY_VER200& a = s->newAbility;
    int bound = a.LineartPixelBound;
    if (s->c_mode == QV_GRAYSCALE)
        bound = a.GrayPixelBound;
    else if (s->c_mode == QV_TRUECOLOR)
        bound = a.ColorPixelBound;
    return bound > 0 ? bound : 1;
}

int ScannerCanDoJpegScan(const Qorvane_Scanner* s)
{
    return g_bNewQvApi && (s->newAbility.ImageType & kImageTypeJpeg) == kImageTypeJpeg;
}

int BuildNewScanParameter(Qorvane_Scanner* s, SCANPARAMETER_VER200* p, int mode,
                          SANE_Status* status)
{
    DBG(3, "=>BuildNewScanParameter()\n");
    std::memset(p, 0, sizeof *p);
    const DEVICEABILITY_VER200& ab = s->newAbility;
    const int source = s->source_mode;
    const bool feeder = source != QV_NORMAL;
    const uint32_t maxWidth = feeder ? ab.ADFMaxWidth : ab.FlatbedMaxWidth;
    DBG(3, "Max_Width = %u\n", maxWidth);
    DBG(3, "Max_Length = %u\n", feeder ? ab.ADFMaxLength : ab.FlatbedMaxLength);

    const long res = s->val[OPT_RESOLUTION].w > ab.MinimumRes ? s->val[OPT_RESOLUTION].w
                                                                : ab.MinimumRes;
    const long base = ab.BaseRes;
    if (res <= 0 || res > 0xFFFF)
        return Fail(status);
    Area a(s);
    const bool longPaper = s->val[OPT_LONG_PAPER_SCAN].w &&
                           (s->opt[OPT_LONG_PAPER_SCAN].cap & SANE_CAP_SOFT_SELECT);
    const char* sourceName = s->val[OPT_SOURCE].s;
    if (base > 0 && sourceName && std::strcmp(sourceName, "Automatic") == 0)
        FitAreaToResolvedSource(s, &a, longPaper);

    const long x1 = MicronsToPixels(a.tlx, res);
    const long x2 = MicronsToPixels(a.brx, res);
    const long y1 = MicronsToPixels(a.tly, res);
    const long y2 = MicronsToPixels(a.bry, res);
    const int bound = get_pixel_boundary(s);
    // An inverted area (top-left beyond bottom-right) is as empty as a zero one.
    const long pixels = x2 > x1 ? (x2 - x1) / bound * bound : 0;
    const long lines = y2 > y1 ? y2 - y1 : 0;
    const long width = x2 > x1 ? (x2 - x1) * base / res : 0;
    const long length = lines * base / res;

    p->Version = 200;
    p->Size = sizeof *p;
    p->BaseRes = ab.BaseRes;
    p->Left = static_cast<DWORD>(MicronsToPixels(a.tlx, base));
    p->Top = static_cast<DWORD>(MicronsToPixels(a.tly, base));
    p->Width = static_cast<DWORD>(width);
    p->Length = static_cast<DWORD>(length);
    p->XRes = p->YRes = static_cast<WORD>(res);
    p->PixelNum = static_cast<DWORD>(pixels);
    p->LineNum = static_cast<DWORD>(lines);
    if (s->bCenterAlignment) {
        DBG(3, "center image turn on\n");
        p->Left = static_cast<DWORD>(std::labs(static_cast<long>(maxWidth) - width) * 0.5);
    }
    DBG(3, "c_mode = %d\n", s->c_mode);
    DBG(3, "scan_color_mode = %d\n", mode);
    if (pixels == 0 || lines == 0 || width == 0 || length == 0)
        return Fail(status);

    const bool jpeg = g_bNewApiSupportJpegScan != 0;
    if (mode == QV_THRESHOLDED || mode == QV_GRAYSCALE) {
        p->ScanMode = jpeg ? kScanModeJpegGray : kScanModeGray;
        p->BitsPerPixel = 8;
        p->BytesPerLine = p->PixelNum;
    } else if (mode == QV_TRUECOLOR) {
        p->ScanMode = jpeg ? kScanModeJpegColour : kScanModeColour;
        p->BitsPerPixel = 24;
        p->BytesPerLine = 3 * p->PixelNum;
    } else {
        DBG(1, "Invalid mode. %d\n", mode);
        return Fail(status);
    }
    p->Compression = jpeg ? kCompressionJpeg : 0;
    p->ScanMethod = ScanMethodOf(source);
    DBG(3, "ScanMethod is %s\n", ScanMethodName(source));
    p->Highlight = 255;
    p->Threshold = 128;

    if (s->val[OPT_PREVIEW].w) {
        DBG(3, "preview scan\n");
        p->CtrlMode |= kCtrlPageByPage;
    }
    const char* ultrasonic = s->val[OPT_ULTRASONIC].s;
    if (ultrasonic && std::strcmp(ultrasonic, "Enable") == 0) {
        DBG(3, "enable ultrasonic\n");
        p->ExtParam0 |= kExtUltrasonic;
    }
    p->CtrlMode |= kCtrlFixedLength;
    if (IsFeeder(source)) {
        // Page by page in every cache mode: the driver takes the next sheet only when the
        // front end starts its page, so a sheet nobody asked for stays in the feeder.
        p->CtrlMode |= kCtrlPageByPage;
        const Qorvane_AdvancedSetting& adv = s->adv_setting;
        if (adv.CacheMode.Mode == 1) {
            p->CacheMode = 1;
            p->CacheSize = adv.CacheMode.PageNumber;
        } else if (adv.CacheMode.Mode == 2 && adv.CacheMode.MemorySize <= kMaxCacheMiB) {
            p->CacheSize = adv.CacheMode.MemorySize << 20;
        }
    }
    if (s->val[OPT_EJECT_TO_OPPOSITE].w)
        p->ExtParam0 |= kExtEjectOpposite;
    if (longPaper)
        p->ExtParam0 |= kExtLongPaper;
    if (s->val[OPT_STOP_EJECT_AFTER_SCAN_LENGTH].w) {
        p->CtrlMode |= kCtrlPageByPage;
        p->ExtParam0 |= kExtStopEject;
    }
    LogScanParameter(*p);
    *status = SANE_STATUS_GOOD;
    return 1;
}
