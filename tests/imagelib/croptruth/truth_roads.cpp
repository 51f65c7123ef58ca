/*
 * Drives the imaging library's crop exports over a drawn page and its mirror, and gathers verdicts
 * on what comes back. RunRoad opens a fresh library, then picks a road: it builds page records,
 * feeds raster rows or JFIF streams, whole or in strips, and turns the replies into Pieces. Those
 * are judged against the pixels the road really saw, and some roads are also held against a
 * reference crop of the same page. The library keeps state between calls, so the page numbers, the
 * order of calls and the reopening of the library between reference and tested crops all matter.
 */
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

// Indexed by the Road value, so the order must follow the enum. The assertion below catches a
// missing or extra name, but not two swapped ones.
const char* const kRoadNames[] = {"DeskewCrop",         "SwitchBackground",   "DeskewCropCont",
                                  "DeskewCropCont_strips", "JpegCrop",        "JpegCrop_jfif",
                                  "JpegCropCont",       "JpegCropCont_jfif",  "JpegCrop_strips",
                                  "JpegCropCont_strips", "Merge2Side",        "DeskewCrop_turned",
                                  "JpegCrop_jfif_strips", "JpegCropCont_jfif_strips", "JpegCrop_jfif_out"};
static_assert(sizeof kRoadNames / sizeof *kRoadNames == size_t(Road::kCount));

// Strips carry a second sheet's numbers because their whole-page reference crops have already used
// 1 and 2 in the same library session. Roads that reopen the library in between start again at 1
// and 2.
constexpr uint16_t kFrontPage = 1, kRearPage = 2, kFrontStrips = 3, kRearStrips = 4;

// Bytes in a row without padding, one byte a channel: 1700 px in colour make 5100.
size_t Stride(const TruthPage& p) { return size_t(p.width) * size_t(p.channels); }

// A duplex page of the job: odd CurPages the front, even the rear. The backing is
// measured, not named.
NIDATA Record(const TruthPage& p, Engine e, uint16_t curPages, int firstRow = 0, int endRow = -1)
{
    // A negative endRow means down to the page's bottom. For a strip the record's line count is
    // the strip's own: rows 400 to 1000 give 600 lines.
    const int end = endRow < 0 ? p.height : endRow;
    NIDATA ni = CropPageRecord({2, p.channels, uint32_t(p.width), uint32_t(end - firstRow), uint16_t(p.dpi), 255},
                               uint8_t(e));
    ni.InImage.CurPages = curPages;
    return ni;
}

// Takes the crop by value and moves its bytes out. A null info marks the piece as having no angle,
// which is not the same as an angle of 0.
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
    // Cuts at or outside the page's ends are dropped, so height 1000 with cuts 0, 400 and 1200
    // gives 0, 400, 1000. Nothing is sorted here: the rows ascend only if the case's cuts do.
    std::vector<int> rows{0};
    for (int c : spec.cuts)
        if (c > 0 && c < height) rows.push_back(c);
    rows.push_back(height);
    return rows;
}

// The page's dpi goes into the stream too; the depth is 8 bits for a gray page and 24 for a colour
// one.
std::vector<uint8_t> Jfif(const TruthPage& p)
{
    return EncodedTestStream(p.pixels, uint32_t(p.width), uint32_t(p.height), p.channels == 3 ? kModeRGB : kModeGray,
                             uint8_t(8 * p.channels), uint16_t(p.dpi));
}

// The page the JPEG crops see in a JFIF stream, decoded by the library.
std::vector<uint8_t> Decoded(const std::vector<uint8_t>& stream, const TruthPage& p)
{
    // The record starts out zeroed apart from the scan mode; the decoder fills in the size it
    // found. A failed call or a size other than the page's gives an empty vector, which callers
    // take as "not decoded".
    NIDATA ni{};
    ni.InImage.ScanMode = uint8_t((p.channels == 3 ? kModeRGB : kModeGray) | kModeJpegFlag);
    void* rows = nullptr;
    uint64_t size = stream.size();
    int64_t status = 0;
    std::vector<uint8_t> pixels;
    if (JpegDecoder(stream.data(), &rows, &ni, &size, &status) == 0 && ni.InImage.Pixel == uint32_t(p.width) &&
        ni.InImage.Line == uint32_t(p.height)) {
        // The decoder's rows may be padded. They are walked by its own stride and copied without
        // the padding, so the result compares directly with a page's tight pixels. A stride of 0
        // is read as tight.
        const size_t stride = ni.InImage.BytesPerLine ? ni.InImage.BytesPerLine : Stride(p);
        for (int y = 0; y < p.height; ++y) {
            const auto* row = static_cast<const uint8_t*>(rows) + size_t(y) * stride;
            pixels.insert(pixels.end(), row, row + Stride(p));
        }
    }
    // Both calls below run whether or not the decoding worked, so a refused stream takes the same
    // way out as a good one.
    FreeMemory(rows);
    JpegDecoder(nullptr, nullptr, &ni, nullptr, &status);
    return pixels;
}

using PageExport = int64_t (*)(const void*, void**, NIDATA*, void*, int64_t*);

// DeskewCrop and SwitchBackground share this signature, so one wrapper serves both. The info's
// angle is passed on even when the call fails; the message and status tell the judge which it was.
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
    // The 0 passed below is the number of page rows left under the strip. The whole page is the
    // strip here, so there are none to read on into.
    NIDATA ni = Record(p, e, curPages);
    DocInfo info{};
    return PieceOf(CropContStrip(p.pixels.data(), ni, Stride(p), 0, &info), p.channels, 0, p.height, &info);
}

// A JPEG crop call with the page's source: raster rows, or a JFIF stream.
struct JpegSource {
    // Borrowed from a page or a stream, which must outlive the call.
    const uint8_t* data;
    uint64_t jfifSize;  // 0: raster
};

// One body for JpegCropEx and JpegCropContEx, so the two differ in the export alone. The
// continuous one gets an empty request, as no strip follows a whole page.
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

// A side's page cut at the case's rows, each strip as raster rows or as a JFIF stream of
// its own, and the page the JPEG crops see in it (the strips decoded, one below the other).
// JFIF strips are whole rows of 16-line blocks, as a scanner codes them, where the case
// draws so (the cuts rounded down to those), else of any height.
struct StripFeed {
    std::vector<int> rows;
    std::vector<std::vector<uint8_t>> streams;  // JFIF strips; empty for raster ones
    TruthPage seen;

    // Raster strips need no copy of their own: they point into the page, and `seen` stays the page
    // itself. For JFIF strips `seen` is rebuilt from the decoded strips, since coding changes the
    // pixels and the judge must compare with what the crop was given.
    StripFeed(const TruthPage& p, const CaseSpec& spec, bool jfif) : rows(StripRows(spec, p.height)), seen(p)
    {
        if (!jfif) return;
        // A cut at 100 moves up to 96, and one at 10 to 0. The page's height is left alone, so the
        // last strip may end in a partial block.
        if (spec.jfifBlockCuts)
            for (int& r : rows)
                if (r != p.height) r -= r % 16;
        // Rounding can make neighbours equal: cuts 100 and 110 both become 96, and one at 10 meets
        // the leading 0. Without this a strip of no rows would go to the encoder.
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        seen.pixels.clear();
        for (size_t k = 0; k + 1 < rows.size(); ++k) {
            // A copy of the page, so that dpi and channels carry over to the strip; its height and
            // pixels are then replaced together, as the encoder reads one by the other.
            TruthPage strip = p;
            strip.height = rows[k + 1] - rows[k];
            strip.pixels.assign(p.pixels.begin() + long(size_t(rows[k]) * Stride(p)),
                                p.pixels.begin() + long(size_t(rows[k + 1]) * Stride(p)));
            streams.push_back(Jfif(strip));
            const std::vector<uint8_t> decoded = Decoded(streams.back(), strip);
            seen.pixels.insert(seen.pixels.end(), decoded.begin(), decoded.end());
        }
        if (seen.pixels.size() != p.pixels.size()) seen.pixels = p.pixels;  // a strip the codec refused: judged as raster
    }
    size_t Strips() const { return rows.size() - 1; }
    int Lines(size_t k) const { return rows[k + 1] - rows[k]; }
    // `p` must be the page the feed was built from: raster strips point into it, while JFIF strips
    // point into the feed's own streams. Either must stay alive while the source is in use.
    JpegSource Source(const TruthPage& p, size_t k) const
    {
        if (!streams.empty()) return {streams[k].data(), streams[k].size()};
        return {p.pixels.data() + size_t(rows[k]) * Stride(p), 0};
    }
    bool Exact(const TruthPage& p) const { return streams.empty() || seen.pixels == p.pixels; }
};

// JpegCrop with the page in strips (calls with the strip alone, the last with the output
// asked), its output read part after part into one image.
Piece JpegCollected(const TruthPage& p, Engine e, uint16_t curPages, const StripFeed& feed)
{
    // One record serves all calls of the page, strips and output parts alike. Just the line count
    // and the JPEG flag are set anew for a strip, so whatever the library writes into it carries
    // over.
    NIDATA ni = Record(p, e, curPages);
    DocInfo info{};
    uint64_t size = 0;
    int64_t status = 0, lines = 0, msg = 0;
    Piece whole;
    whole.channels = p.channels, whole.firstRow = 0, whole.endRow = p.height, whole.hasAngle = true;
    // A failed strip ends the feeding, and its message becomes the piece's.
    for (size_t k = 0; k < feed.Strips() && msg == 0; ++k) {
        const JpegSource src = feed.Source(p, k);
        ni.InImage.Line = uint32_t(feed.Lines(k));
        if (src.jfifSize) ni.InImage.ScanMode = uint8_t(ni.InImage.ScanMode | kModeJpegFlag);
        const bool last = k + 1 == feed.Strips();
        void* out = nullptr;
        msg = JpegCropEx(src.data, last ? &out : nullptr, &ni, last ? &info : nullptr, &size, &status, src.jfifSize, &lines);
        // Entered after the last strip only. A pass appends one part, then asks for the next with
        // no input while the status says more strips remain. Parts of 300, 300 and 120 lines thus
        // make one image 720 lines high.
        for (int part = 0; last && msg == 0; ++part) {
            const size_t bytes = size_t(ni.OutImage.ImageWidth) * size_t(lines) * size_t(p.channels);
            if (out) whole.bytes.insert(whole.bytes.end(), static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + bytes);
            FreeMemory(out);
            out = nullptr;
            whole.height += int(lines);
            // The bound on parts ends the loop should the library go on reporting more strips
            // without end.
            if (status != ERR_MORESTRIPS || part > 4096) break;
            msg = JpegCropEx(nullptr, &out, &ni, &info, &size, &status, 0, &lines);
        }
        // Covers a buffer that came with a failed call, which the loop above leaves without
        // freeing; after a normal end the pointer is null.
        FreeMemory(out);
    }
    // After a failure the page was left half fed, so the road is called once more on the same
    // record with neither input nor output.
    if (msg != 0) JpegCropEx(nullptr, nullptr, &ni, nullptr, &size, &status, 0, &lines);
    whole.msg = msg, whole.status = status, whole.width = int(ni.OutImage.ImageWidth), whole.angle = info.SkewedAngle;
    return whole;
}

struct TwoSides {
    std::vector<Piece> front, rear;
};

// The pages of a side in the case's strips, front and rear strip by strip in turn, each
// by `strip` (the side's page, its CurPages, the strip's number).
TwoSides InStrips(const CasePages& c, size_t strips, const std::function<Piece(const TruthPage&, uint16_t, size_t)>& strip)
{
    TwoSides s;
    // Callers pass the front's strip count for both sides, so the rear must be cut alike. The
    // turns matter: the library meets the two sides mixed, as in a duplex feed, and must keep
    // their strips apart by CurPages.
    for (size_t k = 0; k < strips; ++k) {
        s.front.push_back(strip(c.front, kFrontStrips, k));
        s.rear.push_back(strip(c.rear, kRearStrips, k));
    }
    return s;
}

// The case's strip [first, end) of a side, from the row the side's last read left it
// (*next: the lines a read takes below its strip are the side's next rows, which the
// next strip follows). A piece the strips hand out is the sheet's whole, wherever it
// began: it is looked for from the page's top.
Piece CropContPiece(const TruthPage& p, Engine e, uint16_t curPages, int first, int end, int* next)
{
    // If strip 0 to 400 also took 20 lines below it, `*next` is 420 and the strip from 400 starts
    // at 420. Starting at 400 would feed 20 rows twice.
    first = std::max(first, *next);
    // The last read may have swallowed this strip whole. No call is made then: a blank-page piece
    // covering no rows stands in, which keeps one piece per strip, and `*next` stays as it is.
    if (first >= end) return PieceOf(Crop{0, ERR_BLANKPAGE, 0, 0, {}}, p.channels, end, end, nullptr);
    NIDATA ni = Record(p, e, curPages, first, end);
    DocInfo info{};
    int64_t taken = 0;
    Crop c = CropContStrip(p.pixels.data() + size_t(first) * Stride(p), ni, Stride(p), p.height - end, &info, &taken);
    *next = end + int(taken);
    // Worked out before the crop is moved from in the return below. A piece without an image keeps
    // its own rows, so that it is judged on that part of the page.
    const bool image = c.msg == 0 && c.width > 0 && c.height > 0;
    return PieceOf(std::move(c), p.channels, image ? 0 : first, *next, &info);
}

// Strip k of the feed, a page of JpegCropCont, with the feed's next strip as its request.
Piece JpegFeedPiece(const TruthPage& p, Engine e, uint16_t curPages, const StripFeed& feed, size_t k)
{
    NIDATA ni = Record(p, e, curPages, feed.rows[k], feed.rows[k + 1]);
    const JpegSource src = feed.Source(p, k);
    if (src.jfifSize) ni.InImage.ScanMode = uint8_t(ni.InImage.ScanMode | kModeJpegFlag);
    const bool next = k + 1 < feed.Strips();
    // The following strip is offered along with this one, with its line count. The last strip has
    // none to offer and passes null, 0 and 0.
    const JpegSource request = next ? feed.Source(p, k + 1) : JpegSource{nullptr, 0};
    DocInfo info{};
    void* out = nullptr;
    uint64_t size = 0;
    int64_t status = 0, lines = 0;
    const int64_t msg = JpegCropContEx(src.data, &out, &ni, &info, &size, &status, src.jfifSize, request.data,
                                       request.jfifSize, next ? feed.Lines(k + 1) : 0, &lines);
    // A piece the feed hands out is the sheet's whole, wherever it began.
    Crop c = Took(msg, status, ni, out, p.channels);
    const bool image = c.msg == 0 && c.width > 0 && c.height > 0;
    return PieceOf(std::move(c), p.channels, image ? 0 : feed.rows[k], feed.rows[k + 1], &info);
}

// `seen` holds the decoded pixels of a JFIF road; null means the road was given the page's own,
// and the comparison is then marked exact. The pieces are judged before they are moved into the
// outcome.
SideOutcome Judged(const TruthPage& page, std::vector<Piece> pieces, Engine e, const std::vector<uint8_t>* seen = nullptr)
{
    SideOutcome o;
    const bool exact = seen == nullptr;
    o.verdict = JudgePieces({&page, exact ? &page.pixels : seen, exact}, pieces, e);
    o.pieces = std::move(pieces);
    return o;
}

// Each side's pieces judged on the page the road saw, and held against the side's crop of
// that page whole.
void AddStacked(const StripFeed* feeds, TwoSides s, const Piece& wholeFront, const Piece& wholeRear, Engine e,
                RoadOutcome* out)
{
    // The feeds come front first, then rear. Their `seen` pages are what the reference crops were
    // made from, so a difference in stacking cannot come from the codec.
    const StripFeed &f = feeds[0], &r = feeds[1];
    const bool exact = f.streams.empty();
    SideOutcome fo = Judged(f.seen, std::move(s.front), e, exact ? nullptr : &f.seen.pixels);
    SideOutcome ro = Judged(r.seen, std::move(s.rear), e, exact ? nullptr : &r.seen.pixels);
    CompareStacked(f.seen, fo.pieces, wholeFront, &fo.verdict);
    CompareStacked(r.seen, ro.pieces, wholeRear, &ro.verdict);
    out->sides.emplace_back("front", std::move(fo));
    out->sides.emplace_back("rear", std::move(ro));
}

// A raster crop coded as the JFIF output is, and decoded.
Piece CodedAgain(Piece raster, const TruthPage& p)
{
    // A failed or blank crop goes through untouched, so its message and status still reach the
    // comparison.
    if (!raster.HasImage()) return raster;
    TruthPage shape = p;
    // Width, height and pixels must change together, since encoder and decoder take the layout
    // from them; dpi and channels stay the page's.
    shape.width = raster.width, shape.height = raster.height, shape.pixels = raster.bytes;
    raster.bytes = Decoded(Jfif(shape), shape);
    // A crop that does not survive the coding is marked as failed, rather than left with a size
    // and no bytes.
    if (raster.bytes.empty()) raster.msg = -1;
    return raster;
}

// JpegCrop asked for JFIF output, decoded.
Piece JpegCodedOut(const TruthPage& p, Engine e, uint16_t curPages)
{
    NIDATA ni = Record(p, e, curPages);
    // Set for gray and colour alike, so the same record works whichever kind of page the case
    // drew.
    ni.OutImage.Gray.Compression = ni.OutImage.Color.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = ni.OutImage.Color.JPEGQuality = 0x0A;
    DocInfo info{};
    void* out = nullptr;
    uint64_t size = 0;
    int64_t status = 0, lines = 0;
    const int64_t msg = JpegCropEx(p.pixels.data(), &out, &ni, &info, &size, &status, 0, &lines);
    Piece c;
    c.msg = msg, c.status = status, c.channels = p.channels, c.endRow = p.height, c.hasAngle = true, c.angle = info.SkewedAngle;
    if (msg == 0 && out) {
        // For coded output `size` is the stream's length in bytes. It cannot be worked out from
        // the image's size, as it is for raster parts.
        const std::vector<uint8_t> stream(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size);
        TruthPage shape = p;
        shape.width = int(ni.OutImage.ImageWidth), shape.height = int(ni.OutImage.ImageHeight);
        c.bytes = Decoded(stream, shape);
        // The size is set only once the stream has decoded. A call that succeeds with an
        // unreadable stream therefore leaves 0 by 0, which HasImage turns down.
        if (!c.bytes.empty()) c.width = shape.width, c.height = shape.height;
    }
    FreeMemory(out);
    return c;
}

}  // namespace

const char* RoadName(Road r) { return kRoadNames[int(r)]; }

// Matches the whole name, case included. An unknown one returns false and leaves `*r` as it was.
bool RoadNamed(const std::string& name, Road* r)
{
    for (int k = 0; k < int(Road::kCount); ++k)
        if (name == kRoadNames[k]) return *r = Road(k), true;
    return false;
}

CasePages::CasePages(uint64_t seed) : CasePages(DrawCase(seed)) {}
// The front is rendered from `spec` and the rear mirrored from `front`, so the members must be
// declared in that order: C++ initialises by declaration, not by this list.
CasePages::CasePages(const CaseSpec& s) : spec(s), front(RenderPage(spec)), rear(Mirrored(front)) {}

// The same coding and decoding the JFIF roads use, so a caller gets the pixels those roads are
// judged on.
std::vector<uint8_t> ThroughJfif(const TruthPage& page) { return Decoded(Jfif(page), page); }

// Terminates until the initialize status is no longer positive, so nested initialisations are
// undone too and no page state of an earlier road lives on. The debug level and folders are set
// before the library is initialised again.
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
    // Crops both sides before judging either, so the library sees front and rear one after the
    // other as a sheet of the job.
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
        // Decoded separately from the crop, to give the judge the pixels the crop worked on;
        // against the drawn page the codec's own changes would count as lost content.
        const std::vector<uint8_t> fSeen = Decoded(fs, front), rSeen = Decoded(rs, rear);
        const bool cont = road == Road::kJpegCropContJfif;
        Piece f = JpegWhole(cont, front, e, kFrontPage, {fs.data(), fs.size()});
        Piece r = JpegWhole(cont, rear, e, kRearPage, {rs.data(), rs.size()});
        out.sides.emplace_back("front", Judged(front, {f}, e, &fSeen));
        out.sides.emplace_back("rear", Judged(rear, {r}, e, &rSeen));
        break;
    }
    case Road::kCropContStrips:
    case Road::kJpegCropContStrips:
    case Road::kJpegCropContStripsJfif: {
        const bool jpeg = road != Road::kCropContStrips, jfif = road == Road::kJpegCropContStripsJfif;
        const StripFeed feeds[2] = {{front, c.spec, jfif}, {rear, c.spec, jfif}};
        // The whole page the strips make (decoded, for JFIF strips) as the job's first sheet.
        auto whole = [&](const TruthPage& p, uint16_t n) {
            // The reference is given as raster even for JFIF strips: their decoded rows are
            // already in `seen`, and coding them again would change them once more.
            return jpeg ? JpegWhole(true, p, e, n, {p.pixels.data(), 0}) : CropContWhole(p, e, n);
        };
        const Piece wf = whole(feeds[0].seen, kFrontPage), wr = whole(feeds[1].seen, kRearPage);
        // One read position a side. The strips come in turns, so a shared one would make the rear
        // skip rows the front had read.
        int next[2] = {0, 0};
        TwoSides s = InStrips(c, feeds[0].Strips(), [&](const TruthPage& p, uint16_t n, size_t k) {
            // Told apart by address. This holds because InStrips hands on the case's own pages by
            // reference; a copy would be taken for the rear.
            const int side = &p == &front ? 0 : 1;
            const StripFeed& feed = feeds[side];
            return jpeg ? JpegFeedPiece(p, e, n, feed, k)
                        : CropContPiece(p, e, n, feed.rows[k], feed.rows[k + 1], &next[side]);
        });
        AddStacked(feeds, std::move(s), wf, wr, e, &out);
        break;
    }
    case Road::kJpegCropStrips:
    case Road::kJpegCropStripsJfif: {
        const bool jfif = road == Road::kJpegCropStripsJfif;
        const StripFeed feeds[2] = {{front, c.spec, jfif}, {rear, c.spec, jfif}};
        const Piece wf = JpegWhole(false, feeds[0].seen, e, kFrontPage, {feeds[0].seen.pixels.data(), 0});
        const Piece wr = JpegWhole(false, feeds[1].seen, e, kRearPage, {feeds[1].seen.pixels.data(), 0});
        // The strips reuse page numbers 1 and 2, so the reference crops' state has to go first.
        // The feeds and reference pieces own their bytes and are not affected.
        OpenFreshLibrary(folder);
        AddStacked(feeds, {{JpegCollected(front, e, kFrontPage, feeds[0])}, {JpegCollected(rear, e, kRearPage, feeds[1])}},
                   wf, wr, e, &out);
        break;
    }
    case Road::kJpegCropJfifOut: {
        const Piece rf = CodedAgain(JpegWhole(false, front, e, kFrontPage, {front.pixels.data(), 0}), front);
        const Piece rr = CodedAgain(JpegWhole(false, rear, e, kRearPage, {rear.pixels.data(), 0}), rear);
        // Reopened so that the coded output is also made as a job's first sheet, under the same
        // conditions as the raster it is compared with.
        OpenFreshLibrary(folder);
        SideOutcome fo, ro;
        fo.pieces.push_back(JpegCodedOut(front, e, kFrontPage));
        ro.pieces.push_back(JpegCodedOut(rear, e, kRearPage));
        // The outcome's verdict comes from this comparison alone; the pieces are not judged
        // against the sheet on this road.
        CompareCoded(fo.pieces[0], rf, &fo.verdict);
        CompareCoded(ro.pieces[0], rr, &ro.verdict);
        out.sides.emplace_back("front", std::move(fo));
        out.sides.emplace_back("rear", std::move(ro));
        break;
    }
    case Road::kMerge2Side: {
        NIDATA ni = Record(front, e, kRearPage);
        // The seed's lowest bit picks the layout: seed 7 merges one above the other, seed 8 side
        // by side. The judge and the side's label below read the same bit, so the three must
        // change together.
        ni.OutImage.Merge2Side = c.spec.seed & 1 ? 0x81 : 0x01;
        void* merged = nullptr;
        int64_t status = 0;
        const int64_t msg = Merge2Side(front.pixels.data(), &merged, &ni, rear.pixels.data(), &status);
        // No angle is passed on, as the merge call has no info to report one in. The result is a
        // single piece standing for both sides.
        Piece m = PieceOf(Took(msg, status, ni, merged, front.channels), front.channels, 0, front.height, nullptr);
        SideOutcome o;
        o.verdict = JudgeMerged(front, rear, m, c.spec.seed & 1, e);
        o.pieces.push_back(std::move(m));
        out.sides.emplace_back(c.spec.seed & 1 ? "merged_vertical" : "merged", std::move(o));
        break;
    }
    // Uses the front alone, so the two sides of this outcome are its transposed and mirrored
    // forms. Each is judged as a page in its own right and then against the crop of the unturned
    // front.
    case Road::kTurned: {
        // The front, its transpose and its mirror, each as a job's first sheet.
        const Piece whole = PageCall(DeskewCrop, front, e, kFrontPage);
        for (Turn turn : {Turn::kTransposed, Turn::kMirrored}) {
            OpenFreshLibrary(folder);
            const TruthPage turned = turn == Turn::kTransposed ? Transposed(front) : Mirrored(front);
            SideOutcome o = Judged(turned, {PageCall(DeskewCrop, turned, e, kFrontPage)}, e);
            CompareTurned(turn, o.pieces[0], whole, e, front.dpi, &o.verdict);
            out.sides.emplace_back(turn == Turn::kTransposed ? "transposed" : "mirrored", std::move(o));
        }
        break;
    }
    // Not a road: it falls out of the switch and gives an outcome without sides.
    case Road::kCount: break;
    }
    return out;
}

}  // namespace croptruth
