#include "strip_exports.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "guarded_block.h"
#include "imagelib/services/result_codes.h"
#include "tests/pages/synth/fan_fold_stream.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/doc_info.h"
#include "veltro/form_and_book_exports.h"
#include "veltro/jpeg_crop_exports.h"
#include "veltro/lifecycle_exports.h"

namespace strips {

const Plan& WholePage()
{
    static const Plan whole{"WholePage", {0}};
    return whole;
}
const Shape kPageShape{"PageShape", 0, false};

void PrintTo(const Plan& p, std::ostream* os) { *os << p.name; }
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }
void PrintTo(const StripExport& e, std::ostream* os) { *os << e.name; }
std::ostream& operator<<(std::ostream& os, const Output& o)
{
    return os << o.width << " x " << o.lines << " (" << o.bytes.size() << " bytes)";
}

namespace {

// --- pages --------------------------------------------------------------------------

NIDATA FeederRecord(uint8_t mode, uint32_t width, uint32_t lines, uint16_t dpi)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanType = 1;
    in.ScanMode = mode;
    in.BitsPerPixel = mode == kModeGray ? 8 : 24;
    in.SamplePerPixel = mode == kModeGray ? 1 : 3;
    in.Pixel = width;
    in.Line = lines;
    in.XRes = in.YRes = dpi;
    in.CurPages = 1;
    in.BackgroundColor = 255;
    ni.OutImage.OutMode = mode;
    return ni;
}

// A textured sheet turned by 2 degrees on a dark backing at 100 dpi, its lowest corner
// near line 1,205: a page of 1,300 lines holds it whole. Colour pages carry three
// different channels.
Picture TurnedSheet(uint8_t mode, uint32_t lines = 1300)
{
    constexpr int kWidth = 400;
    Picture p{FeederRecord(mode, kWidth, lines, 100), {}};
    const int bytes = mode == kModeGray ? 1 : 3;
    p.px.assign(size_t(kWidth) * lines * size_t(bytes), 30);
    const double a = 2 * M_PI / 180, c = std::cos(a), s = std::sin(a);
    for (uint32_t y = 0; y < lines; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double dx = x - 200.0, dy = y - 650.0, u = dx * c + dy * s, v = -dx * s + dy * c;
            if (std::fabs(u) > 150 || std::fabs(v) > 550) continue;
            uint8_t* at = &p.px[(size_t(y) * kWidth + size_t(x)) * size_t(bytes)];
            for (int k = 0; k < bytes; ++k) at[k] = uint8_t(140 + (x * (7 + k) + y * (3 + 2 * k)) % 100);
        }
    return p;
}

// 48 inches of fan-fold paper 5 inches wide, 4-inch pages with 8 holes a margin, at 100 dpi.
constexpr float kFormPageInches = 4;
constexpr int64_t kFormHoles = 8;

Picture FanFoldForm()
{
    pelvox::synth::FanFoldRequest q;
    q.widthInches = 5;
    q.pages = 12;
    q.pageInches = kFormPageInches;
    const pelvox::synth::FanFoldStream s = pelvox::synth::MakeFanFoldStream(q);
    Picture p{FeederRecord(kModeGray, uint32_t(s.width), uint32_t(s.height), uint16_t(s.dpi)), s.gray};
    return p;
}

// --- strips -------------------------------------------------------------------------

struct Span {
    uint32_t first, lines;
};

std::vector<Span> Cut(uint32_t lines, const Plan& plan)
{
    std::vector<Span> spans;
    for (uint32_t y = 0, k = 0; y < lines; ++k) {
        const uint32_t h = plan.heights[k % plan.heights.size()];
        const uint32_t take = h == 0 ? lines - y : std::min(h, lines - y);
        spans.push_back({y, take});
        y += take;
    }
    return spans;
}

// The record of a strip of the page's rows first .. first + lines - 1, of the shape given.
NIDATA StripRecord(const Picture& p, Span span, const Shape& shape)
{
    NIDATA ni = p.ni;
    NIInImage& in = ni.InImage;
    in.Line = span.lines;
    in.Pixel = uint32_t(int64_t(in.Pixel) + shape.widen);
    if (shape.otherDepth) {
        const bool gray = in.ScanMode == kModeGray;
        in.ScanMode = gray ? kModeRGB : kModeGray;
        in.BitsPerPixel = gray ? 24 : 8;
        in.SamplePerPixel = gray ? 3 : 1;
    }
    return ni;
}

// The strip in a buffer of exactly its rows: the page's where it has the page's shape.
std::unique_ptr<GuardedBlock> LayStrip(const Picture& p, Span span, const NIDATA& strip)
{
    const uint64_t row = MinBytesPerLine(strip.InImage.Pixel, strip.InImage.BitsPerPixel);
    auto block = std::make_unique<GuardedBlock>(size_t(row * span.lines), uint8_t(0x5A));
    if (row == p.Row()) std::memcpy(block->data(), &p.px[size_t(span.first * row)], block->size());
    return block;
}

// --- what comes back ----------------------------------------------------------------

Output Copied(const void* at, uint32_t width, uint32_t lines, uint64_t bits)
{
    Output o{width, lines, {}};
    const auto* p = static_cast<const uint8_t*>(at);
    o.bytes.assign(p, p + size_t(MinBytesPerLine(width, bits) * lines));
    return o;
}

// The call, the hand-over's watcher told right before and right after it.
template <class Call>
int64_t Watched(const HandOver& h, StripCall which, Call call)
{
    if (h.around) h.around(which, true);
    const int64_t msg = call();
    if (h.around) h.around(which, false);
    return msg;
}

void Failed(Handed* h, int64_t msg, int64_t status, size_t strip)
{
    h->msg = msg, h->status = status, h->failedStrip = strip;
}

// The buffer the closing call wrote over, before the call and after.
void KeepStrip(Handed* h, const GuardedBlock& strip, const std::vector<uint8_t>& before)
{
    h->stripAfter.assign(strip.data(), strip.data() + strip.size());
    h->stripBefore = before;
}

std::vector<uint8_t> BytesOf(const GuardedBlock& b) { return {b.data(), b.data() + b.size()}; }

// --- the JPEG crops -----------------------------------------------------------------

enum class Crop { Plain, Ex, Cont, ContEx };

// The lines below the page a continuous crop reads on its output calls.
struct Below {
    const void* rows;
    int64_t lines;
};

int64_t CropCall(Crop kind, const void* src, void** des, NIDATA* ni, uint64_t* size, int64_t* status, int64_t* lines,
                 Below below = {nullptr, 0})
{
    DocInfo info{};
    switch (kind) {
    case Crop::Plain: return JpegCrop(src, des, ni, size, status, 0, lines);
    case Crop::Ex: return JpegCropEx(src, des, ni, &info, size, status, 0, lines);
    case Crop::Cont: return JpegCropCont(src, des, ni, size, status, 0, below.rows, 0, below.lines, lines);
    case Crop::ContEx:
        return JpegCropContEx(src, des, ni, &info, size, status, 0, below.rows, 0, below.lines, lines);
    }
    return SS_UNKNOWNFAIL;
}

// Strips with pSrc alone, the last one with pDes (and a continuous crop with the backing
// lines below the page); the rest of the page while the status says more of it follows.
template <Crop kind>
Handed HandToCrop(const HandOver& h)
{
    constexpr uint32_t kLinesBelow = 16;
    Handed out;
    const std::vector<Span> spans = Cut(h.page.ni.InImage.Line, h.plan);
    NIDATA ni = h.page.ni;
    uint64_t size = 0;
    int64_t status = 0, lines = 0;
    GuardedBlock belowRows{size_t(h.page.Row() * kLinesBelow), 30};
    const bool continuous = kind == Crop::Cont || kind == Crop::ContEx;
    const Below below{continuous ? belowRows.data() : nullptr, continuous ? kLinesBelow : 0};
    for (size_t i = 0; i < spans.size(); ++i) {
        const NIDATA strip = StripRecord(h.page, spans[i], i == 1 ? h.second : kPageShape);
        ni.InImage = strip.InImage;
        const std::unique_ptr<GuardedBlock> rows = LayStrip(h.page, spans[i], strip);
        if (i + 1 < spans.size()) {
            const int64_t msg = Watched(h, {i, false}, [&] {
                return CropCall(kind, rows->data(), nullptr, &ni, &size, &status, &lines);
            });
            if (msg == SS_SUCCESS) continue;
            Failed(&out, msg, status, i);
            break;
        }
        const GuardedBlock& over = h.closing == Closing::OverTheLinesBelow ? belowRows : *rows;
        const std::vector<uint8_t> before = BytesOf(over);
        void* const given = h.closing == Closing::NewBlock ? nullptr : over.data();
        void* des = given;
        int64_t msg = Watched(h, {i, true}, [&] {
            return CropCall(kind, rows->data(), &des, &ni, &size, &status, &lines, below);
        });
        out.status = status;
        out.degraded = msg == SS_SUCCESS && status == ERR_CROPBYCONTENTRANGE;
        out.desMoved = msg != SS_SUCCESS && des != given;
        if (h.closing != Closing::NewBlock) KeepStrip(&out, over, before);
        const uint64_t bits = h.page.ni.InImage.BitsPerPixel;
        if (msg == SS_SUCCESS) out.closing = Copied(des, ni.OutImage.ImageWidth, uint32_t(lines), bits);
        Output page{ni.OutImage.ImageWidth, 0, {}};
        while (msg == SS_SUCCESS) {
            const Output part = Copied(des, ni.OutImage.ImageWidth, uint32_t(lines), bits);
            page.lines += part.lines;
            page.bytes.insert(page.bytes.end(), part.bytes.begin(), part.bytes.end());
            if (des != over.data()) FreeMemory(des);
            if (status != ERR_MORESTRIPS) break;
            des = nullptr;
            msg = CropCall(kind, nullptr, &des, &ni, &size, &status, &lines, below);
        }
        if (msg == SS_SUCCESS) out.pages.push_back(std::move(page));
        else Failed(&out, msg, status, i);
    }
    CropCall(kind, nullptr, nullptr, &ni, &size, &status, &lines);
    return out;
}

// --- the continuous form ------------------------------------------------------------

int64_t FormCall(const void* src, void** des, NIDATA* ni, int64_t* doGet, int64_t* status, bool finished)
{
    return ContFormPaper(src, des, ni, doGet, status, finished ? 1 : 0, kFormPageInches, kFormHoles, 0, 0);
}

// Each strip, then calls without a strip for the pages it completed; the last strip ends
// the form, and calls without a strip take the pages left.
Handed HandToForm(const HandOver& h)
{
    Handed out;
    const std::vector<Span> spans = Cut(h.page.ni.InImage.Line, h.plan);
    NIDATA ni = h.page.ni;
    int64_t doGet = 0, status = 0;
    auto take = [&](void* des) { out.pages.push_back(Copied(des, ni.OutImage.ImageWidth, ni.OutImage.ImageHeight, 8)); };
    for (size_t i = 0; i < spans.size() && !out.msg; ++i) {
        const NIDATA strip = StripRecord(h.page, spans[i], i == 1 ? h.second : kPageShape);
        ni.InImage = strip.InImage;
        const std::unique_ptr<GuardedBlock> rows = LayStrip(h.page, spans[i], strip);
        const bool last = i + 1 == spans.size();
        const std::vector<uint8_t> before = BytesOf(*rows);
        const bool over = last && h.closing == Closing::OverTheStrip;
        void* des = over ? rows->data() : nullptr;
        void* const given = des;
        int64_t msg = Watched(h, {i, last}, [&] { return FormCall(rows->data(), &des, &ni, &doGet, &status, last); });
        out.desMoved = msg != SS_SUCCESS && des != given;
        if (over) KeepStrip(&out, *rows, before);
        if (msg != SS_SUCCESS) {
            Failed(&out, msg, status, i);
            break;
        }
        if (doGet) take(des), out.closing = out.pages.back();
        if (des != rows->data()) FreeMemory(des);
        for (int pending = 0; pending < 64; ++pending) {
            des = nullptr;
            msg = FormCall(nullptr, &des, &ni, &doGet, &status, last);
            if (msg != SS_SUCCESS) Failed(&out, msg, status, i);
            if (msg != SS_SUCCESS || !doGet) break;
            take(des);
            FreeMemory(des);
        }
    }
    FormCall(nullptr, nullptr, &ni, &doGet, &status, false);
    return out;
}

// --- the strip-wise crop ------------------------------------------------------------

// The side handed to DeskewCropCont ends a few lines above the sheet's lowest corner: the
// sheet comes out with a strip of the backing below the side.
Picture SheetPastTheSide()
{
    Picture p = TurnedSheet(kModeGray, 1200);
    p.ni.OutImage.AutoCrop = 0x11;  // crop, plain engine
    p.ni.OutImage.Rotate = 1;
    return p;
}

// The side and the backing below it (the next page's first lines) in the plan's strips,
// each analysed, then read with the lines below it that the analysis asks for (the next
// strip follows them). The read given none ends the page and hands the sheet out: the
// last strip's, or the last strip's read again when its first read took the page's last
// lines; the reads before it hand out nothing. The whole page is the side and every line
// after it in one strip.
Handed HandToStripCrop(const HandOver& h)
{
    Handed out;
    const Picture& p = h.page;
    const uint32_t tail = 400;  // backing below the page: the next page's first lines
    Picture page = p;
    page.ni.InImage.Line = p.ni.InImage.Line + tail;
    page.px.resize(size_t(page.Row() * page.ni.InImage.Line), 30);
    const uint32_t lines = page.ni.InImage.Line;
    for (uint32_t y = 0, k = 0; y < lines; ++k) {
        const uint32_t height = h.plan.heights[k % h.plan.heights.size()];
        const Span span{y, height == 0 ? lines - y : std::min(height, lines - y)};
        NIDATA ni = StripRecord(page, span, kPageShape);
        const std::unique_ptr<GuardedBlock> rows = LayStrip(page, span, ni);
        int64_t status = 0, wanted = 0;
        int64_t msg = Watched(h, {k, false},
                              [&] { return DeskewCropCont(rows->data(), nullptr, &ni, nullptr, &status, &wanted); });
        if (msg != SS_SUCCESS) {
            Failed(&out, msg, status, k);
            return out;
        }
        const uint32_t end = span.first + span.lines;
        const Span below{end, uint32_t(std::min<int64_t>(wanted, lines - end))};
        const std::unique_ptr<GuardedBlock> belowRows = LayStrip(page, below, StripRecord(page, below, kPageShape));
        // The page's next rows, even none of their lines, tell that it goes on.
        for (bool goesOn = end < lines;; goesOn = false) {
            const bool over = !goesOn && h.closing == Closing::OverTheStrip;
            const std::vector<uint8_t> before = over ? BytesOf(*rows) : std::vector<uint8_t>{};
            void* const given = over ? rows->data() : nullptr;
            void* des = given;
            const auto read = [&] {
                return GetDeskewCropContImage(rows->data(), &des, &ni, goesOn ? belowRows->data() : nullptr, &status,
                                              goesOn ? below.lines : 0);
            };
            msg = Watched(h, {k, !goesOn, goesOn}, read);
            if (over) KeepStrip(&out, *rows, before);
            if (msg != SS_SUCCESS) {
                out.desMoved = des != given;
                Failed(&out, msg, status, k);
                return out;
            }
            if (ni.OutImage.ImageHeight > 0) {
                out.status = status;
                out.closing = Copied(des, ni.OutImage.ImageWidth, ni.OutImage.ImageHeight, 8);
                out.pages.push_back(out.closing);
            }
            if (des != given) FreeMemory(des);
            if (!goesOn || end + below.lines < lines) break;
        }
        y = end + below.lines;
    }
    return out;
}

// Cropped and deskewed by the plain engine, or handed back as it came (block by block).
Picture GraySheetCropped()
{
    Picture p = TurnedSheet(kModeGray);
    p.ni.OutImage.AutoCrop = 0x11;
    p.ni.OutImage.Rotate = 1;
    return p;
}
Picture ColourSheetAsItCame() { return TurnedSheet(kModeRGB); }

}  // namespace

// DeskewCropCont's read takes the lines below its strip as the side's next rows (the
// next strip follows them), and hands the sheet out when the page ends.
const std::vector<StripExport>& StripExports()
{
    static const std::vector<StripExport> exports = {
        {"JpegCropGrayCropped", GraySheetCropped, HandToCrop<Crop::Plain>, 1, true, true, false, true, true},
        {"JpegCropColourAsItCame", ColourSheetAsItCame, HandToCrop<Crop::Plain>, 1, true, true, false, true, true},
        {"JpegCropExGrayCropped", GraySheetCropped, HandToCrop<Crop::Ex>, 1, true, true, false, true, true},
        {"JpegCropExColourAsItCame", ColourSheetAsItCame, HandToCrop<Crop::Ex>, 1, true, true, false, true, true},
        {"JpegCropContGrayCropped", GraySheetCropped, HandToCrop<Crop::Cont>, 1, true, true, true, true, true},
        {"JpegCropContColourAsItCame", ColourSheetAsItCame, HandToCrop<Crop::Cont>, 1, true, true, true, true, true},
        {"JpegCropContExGrayCropped", GraySheetCropped, HandToCrop<Crop::ContEx>, 1, true, true, true, true, true},
        {"JpegCropContExColourAsItCame", ColourSheetAsItCame, HandToCrop<Crop::ContEx>, 1, true, true, true, true, true},
        {"ContFormPaper", FanFoldForm, HandToForm, 12, true, false, false, true},
        {"DeskewCropCont", SheetPastTheSide, HandToStripCrop, 1, false, false, false, false, false, true},
    };
    return exports;
}

std::vector<StripExport> StripExportsWhere(bool StripExport::*property)
{
    std::vector<StripExport> chosen;
    for (const StripExport& e : StripExports())
        if (e.*property) chosen.push_back(e);
    return chosen;
}

const Picture& PageOf(const StripExport& e)
{
    static std::map<std::string, Picture> pages;
    auto it = pages.find(e.name);
    if (it == pages.end()) it = pages.emplace(e.name, e.page()).first;
    return it->second;
}

const Handed& WholePageAnswer(const StripExport& e)
{
    static std::map<std::string, Handed> answers;
    auto it = answers.find(e.name);
    if (it == answers.end())
        it = answers.emplace(e.name, e.hand({PageOf(e), WholePage(), Closing::NewBlock, kPageShape})).first;
    return it->second;
}

}  // namespace strips
