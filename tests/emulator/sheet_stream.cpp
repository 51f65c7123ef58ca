// Sheet rendering for the window and side reads with marks.
#include "tests/emulator/sheet_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "tests/emulator/buffer_pool.h"
#include "tests/emulator/device_jpeg.h"
#include "tests/emulator/device_records.h"
#include "tests/emulator/render_cache.h"

namespace pelvox::emulator {
namespace {

// The zeros a read past a side's data is filled with, shared by every read as pieces of
// this size: small, since a program that runs each job in a child process writes it anew
// in every child.
constexpr size_t kFillerSize = 1u << 16;
constexpr uint16_t kEndOfPage = 0x8004, kEndOfFile = 0x8022, kMultifeed = 0x8005, kEndOfPageMultifeed = 0x8016;
constexpr size_t kNoMark = SIZE_MAX;
constexpr uint32_t kOpenLengthLines = 3300;  // 11 in at 300 dpi for a window of open length

SharedBytes Filler()
{
    static const SharedBytes filler = std::make_shared<const Bytes>(kFillerSize, 0);
    return filler;
}

void SortMarks(std::vector<Mark>& marks)
{
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.offset < b.offset; });
}

bool Matches(const Fault& f, int sheet, int side)
{
    return FaultLive(f) && (f.sheet == 0 || f.sheet == sheet) && (f.side < 0 || f.side == side);
}

uint32_t LinesFor(int64_t length, const ScanWindow& w)
{
    const uint32_t full = w.lines == 0xFFFFFFFFu ? kOpenLengthLines * w.yRes / 300 : w.lines;
    if (length < 0) return full;
    return static_cast<uint32_t>(std::min<uint64_t>((uint64_t)length * w.yRes / 300, full));
}

SideStream BuildSide(const pages::ContentChoice& content, int64_t length, int number, int side,
                     const StreamSetup& s, bool alwaysMark)
{
    const ScanWindow& w = s.window;
    const uint32_t fullLines = LinesFor(-1, w);
    uint32_t lines = LinesFor(length, w);
    bool tall = false, bplZero = false, truncate = false, corrupt = false, shortStream = false, grayStream = false;
    uint16_t endCode = kEndOfPage;
    Fault* endFault = nullptr;
    // Faults that shape the whole side are counted once per side they change.
    for (Fault& f : *s.faults) {
        if (!Matches(f, number, side)) continue;
        switch (f.action) {
        case FaultAction::kJpegTall: tall = tall || TakeFault(f); break;
        case FaultAction::kJpegBplZero: bplZero = bplZero || TakeFault(f); break;
        case FaultAction::kJpegTruncate: truncate = truncate || TakeFault(f); break;
        case FaultAction::kJpegCorrupt: corrupt = corrupt || TakeFault(f); break;
        case FaultAction::kJpegShort: shortStream = shortStream || TakeFault(f); break;
        case FaultAction::kJpegGray: grayStream = grayStream || TakeFault(f); break;
        case FaultAction::kEndMark:
            if ((f.ascq != 0x8026 || side == 0) && !endFault && TakeFault(f)) {
                endFault = &f;
                endCode = f.ascq;
            }
            break;
        default: break;
        }
    }
    if (w.Jpeg() && tall) lines = fullLines + 64;
    const uint32_t bpp = w.Jpeg() ? (w.variant == 4 ? 8 : 24) : w.BitsPerPixel();
    pages::Geometry g{w.pixels, lines, bpp, w.xRes};
    g.left = static_cast<uint32_t>((uint64_t)w.left * w.xRes / w.baseRes);
    g.top = static_cast<uint32_t>((uint64_t)w.top * w.yRes / w.baseRes);
    g.feederWidth = static_cast<uint32_t>((uint64_t)FeederWidth(*s.profile) * w.xRes / 300);
    const SharedBytes raster = RenderedSide(content, g, number, side);

    SideStream out;
    out.image.width = w.pixels;
    out.image.height = lines;
    out.image.bytesPerLine = g.BytesPerLine();
    out.image.scanMode = w.Jpeg() ? (bpp == 8 ? 0x10 : 0x80) : w.format;
    // A window of open length (all ones) is read until the device marks the end.
    bool mark = alwaysMark || lines < fullLines || endFault || w.lines == 0xFFFFFFFFu;
    if (w.Jpeg()) {
        JpegRequest r;
        r.raster = raster->data();
        r.width = w.pixels;
        r.height = lines;
        r.components = bpp == 8 ? 1 : 3;
        // The page values still report the whole page: the stream holds less than they say.
        if (shortStream) r.height = lines / 2;
        if (grayStream) r.components = 1;
        VariantSampling(w.variant, &r.hSampling, &r.vSampling);
        r.lumaTable = s.lumaTable;
        r.chromaTable = s.chromaTable;
        r.style = s.profile->jpeg == JpegStyle::kNone ? JpegStyle::kJfif : s.profile->jpeg;
        Bytes jpeg = EncodeDeviceJpeg(r);
        if (corrupt) {
            if (r.style == JpegStyle::kBare) std::fill(jpeg.begin() + jpeg.size() / 3, jpeg.begin() + 2 * jpeg.size() / 3, 0xFF);
            else for (size_t i = 2; i + 4 < jpeg.size(); ++i)
                if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) { jpeg[i + 4] = 3; break; }  // precision 3: no decoder takes it
        }
        if (truncate) jpeg.resize(jpeg.size() / 2);
        if (bplZero) out.image.bytesPerLine = 0;
        out.image.size = static_cast<uint32_t>(jpeg.size());
        out.end = jpeg.size();
        out.data = BufferPool::Share(std::move(jpeg));
        mark = true;
    } else {
        out.image.size = static_cast<uint32_t>(raster->size());
        out.end = raster->size();
        out.data = raster;
    }

    for (Fault& f : *s.faults) {
        if (!Matches(f, number, side)) continue;
        const bool readMark = f.action == FaultAction::kReadMark;
        const bool cutOff =
            (f.action == FaultAction::kDisconnect || f.action == FaultAction::kThrow) && f.site == FaultSite::kRead;
        if (!readMark && !cutOff) continue;
        Mark m;
        m.offset = static_cast<size_t>(std::clamp<int64_t>(f.offset, 0, static_cast<int64_t>(out.end)));
        m.sense.key = f.senseKey;
        m.sense.ascq = f.ascq;
        m.sense.responseCode = f.responseCode;
        m.cuts = cutOff || f.cutsData;
        m.endsSide = m.cuts;
        m.disconnect = cutOff && f.action == FaultAction::kDisconnect;
        m.raise = cutOff && f.action == FaultAction::kThrow;
        m.fault = &f;
        out.marks.push_back(m);
    }
    if (mark) {
        Mark m;
        m.offset = out.end;
        m.sense.ascq = endCode;
        m.sense.values = out.image;
        out.marks.push_back(m);
    }
    SortMarks(out.marks);
    return out;
}

Mark PieceEnd(size_t offset)
{
    Mark m;
    m.offset = offset;
    m.sense.ascq = kEndOfFile;
    m.endsSide = false;
    return m;
}

void AddEofMarks(SideStream& side, size_t piece)
{
    if (piece == 0) return;
    for (size_t at = piece; at < side.end; at += piece) side.marks.push_back(PieceEnd(at));
    SortMarks(side.marks);
}

// Where a run of a side's bytes lies in the interleaved stream.
struct Run {
    size_t side;    // offset within the side
    size_t stream;  // offset within the stream
    size_t length;
};

// The stream offset of side offset x; the side's end lies right after its last byte.
size_t StreamOffset(const std::vector<Run>& runs, size_t x)
{
    auto it = std::upper_bound(runs.begin(), runs.end(), x, [](size_t v, const Run& r) { return v < r.side + r.length; });
    if (it == runs.end()) return runs.empty() ? 0 : runs.back().stream + runs.back().length;
    return it->stream + (x - it->side);
}

// Both sides in one stream of units: front unit, rear unit, ... Each piece of the sheet
// (`piece` bytes a side, 0 = the whole side) is interleaved on its own and ends with its
// end-of-file mark; its short last unit comes as n front bytes then n rear bytes, in mode 3
// with the front padded to a whole unit. The sides' own marks move to where their bytes lie.
SideStream Interleave(const SideStream& f, const SideStream& r, size_t unit, size_t piece, uint8_t mode)
{
    unit = std::max<size_t>(unit, 1);
    const size_t length = std::max(f.end, r.end);
    const size_t pieceLength = piece ? piece : std::max<size_t>(length, 1);
    Bytes out = BufferPool::Take(f.end + r.end + unit * (length / pieceLength + 1));
    out.clear();
    SideStream s;
    std::vector<Run> frontRuns, rearRuns;
    auto append = [&out](const SideStream& side, size_t at, size_t n, std::vector<Run>& runs) {
        n = at < side.end ? std::min(n, side.end - at) : 0;
        runs.push_back({at, out.size(), n});
        out.insert(out.end(), side.data->begin() + at, side.data->begin() + at + n);
    };
    for (size_t start = 0; start < length; start += pieceLength) {
        const size_t stop = std::min(length, start + pieceLength);
        for (size_t at = start; at < stop; at += unit) {
            const size_t n = std::min(unit, stop - at);
            append(f, at, n, frontRuns);
            if (mode == 3 && n < unit) {
                s.fillers.emplace_back(out.size(), out.size() + unit - n);
                out.resize(out.size() + unit - n, 0);
            }
            append(r, at, n, rearRuns);
        }
        if (stop < length) s.marks.push_back(PieceEnd(out.size()));
    }
    s.end = out.size();
    s.data = BufferPool::Share(std::move(out));
    s.image = f.image;
    // Fault marks first: a warning at the stream's end comes before its end mark.
    const Mark* endMark = nullptr;
    for (const auto& [side, runs] : {std::pair{&f, &frontRuns}, std::pair{&r, &rearRuns}}) {
        for (const Mark& m : side->marks) {
            if (!m.fault) {
                if (m.endsSide && !endMark) endMark = &m;
                continue;
            }
            Mark c = m;
            c.offset = StreamOffset(*runs, m.offset);
            s.marks.push_back(c);
        }
    }
    if (endMark) {
        Mark m = *endMark;
        m.offset = s.end;
        m.sense.values = s.image;
        s.marks.push_back(m);
    }
    SortMarks(s.marks);
    return s;
}

// Whether reads of `length` from `from` on still bring a read of whole data: one that
// neither reaches a cut inside the side nor ends with filler.
bool LaterWholeRead(const SideStream& side, size_t from, size_t length)
{
    for (const Mark& m : side.marks) {
        if (!m.cuts || m.offset < from || m.offset >= side.end) continue;
        if (m.offset - from > length) return true;
        if (m.endsSide) return false;
        from = m.offset;
    }
    return side.end - from >= length;
}

// The mark the read of [pos, pos + k) raises, kNoMark for none.
size_t RaisedMark(const SideStream& side, size_t length, size_t k)
{
    const size_t stop = side.pos + k;
    size_t cut = kNoMark;
    for (size_t i = 0; i < side.marks.size() && cut == kNoMark; ++i)
        if (side.marks[i].cuts) cut = i;
    const bool cutHere = cut != kNoMark && side.marks[cut].offset <= stop;
    if (cutHere && side.marks[cut].offset < side.end) return cut;
    const bool whole = k == length;
    // The warnings this read carries: those it covers; every one left when it reaches the
    // end; and on a read of whole data, every one left when no later read is whole.
    const bool toEnd = stop >= side.end || (whole && !LaterWholeRead(side, stop, length));
    // A read with filler that ends the side carries no warning: the host would take it whole.
    if (!whole && cutHere) return cut;
    for (size_t i = 0; i < side.marks.size(); ++i) {
        const Mark& m = side.marks[i];
        if (m.cuts) continue;
        if (!toEnd && m.offset >= stop) break;
        return i;
    }
    return cutHere ? cut : kNoMark;
}

// The warnings left when a read with filler ends the side: a multifeed joins a plain end
// of page (which it turns into end of page with multifeed), the others wait for the release.
void SettleWarningsAtEnd(SideStream& side, Sense& end)
{
    for (const Mark& m : side.marks) {
        if (m.cuts) continue;
        if (m.sense.ascq == kMultifeed && end.ascq == kEndOfPage) {
            if (m.fault && !TakeFault(*m.fault)) continue;
            end.ascq = kEndOfPageMultifeed;
        } else {
            side.atRelease.push_back(m);
        }
    }
}

}  // namespace

void AppendFiller(InPipe::Message& m, size_t n)
{
    while (n > 0) {
        const size_t k = std::min(n, kFillerSize);
        m.push_back({Filler(), 0, k});
        n -= k;
    }
}

SheetStreams BuildSheet(const SheetDesign& sheet, int number, const StreamSetup& s)
{
    SheetStreams out;
    out.number = number;
    const bool duplex = s.window.Duplex();
    // The side switch of modes 6 and 7 needs an end mark on every side.
    const bool alwaysMark = duplex && (s.duplexMode == 6 || s.duplexMode == 7);
    const int64_t rearLength = sheet.rearLength >= 0 ? sheet.rearLength : sheet.length;
    if (s.window.method == 5) {
        out.front = BuildSide(sheet.rear, rearLength, number, 1, s, false);
    } else {
        out.front = BuildSide(sheet.front, sheet.length, number, 0, s, alwaysMark);
        if (duplex) out.rear = BuildSide(sheet.rear, rearLength, number, 1, s, alwaysMark);
    }
    const size_t piece = s.window.Jpeg() ? 0 : (size_t)sheet.eofLines * s.window.bytesPerLine;
    if (duplex && s.duplexMode >= 1 && s.duplexMode <= 3) {
        const size_t unit = (size_t)s.demux * out.front.image.bytesPerLine;
        out.interleaved = Interleave(out.front, out.rear, unit, piece, s.duplexMode);
        out.useInterleaved = true;
    } else {
        AddEofMarks(out.front, piece);
        if (duplex) AddEofMarks(out.rear, piece);
    }
    return out;
}

SideRead ReadSide(SideStream& side, size_t length)
{
    SideRead r;
    if (side.done) {
        // Reads past a finished side get filler and the end mark again.
        AppendFiller(r.data, length);
        r.check = true;
        r.sense.ascq = kEndOfPage;
        r.sense.values = side.image;
        return r;
    }
    size_t k = std::min(length, side.end - side.pos);
    std::optional<Mark> fired;
    while (!fired) {
        const size_t i = RaisedMark(side, length, k);
        if (i == kNoMark) break;
        const Mark m = side.marks[i];
        side.marks.erase(side.marks.begin() + static_cast<std::ptrdiff_t>(i));
        // A fault that lets this match pass is used up for the side.
        if (!m.fault || TakeFault(*m.fault)) fired = m;
    }
    // A mark the bytes already sent went past (those carried at the end of the sheet
    // before) stops the read at once.
    if (fired && fired->cuts) k = fired->offset > side.pos ? fired->offset - side.pos : 0;
    if (k > 0) r.data.push_back({side.data, side.pos, k});
    AppendFiller(r.data, length - k);
    if (fired) {
        r.check = true;
        r.sense = fired->sense;
        r.disconnect = fired->disconnect;
        r.raise = fired->raise;
        r.endsPage = fired->cuts && fired->endsSide && !fired->fault;
        if (r.endsPage && k < length) SettleWarningsAtEnd(side, r.sense);
        // Valid bytes of this read: its data (up to a cutting mark or the side's end),
        // less any padding among them.
        size_t valid = k;
        for (const auto& [begin, end] : side.fillers) {
            const size_t a = std::max(side.pos, begin), b = std::min(side.pos + k, end);
            if (b > a) valid -= b - a;
        }
        r.sense.values.info = static_cast<uint32_t>(valid);
        if (fired->cuts && fired->endsSide) side.done = true;
    }
    side.pos += k;
    return r;
}

bool PieceEndBefore(const SideStream& side, size_t offset)
{
    return std::any_of(side.marks.begin(), side.marks.end(), [offset](const Mark& m) {
        return m.cuts && !m.endsSide && !m.fault && m.offset < offset;
    });
}

std::optional<Sense> TakeReleaseWarning(SheetStreams& sheet)
{
    for (SideStream* side : {&sheet.front, &sheet.rear, &sheet.interleaved}) {
        while (!side->atRelease.empty()) {
            const Mark m = side->atRelease.front();
            side->atRelease.erase(side->atRelease.begin());
            if (!m.fault || TakeFault(*m.fault)) return m.sense;
        }
    }
    return std::nullopt;
}

}  // namespace pelvox::emulator
