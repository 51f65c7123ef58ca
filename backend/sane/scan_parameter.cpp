// The job's scan request (see scan_parameter.h).
//
// Lengths arrive as SANE fixed-point millimetres, are rounded to 1/1000 mm, and become
// pixels at the scan resolution R (pixels and lines) and at the ability record's
// BaseRes (the area fields), in integer arithmetic so that no floating-point error
// costs a pixel. A resolution below the scanner's minimum is scanned at the
// minimum; the page is brought down to the asked resolution after it arrives.
#include "backend/sane/scan_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "backend/backend_globals.h"
#include "backend/binding/library_binding.h"
#include "backend/options/option_caps.h"
#include "backend/options/scan_resolution.h"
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

bool LongPaperOn(const Qorvane_Scanner* s)
{
    return s->val[OPT_LONG_PAPER_SCAN].w && OptionActive(s->opt[OPT_LONG_PAPER_SCAN]);
}

// The automatic source picked the feeder or the flatbed after the area was chosen
// against both: an area beyond the picked source's maximum is cut to that maximum.
void FitAreaToResolvedSource(const Qorvane_Scanner* s, Area* a, bool longPaper)
{
    const bool feeder = s->source_mode != QV_NORMAL;
    const SourceMaxima mine = MaximaOfSource(*s, feeder ? QV_ADF : QV_NORMAL);
    const SourceMaxima other = MaximaOfSource(*s, feeder ? QV_NORMAL : QV_ADF);
    const long base = mine.unitRes;
    const long width = MicronsToPixels(a->brx, base) - MicronsToPixels(a->tlx, base);
    const long height = MicronsToPixels(a->bry, base) - MicronsToPixels(a->tly, base);
    // The maximum as the area range holds it.
    const auto cutTo = [base](uint32_t max) {
        return AreaMicrons(UnitsToFixedMm(max, static_cast<uint32_t>(base)));
    };
    if (mine.width < other.width && width > static_cast<long>(mine.width)) {
        DBG(3, "dwCurrentWidth = %u\n", static_cast<unsigned>(width));
        DBG(3, "dwCurrentHeight = %u\n", static_cast<unsigned>(height));
        DBG(3, feeder ? "dwCurrentWidth > s->newAbility.ADFMaxWidth\n"
                      : "dwCurrentWidth > s->newAbility.FlatbedMaxWidth\n");
        a->tlx = 0;
        a->brx = cutTo(mine.width);
    }
    const bool checkLength = mine.length < other.length || (!feeder && longPaper);
    if (checkLength && height > static_cast<long>(mine.length)) {
        DBG(3, feeder ? "dwCurrentHeight > s->newAbility.ADFMaxLength\n"
                      : "dwCurrentHeight > s->newAbility.FlatbedMaxLength\n");
        a->tly = 0;
        a->bry = cutTo(mine.length);
    }
}

// The area of the request at the scan resolution (pixels, lines) and in the ability
// record's unit (the rest), shared by both interfaces' records.
struct Geometry {
    long pixels = 0, lines = 0;
    long left = 0, top = 0, width = 0, length = 0;
};

// The whole units of `unit` dpi that a window of `count` pixels at `res` dpi spans. A
// count smaller than one unit still takes one: the driver asks the device for at
// least the caller's count over it, so the caller gets its pixels (or lines) whole.
long WindowUnits(long count, long unit, long res)
{
    if (count <= 0 || unit <= 0)
        return 0;
    return std::max(1L, count * unit / res);
}

const char* Plural(long count) { return count == 1 ? "" : "s"; }

// False, with the reason logged, when the area is empty.
bool ComputeGeometry(const Qorvane_Scanner* s, long res, int bound, Geometry* g)
{
    const SourceMaxima max = MaximaOfSource(*s, s->source_mode == QV_NORMAL ? QV_NORMAL : QV_ADF);
    const long unit = max.unitRes;
    Area a(s);
    const char* sourceName = s->val[OPT_SOURCE].s;
    if (unit > 0 && sourceName && std::strcmp(sourceName, "Automatic") == 0)
        FitAreaToResolvedSource(s, &a, LongPaperOn(s));

    const long x1 = MicronsToPixels(a.tlx, res);
    const long x2 = MicronsToPixels(a.brx, res);
    const long y1 = MicronsToPixels(a.tly, res);
    const long y2 = MicronsToPixels(a.bry, res);
    // An inverted area (top-left beyond bottom-right) is as empty as a zero one.
    g->pixels = x2 > x1 ? (x2 - x1) / bound * bound : 0;
    g->lines = y2 > y1 ? y2 - y1 : 0;
    g->width = WindowUnits(x2 - x1, unit, res);
    g->length = WindowUnits(g->lines, unit, res);
    g->left = MicronsToPixels(a.tlx, unit);
    g->top = MicronsToPixels(a.tly, unit);
    if (s->bCenterAlignment) {
        DBG(3, "center image turn on\n");
        g->left = static_cast<long>(std::labs(static_cast<long>(max.width) - g->width) * 0.5);
    }
    DBG(3, "c_mode = %d\n", s->c_mode);
    if (g->pixels != 0 && g->lines != 0 && g->width != 0 && g->length != 0)
        return true;
    // The front end only hears "Invalid argument": say which area was refused and why.
    if (g->pixels == 0 || g->lines == 0)
        DBG(1,
            "empty scan area: %ld pixel%s x %ld line%s at %ld dpi from tl-x %.2f, tl-y %.2f to "
            "br-x %.2f, br-y %.2f mm; an area must be at least %d pixel%s wide and 1 line high\n",
            g->pixels, Plural(g->pixels), g->lines, Plural(g->lines), res, a.tlx / 1000.0,
            a.tly / 1000.0, a.brx / 1000.0, a.bry / 1000.0, bound, Plural(bound));
    else
        DBG(1, "scan area of %ld pixel%s x %ld line%s at %ld dpi refused: the scanner gives no "
               "unit for the area's position and size\n",
            g->pixels, Plural(g->pixels), g->lines, Plural(g->lines), res);
    return false;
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

namespace {

template <class Ability>
int PixelBoundOf(const Ability& a, int mode)
{
    int bound = a.LineartPixelBound;
    if (mode == QV_GRAYSCALE)
        bound = a.GrayPixelBound;
    else if (mode == QV_TRUECOLOR)
        bound = a.ColorPixelBound;
    return bound > 0 ? bound : 1;
}

}  // namespace

int get_pixel_boundary(const Qorvane_Scanner* s)
{
    return g_bNewQvApi ? PixelBoundOf(s->newAbility, s->c_mode)
                       : PixelBoundOf(s->ability_ex, s->c_mode);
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
    DBG(3, "Max_Width = %u\n", feeder ? ab.ADFMaxWidth : ab.FlatbedMaxWidth);
    DBG(3, "Max_Length = %u\n", feeder ? ab.ADFMaxLength : ab.FlatbedMaxLength);

    const long res = RequestedResolution(*s, s->val[OPT_RESOLUTION].w);
    if (res <= 0 || res > 0xFFFF)
        return Fail(status);
    // Automatic may have left the feeder's range for the flatbed's: the front end only
    // hears "Invalid argument", so say which limit the resolution passed.
    const long highest = HighestResolutionOfSource(*s, source);
    if (res > highest) {
        DBG(1, "a scan at %ld dpi refused: the scanner scans at most %ld dpi over %s\n", res, highest,
            ScanMethodName(source));
        return Fail(status);
    }
    Geometry g;
    const bool area = ComputeGeometry(s, res, get_pixel_boundary(s), &g);
    p->Version = 200;
    p->Size = sizeof *p;
    p->BaseRes = ab.BaseRes;
    p->Left = static_cast<DWORD>(g.left);
    p->Top = static_cast<DWORD>(g.top);
    p->Width = static_cast<DWORD>(g.width);
    p->Length = static_cast<DWORD>(g.length);
    p->XRes = p->YRes = static_cast<WORD>(res);
    p->PixelNum = static_cast<DWORD>(g.pixels);
    p->LineNum = static_cast<DWORD>(g.lines);
    DBG(3, "scan_color_mode = %d\n", mode);
    if (!area)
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
    if (LongPaperOn(s))
        p->ExtParam0 |= kExtLongPaper;
    if (s->val[OPT_STOP_EJECT_AFTER_SCAN_LENGTH].w) {
        p->CtrlMode |= kCtrlPageByPage;
        p->ExtParam0 |= kExtStopEject;
    }
    LogScanParameter(*p);
    *status = SANE_STATUS_GOOD;
    return 1;
}

namespace {

constexpr BYTE kOlderModeLineart = 0;
constexpr BYTE kOlderModeGray = 2;
constexpr BYTE kOlderModeColour = 4;
constexpr WORD kOlderExtBase = 0x9000;
constexpr WORD kOlderExtPreview = 0x4000;
constexpr WORD kOlderExtUltrasonic = 0x18;
constexpr WORD kOlderExposure = 100;

// Overscan edges as the older interface numbers them.
void TuneOlderOverscan(const Qorvane_Scanner* s)
{
    if (!g_OlderApi.TuneScanLength)
        return;
    const auto tune = reinterpret_cast<TuneScanLengthCall>(g_OlderApi.TuneScanLength);
    // The tuning lengths are the optical resolution times 0: the edges stay where they are.
    if (s->bSupportVertOverScan) {
        tune(1, 0, 1);
        tune(1, 0, 0);
    }
    if (s->bSupportHorzOverScan) {
        tune(1, 0, 2);
        tune(1, 0, 3);
    }
}

void LogOlderScanParameter(const SCANPARAMETER& p)
{
    DBG(3, "Left = %u\n", p.Left);
    DBG(3, "Top = %u\n", p.Top);
    DBG(3, "Width = %u\n", p.Width);
    DBG(3, "Length = %u\n", p.Length);
    DBG(3, "PixelNum = %u\n", p.PixelNum);
    DBG(3, "LineNum = %u\n", p.LineNum);
    DBG(3, "ScanMode = %d\n", p.ScanMode);
    DBG(3, "ScanMethod = %d\n", p.ScanMethod);
    DBG(3, "BitsPerPixel = %d\n", p.BitsPerPixel);
    DBG(3, "ExtScanParam = 0x%X\n", p.ExtScanParam);
    DBG(3, "XRes = %d\n", p.XRes);
    DBG(3, "YRes = %d\n", p.YRes);
    DBG(3, "byTotalpages = %d\n", p.byTotalpages);
    DBG(3, "HiWordLength = %u\n", p.HiWordLength);
    DBG(3, "HiWordLineNum = %u\n", p.HiWordLineNum);
    DBG(3, "EnableBatchScan = %d\n", p.EnableBatchScan);
}

}  // namespace

int BuildScanParameter(Qorvane_Scanner* s, SCANPARAMETER* p, int mode, SANE_Status* status)
{
    DBG(3, "=>BuildScanParameter()\n");
    std::memset(p, 0, sizeof *p);
    const int source = s->source_mode;
    const long res = s->val[OPT_RESOLUTION].w;
    if (res <= 0 || res > 0xFFFF)
        return Fail(status);
    Geometry g;
    int bound = get_pixel_boundary(s);
    // A lineart row is whole bytes.
    if (mode == QV_THRESHOLDED)
        bound = std::lcm(bound, 8);
    if (!ComputeGeometry(s, res, bound, &g) || g.pixels > 0xFFFF || g.width > 0xFFFF ||
        g.left > 0xFFFF || g.top > 0xFFFF)
        return Fail(status);
    p->Left = static_cast<WORD>(g.left);
    p->Top = static_cast<WORD>(g.top);
    p->Width = static_cast<WORD>(g.width);
    p->Length = static_cast<WORD>(g.length & 0xFFFF);
    p->HiWordLength = static_cast<WORD>(static_cast<uint32_t>(g.length) >> 16);
    p->PixelNum = static_cast<WORD>(g.pixels);
    p->LineNum = static_cast<WORD>(g.lines & 0xFFFF);
    p->HiWordLineNum = static_cast<WORD>(static_cast<uint32_t>(g.lines) >> 16);
    p->XRes = p->YRes = static_cast<WORD>(res);
    DBG(3, "scan_color_mode = %d\n", mode);
    switch (mode) {
    case QV_THRESHOLDED: p->ScanMode = kOlderModeLineart; p->BitsPerPixel = 1; break;
    case QV_GRAYSCALE: p->ScanMode = kOlderModeGray; p->BitsPerPixel = 8; break;
    case QV_TRUECOLOR: p->ScanMode = kOlderModeColour; p->BitsPerPixel = 24; break;
    default:
        DBG(1, "Invalid mode. %d\n", mode);
        return Fail(status);
    }
    p->ScanMethod = static_cast<BYTE>(ScanMethodOf(source));
    DBG(3, "ScanMethod is %s\n", ScanMethodName(source));
    p->HTPatternNo = 1;
    p->Highlight = 255;
    p->ExtScanParam = kOlderExtBase;
    p->RExposure = p->GExposure = p->BExposure = kOlderExposure;
    p->EnableBatchScan = 1;
    const BYTE sides = source == QV_ADF_DUPLEX ? 2 : 1;
    if (s->val[OPT_PREVIEW].w) {
        DBG(3, "preview scan\n");
        p->ExtScanParam |= kOlderExtPreview;
        p->EnableBatchScan = 0;
        p->byTotalpages = sides;
    }
    const char* ultrasonic = s->val[OPT_ULTRASONIC].s;
    if (ultrasonic && std::strcmp(ultrasonic, "Enable") == 0) {
        DBG(3, "enable ultrasonic\n");
        p->ExtScanParam |= kOlderExtUltrasonic;
    }
    if (s->adv_setting.CacheMode.Mode == 0) {
        p->EnableBatchScan = 0;
        p->byTotalpages = sides;
    }
    TuneOlderOverscan(s);
    LogOlderScanParameter(*p);
    *status = SANE_STATUS_GOOD;
    DBG(3, "<=BuildScanParameter(), ret = %d\n", 1);
    return 1;
}
