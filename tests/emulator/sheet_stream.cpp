// Sheet rendering for the window and side reads with marks.
#include "tests/emulator/sheet_stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tests/emulator/buffer_pool.h"
#include "tests/emulator/device_jpeg.h"
#include "tests/emulator/device_records.h"
#include "tests/emulator/render_cache.h"

namespace pelvox::emulator {
namespace {

constexpr size_t kFillerSize = 1u << 22;
constexpr uint32_t kOpenLengthLines = 3300;  // 11 in at 300 dpi for a window of open length

SharedBytes Filler()
{
    static const SharedBytes filler = std::make_shared<const Bytes>(kFillerSize, 0);
    return filler;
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
    uint16_t endCode = 0x8004;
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
        const bool cutOff = f.action == FaultAction::kDisconnect && f.site == FaultSite::kRead;
        if (!readMark && !cutOff) continue;
        Mark m;
        m.offset = static_cast<size_t>(std::clamp<int64_t>(f.offset, 0, static_cast<int64_t>(out.end)));
        m.sense.key = f.senseKey;
        m.sense.ascq = f.ascq;
        m.sense.responseCode = f.responseCode;
        m.cuts = cutOff || f.cutsData;
        m.endsSide = m.cuts;
        m.disconnect = cutOff;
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
    std::stable_sort(out.marks.begin(), out.marks.end(), [](const Mark& a, const Mark& b) { return a.offset < b.offset; });
    return out;
}

void AddEofMarks(SideStream& side, uint32_t eofLines, uint32_t bytesPerLine)
{
    const size_t piece = (size_t)eofLines * bytesPerLine;
    if (piece == 0) return;
    for (size_t at = piece; at < side.end; at += piece) {
        Mark m;
        m.offset = at;
        m.sense.ascq = 0x8022;
        m.endsSide = false;
        side.marks.push_back(m);
    }
    std::stable_sort(side.marks.begin(), side.marks.end(), [](const Mark& a, const Mark& b) { return a.offset < b.offset; });
}

// Front unit, rear unit, ... of `unit` bytes; in mode 3 a short last front unit is padded
// to a whole unit before its rear unit.
SideStream Interleave(const SideStream& f, const SideStream& r, size_t unit, uint8_t mode)
{
    Bytes out = BufferPool::Take(f.end + r.end + unit);
    out.clear();
    out.reserve(f.end + r.end + unit);
    SideStream s;
    size_t pf = 0, pr = 0;
    unit = std::max<size_t>(unit, 1);
    while (pf < f.end || pr < r.end) {
        const size_t nf = std::min(unit, f.end - pf);
        const size_t nr = std::min(unit, r.end - pr);
        out.insert(out.end(), f.data->begin() + pf, f.data->begin() + pf + nf);
        if (mode == 3 && nf < unit && nr > 0) {
            s.fillerBegin = out.size();
            out.resize(out.size() + unit - nf, 0);
            s.fillerEnd = out.size();
        }
        out.insert(out.end(), r.data->begin() + pr, r.data->begin() + pr + nr);
        pf += nf;
        pr += nr;
    }
    s.end = out.size();
    s.data = BufferPool::Share(std::move(out));
    s.image = f.image;
    const bool mark = !f.marks.empty() || !r.marks.empty();
    for (const Mark& m : f.marks) {
        if (m.offset >= f.end) continue;
        Mark c = m;
        c.offset = std::min(m.offset * 2, s.end);
        s.marks.push_back(c);
    }
    if (mark) {
        Mark m;
        m.offset = s.end;
        m.sense.ascq = 0x8004;
        for (const Mark& e : f.marks) if (e.offset >= f.end) { m = e; m.offset = s.end; }
        m.sense.values = s.image;
        s.marks.push_back(m);
    }
    return s;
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
    if (sheet.eofLines && !s.window.Jpeg()) {
        AddEofMarks(out.front, sheet.eofLines, s.window.bytesPerLine);
        if (duplex) AddEofMarks(out.rear, sheet.eofLines, s.window.bytesPerLine);
    }
    if (duplex && s.duplexMode >= 1 && s.duplexMode <= 3) {
        const size_t unit = (size_t)s.demux * out.front.image.bytesPerLine;
        out.interleaved = Interleave(out.front, out.rear, unit, s.duplexMode);
        out.useInterleaved = true;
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
        r.sense.ascq = 0x8004;
        r.sense.values = side.image;
        return r;
    }
    size_t k = std::min(length, side.end - side.pos);
    const Mark* fired = nullptr;
    size_t markIndex = 0;
    for (size_t i = 0; i < side.marks.size(); ++i) {
        const Mark& m = side.marks[i];
        if (m.offset < side.pos) continue;
        // A warning at the side's end rides on the read that reaches the end, the end
        // mark on the next one: a scanner ends the page it warned about.
        const bool reachesMark = m.cuts || m.offset >= side.end;
        const bool inRead = reachesMark ? m.offset <= side.pos + k : m.offset < side.pos + k;
        if (!inRead) break;
        if (m.fault && !TakeFault(*m.fault)) continue;
        fired = &m;
        markIndex = i;
        break;
    }
    if (fired && fired->cuts) k = fired->offset - side.pos;
    if (k > 0) r.data.push_back({side.data, side.pos, k});
    AppendFiller(r.data, length - k);
    if (fired) {
        r.check = true;
        r.sense = fired->sense;
        r.disconnect = fired->disconnect;
        // Valid bytes of this read: its data (up to a cutting mark or the side's end),
        // less any padding among them.
        size_t valid = k;
        const size_t a = std::max(side.pos, side.fillerBegin), b = std::min(side.pos + k, side.fillerEnd);
        if (b > a) valid -= b - a;
        r.sense.values.info = static_cast<uint32_t>(valid);
        if (fired->cuts && fired->endsSide) side.done = true;
        side.marks.erase(side.marks.begin() + static_cast<std::ptrdiff_t>(markIndex));
    }
    side.pos += k;
    return r;
}

}  // namespace pelvox::emulator
