#include "tests/imagelib/croptruth/truth_roads.h"

#include <cstring>
#include <functional>

#include "imagelib/services/allocator.h"
#include "imagelib/services/configuration.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/logger.h"
#include "tests/imagelib/exports/crop_page_record.h"
#include "tests/imagelib/exports/crop_road_calls.h"
#include "tests/imagelib/exports/jpeg_test_stream.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/jpeg_crop_exports.h"
#include "veltro/jpeg_exports.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/merge_two_sides_export.h"
#include "veltro/page_output_exports.h"

namespace croptruth {
namespace {

const char* const kRoadNames[] = {"DeskewCrop",         "SwitchBackground",   "DeskewCropCont",
                                  "DeskewCropCont_strips", "JpegCrop",        "JpegCrop_jfif",
                                  "JpegCropCont",       "JpegCropCont_jfif",  "JpegCrop_strips",
                                  "JpegCropCont_strips", "Merge2Side",        "DeskewCrop_transposed"};
static_assert(sizeof kRoadNames / sizeof *kRoadNames == size_t(Road::kCount));

constexpr uint16_t kFrontPage = 1, kRearPage = 2, kFrontStrips = 3, kRearStrips = 4;

size_t Stride(const TruthPage& p) { return size_t(p.width) * size_t(p.channels); }

// A duplex page of the job: odd CurPages the front, even the rear. The backing is
// measured, not named.
NIDATA Record(const TruthPage& p, Engine e, uint16_t curPages, int firstRow = 0, int endRow = -1)
{
    const int end = endRow < 0 ? p.height : endRow;
    NIDATA ni = CropPageRecord({2, p.channels, uint32_t(p.width), uint32_t(end - firstRow), uint16_t(p.dpi), 255},
                               uint8_t(e));
    ni.InImage.CurPages = curPages;
    return ni;
}

Piece PieceOf(Crop c, int channels, int firstRow, int endRow, const DocInfo* info)
{
    Piece p;
    p.msg = c.msg, p.status = c.status, p.width = c.width, p.height = c.height, p.channels = channels;
    p.bytes = std::move(c.bytes);
    p.firstRow = firstRow, p.endRow = endRow;
    p.hasAngle = info != nullptr;
    p.angle = info ? info->SkewedAngle : 0;
    return p;
}

// Row boundaries of the case's strips: 0, the cuts, the page's height.
std::vector<int> StripRows(const CaseSpec& spec, int height)
{
    std::vector<int> rows{0};
    for (int c : spec.cuts)
        if (c > 0 && c < height) rows.push_back(c);
    rows.push_back(height);
    return rows;
}

std::vector<uint8_t> Jfif(const TruthPage& p)
{
    return EncodedTestStream(p.pixels, uint32_t(p.width), uint32_t(p.height), p.channels == 3 ? kModeRGB : kModeGray,
                             uint8_t(8 * p.channels), uint16_t(p.dpi));
}

// The page the JPEG crops see in a JFIF stream, decoded by the library.
std::vector<uint8_t> Decoded(const std::vector<uint8_t>& stream, const TruthPage& p)
{
    NIDATA ni{};
    ni.InImage.ScanMode = uint8_t((p.channels == 3 ? kModeRGB : kModeGray) | kModeJpegFlag);
    void* rows = nullptr;
    uint64_t size = stream.size();
    int64_t status = 0;
    std::vector<uint8_t> pixels;
    if (JpegDecoder(stream.data(), &rows, &ni, &size, &status) == 0 && ni.InImage.Pixel == uint32_t(p.width) &&
        ni.InImage.Line == uint32_t(p.height)) {
        const size_t stride = ni.InImage.BytesPerLine ? ni.InImage.BytesPerLine : Stride(p);
        for (int y = 0; y < p.height; ++y) {
            const auto* row = static_cast<const uint8_t*>(rows) + size_t(y) * stride;
            pixels.insert(pixels.end(), row, row + Stride(p));
        }
    }
    FreeMemory(rows);
    JpegDecoder(nullptr, nullptr, &ni, nullptr, &status);
    return pixels;
}

using PageExport = int64_t (*)(const void*, void**, NIDATA*, void*, int64_t*);

Piece PageCall(PageExport call, const TruthPage& p, Engine e, uint16_t curPages)
{
    NIDATA ni = Record(p, e, curPages);
    DocInfo info{};
    void* out = nullptr;
    int64_t status = 0;
    const int64_t msg = call(p.pixels.data(), &out, &ni, &info, &status);
    return PieceOf(Took(msg, status, ni, out, p.channels), p.channels, 0, p.height, &info);
}

Piece CropContWhole(const TruthPage& p, Engine e, uint16_t curPages)
{
    NIDATA ni = Record(p, e, curPages);
    DocInfo info{};
    return PieceOf(CropContStrip(p.pixels.data(), ni, Stride(p), 0, &info), p.channels, 0, p.height, &info);
}

// A JPEG crop call with the page's source: raster rows, or a JFIF stream.
struct JpegSource {
    const uint8_t* data;
    uint64_t jfifSize;  // 0: raster
};

Piece JpegWhole(bool cont, const TruthPage& p, Engine e, uint16_t curPages, JpegSource src)
{
    NIDATA ni = Record(p, e, curPages);
    if (src.jfifSize) ni.InImage.ScanMode = uint8_t(ni.InImage.ScanMode | kModeJpegFlag);
    DocInfo info{};
    void* out = nullptr;
    uint64_t size = 0;
    int64_t status = 0, lines = 0;
    const int64_t msg = cont ? JpegCropContEx(src.data, &out, &ni, &info, &size, &status, src.jfifSize, nullptr, 0, 0, &lines)
                             : JpegCropEx(src.data, &out, &ni, &info, &size, &status, src.jfifSize, &lines);
    return PieceOf(Took(msg, status, ni, out, p.channels), p.channels, 0, p.height, &info);
}

// JpegCrop with the page in the case's strips (calls with the strip alone, the last with
// the output asked), its output read part after part into one image.
Piece JpegCollected(const TruthPage& p, Engine e, uint16_t curPages, const std::vector<int>& rows)
{
    NIDATA ni = Record(p, e, curPages);
    DocInfo info{};
    uint64_t size = 0;
    int64_t status = 0, lines = 0, msg = 0;
    Piece whole;
    whole.channels = p.channels, whole.firstRow = 0, whole.endRow = p.height, whole.hasAngle = true;
    for (size_t k = 0; k + 1 < rows.size() && msg == 0; ++k) {
        ni.InImage.Line = uint32_t(rows[k + 1] - rows[k]);
        const uint8_t* strip = p.pixels.data() + size_t(rows[k]) * Stride(p);
        const bool last = k + 2 == rows.size();
        void* out = nullptr;
        msg = JpegCropEx(strip, last ? &out : nullptr, &ni, last ? &info : nullptr, &size, &status, 0, &lines);
        for (int part = 0; last && msg == 0; ++part) {
            const size_t bytes = size_t(ni.OutImage.ImageWidth) * size_t(lines) * size_t(p.channels);
            if (out) whole.bytes.insert(whole.bytes.end(), static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + bytes);
            FreeMemory(out);
            out = nullptr;
            whole.height += int(lines);
            if (status != ERR_MORESTRIPS || part > 4096) break;
            msg = JpegCropEx(nullptr, &out, &ni, &info, &size, &status, 0, &lines);
        }
        FreeMemory(out);
    }
    if (msg != 0) JpegCropEx(nullptr, nullptr, &ni, nullptr, &size, &status, 0, &lines);
    whole.msg = msg, whole.status = status, whole.width = int(ni.OutImage.ImageWidth), whole.angle = info.SkewedAngle;
    return whole;
}

struct TwoSides {
    std::vector<Piece> front, rear;
};

// The pages of a side in the case's strips, front and rear strip by strip in turn, each
// by `strip` (the side's page, its CurPages, the strip's rows and the page's rows).
TwoSides InStrips(const CasePages& c, const std::function<Piece(const TruthPage&, uint16_t, int, int)>& strip)
{
    TwoSides s;
    const std::vector<int> rows = StripRows(c.spec, c.front.height);
    for (size_t k = 0; k + 1 < rows.size(); ++k) {
        s.front.push_back(strip(c.front, kFrontStrips, rows[k], rows[k + 1]));
        s.rear.push_back(strip(c.rear, kRearStrips, rows[k], rows[k + 1]));
    }
    return s;
}

Piece CropContPiece(const TruthPage& p, Engine e, uint16_t curPages, int first, int end)
{
    NIDATA ni = Record(p, e, curPages, first, end);
    DocInfo info{};
    return PieceOf(CropContStrip(p.pixels.data() + size_t(first) * Stride(p), ni, Stride(p), p.height - end, &info),
                   p.channels, first, end, &info);
}

// A strip of the feed with the feed's next strip (to `next`) as its request.
Piece JpegFeedPiece(const TruthPage& p, Engine e, uint16_t curPages, int first, int end, int next)
{
    NIDATA ni = Record(p, e, curPages, first, end);
    DocInfo info{};
    void* out = nullptr;
    uint64_t size = 0;
    int64_t status = 0, lines = 0;
    const uint8_t* rows = p.pixels.data() + size_t(first) * Stride(p);
    const int64_t requestLines = next - end;
    const int64_t msg = JpegCropContEx(rows, &out, &ni, &info, &size, &status, 0,
                                       requestLines > 0 ? rows + size_t(end - first) * Stride(p) : nullptr, 0,
                                       requestLines, &lines);
    return PieceOf(Took(msg, status, ni, out, p.channels), p.channels, first, end, &info);
}

SideOutcome Judged(const TruthPage& page, std::vector<Piece> pieces, Engine e, const std::vector<uint8_t>* seen = nullptr)
{
    SideOutcome o;
    const bool exact = seen == nullptr;
    o.verdict = JudgePieces({&page, exact ? &page.pixels : seen, exact}, pieces, e);
    o.pieces = std::move(pieces);
    return o;
}

// Each side's pieces judged, and held against the side's whole-page crop.
void AddStacked(const CasePages& c, TwoSides s, const Piece& wholeFront, const Piece& wholeRear, Engine e, RoadOutcome* out)
{
    SideOutcome fo = Judged(c.front, std::move(s.front), e), ro = Judged(c.rear, std::move(s.rear), e);
    CompareStacked(c.front, fo.pieces, wholeFront, &fo.verdict);
    CompareStacked(c.rear, ro.pieces, wholeRear, &ro.verdict);
    out->sides.emplace_back("front", std::move(fo));
    out->sides.emplace_back("rear", std::move(ro));
}

}  // namespace

const char* RoadName(Road r) { return kRoadNames[int(r)]; }

bool RoadNamed(const std::string& name, Road* r)
{
    for (int k = 0; k < int(Road::kCount); ++k)
        if (name == kRoadNames[k]) return *r = Road(k), true;
    return false;
}

CasePages::CasePages(uint64_t seed) : spec(DrawCase(seed)), front(RenderPage(spec)), rear(Mirrored(front)) {}

void OpenFreshLibrary(const std::string& folder)
{
    while (GetInitializeStatus() > 0) TerminateLib();
    SetDebugLevel(0);
    if (!folder.empty()) {
        SetDebugPath(folder.c_str());
        OverrideLibraryDirectory(folder.c_str());
    }
    InitializeLib(nullptr);
}

RoadOutcome RunRoad(Road road, Engine e, const CasePages& c, const std::string& folder)
{
    OpenFreshLibrary(folder);
    RoadOutcome out{road, e, {}};
    const TruthPage &front = c.front, &rear = c.rear;
    auto both = [&](const std::function<Piece(const TruthPage&, uint16_t)>& run) {
        Piece f = run(front, kFrontPage);
        Piece r = run(rear, kRearPage);
        out.sides.emplace_back("front", Judged(front, {f}, e));
        out.sides.emplace_back("rear", Judged(rear, {r}, e));
    };
    switch (road) {
    case Road::kDeskewCrop:
        both([&](const TruthPage& p, uint16_t n) { return PageCall(DeskewCrop, p, e, n); });
        break;
    case Road::kSwitchBackground:
        both([&](const TruthPage& p, uint16_t n) { return PageCall(SwitchBackground, p, e, n); });
        break;
    case Road::kCropCont: both([&](const TruthPage& p, uint16_t n) { return CropContWhole(p, e, n); }); break;
    case Road::kJpegCrop:
    case Road::kJpegCropCont:
        both([&](const TruthPage& p, uint16_t n) {
            return JpegWhole(road == Road::kJpegCropCont, p, e, n, {p.pixels.data(), 0});
        });
        break;
    case Road::kJpegCropJfif:
    case Road::kJpegCropContJfif: {
        const std::vector<uint8_t> fs = Jfif(front), rs = Jfif(rear);
        const std::vector<uint8_t> fSeen = Decoded(fs, front), rSeen = Decoded(rs, rear);
        const bool cont = road == Road::kJpegCropContJfif;
        Piece f = JpegWhole(cont, front, e, kFrontPage, {fs.data(), fs.size()});
        Piece r = JpegWhole(cont, rear, e, kRearPage, {rs.data(), rs.size()});
        out.sides.emplace_back("front", Judged(front, {f}, e, &fSeen));
        out.sides.emplace_back("rear", Judged(rear, {r}, e, &rSeen));
        break;
    }
    case Road::kCropContStrips:
    case Road::kJpegCropContStrips: {
        const bool jpeg = road == Road::kJpegCropContStrips;
        auto whole = [&](const TruthPage& p, uint16_t n) {
            return jpeg ? JpegWhole(true, p, e, n, {p.pixels.data(), 0}) : CropContWhole(p, e, n);
        };
        const Piece wf = whole(front, kFrontPage), wr = whole(rear, kRearPage);
        const std::vector<int> rows = StripRows(c.spec, front.height);
        TwoSides s = InStrips(c, [&](const TruthPage& p, uint16_t n, int first, int end) {
            if (!jpeg) return CropContPiece(p, e, n, first, end);
            const auto at = std::find(rows.begin(), rows.end(), end);
            return JpegFeedPiece(p, e, n, first, end, at + 1 < rows.end() ? *(at + 1) : end);
        });
        AddStacked(c, std::move(s), wf, wr, e, &out);
        break;
    }
    case Road::kJpegCropStrips: {
        const std::vector<int> rows = StripRows(c.spec, front.height);
        const Piece wf = JpegWhole(false, front, e, kFrontPage, {front.pixels.data(), 0});
        const Piece wr = JpegWhole(false, rear, e, kRearPage, {rear.pixels.data(), 0});
        OpenFreshLibrary(folder);
        AddStacked(c, {{JpegCollected(front, e, kFrontPage, rows)}, {JpegCollected(rear, e, kRearPage, rows)}}, wf, wr,
                   e, &out);
        break;
    }
    case Road::kMerge2Side: {
        NIDATA ni = Record(front, e, kRearPage);
        ni.OutImage.Merge2Side = c.spec.seed & 1 ? 0x81 : 0x01;
        void* merged = nullptr;
        int64_t status = 0;
        const int64_t msg = Merge2Side(front.pixels.data(), &merged, &ni, rear.pixels.data(), &status);
        Piece m = PieceOf(Took(msg, status, ni, merged, front.channels), front.channels, 0, front.height, nullptr);
        SideOutcome o;
        o.verdict = JudgeMerged(front, rear, m, e);
        o.pieces.push_back(std::move(m));
        out.sides.emplace_back(c.spec.seed & 1 ? "merged_vertical" : "merged", std::move(o));
        break;
    }
    case Road::kTransposed: {
        const Piece wf = PageCall(DeskewCrop, front, e, kFrontPage), wr = PageCall(DeskewCrop, rear, e, kRearPage);
        OpenFreshLibrary(folder);
        const TruthPage tf = Transposed(front), tr = Transposed(rear);
        SideOutcome fo = Judged(tf, {PageCall(DeskewCrop, tf, e, kFrontPage)}, e);
        SideOutcome ro = Judged(tr, {PageCall(DeskewCrop, tr, e, kRearPage)}, e);
        CompareTransposed(fo.pieces[0], wf, &fo.verdict);
        CompareTransposed(ro.pieces[0], wr, &ro.verdict);
        out.sides.emplace_back("front", std::move(fo));
        out.sides.emplace_back("rear", std::move(ro));
        break;
    }
    case Road::kCount: break;
    }
    return out;
}

}  // namespace croptruth
